// The microphone through SDL2's capture devices (mono float at the asked rate; SDL converts).
// Opening and closing a device can block for a long time on some systems, so a worker thread
// of this backend does both: Begin and Finish only state what is wanted and never wait. With
// SDL's "disk" driver the samples come from SDL_DISKAUDIOFILEIN, raw in that same format.
#pragma once

#include "platform/audio/CaptureSource.h"

#include <SDL.h>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quill {

class SdlCaptureSource : public CaptureSource {
public:
    explicit SdlCaptureSource(int port);
    ~SdlCaptureSource() override; // closes the device and ends the worker (may wait for the device)

    static std::vector<std::string> DeviceNames(); // needs the SDL audio subsystem (started here)

    std::string Name() const override { return "sdl"; }
    void SetDeviceName(std::string name); // empty: the default device
    bool Begin(AudioMixer& mixer, std::uint32_t session, int frequency) override;
    void Finish() override;

    bool DeviceOpen() const; // as the worker last left it

private:
    struct Wanted {
        bool open = false;
        int frequency = 0;
        std::string device;
        std::uint32_t request = 0; // each Begin is a new wish, so a failed open is tried again
        bool operator==(const Wanted&) const = default;
    };
    static void SDLCALL Callback(void* user, Uint8* stream, int len);
    void RunWorker();
    void HandleWish(); // without threads: Begin and Finish carry out their wish at once
    void Apply(const Wanted& wanted); // the device calls for one wish (worker, or HandleWish)

    std::mutex _mutex;
    std::condition_variable _wake;
    Wanted _wanted; // what Begin and Finish ask for
    Wanted _handled; // the last wish the worker carried out
    bool _isOpen = false;
    bool _quit = false;
    std::string _deviceName;
    SDL_AudioDeviceID _device = 0; // worker only
    Wanted _opened; // worker only: how _device was opened
    std::thread _worker;
};

} // namespace quill
