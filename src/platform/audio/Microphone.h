// Microphone capture into a looping clip: list devices, start the default (or a named) device
// into a clip of a given length and rate, read the write position, stop. The samples come from
// SDL2's capture device, or from a WAV file fed in its place (FeedFile: the script command
// "mic FILE" and the option --mic FILE; FeedSilence: --mic silence; FeedOff: "mic off"). Main thread only; nothing here
// waits on a device.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/CaptureSource.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class Microphone {
public:
    static std::vector<std::string> Devices(); // with a file fed, its name first

    // A new silent clip of lengthSec x frequency frames named "Microphone" that the capture
    // writes into from frame 0 (wrapping round when loop, stopping at its end otherwise).
    // An empty device name is the default device. Bad arguments: none and one error line.
    static AudioClipPtr Start(std::string_view deviceName, bool loop, int lengthSec, int frequency);
    static void End(std::string_view deviceName);
    static bool IsRecording(std::string_view deviceName);
    static int GetPosition(std::string_view deviceName); // frames written into the clip, modulo its length
    static AudioClipPtr Clip(std::string_view deviceName); // the running capture's clip; none when stopped
    // The running capture's session, the generation its chunks carry (AudioMixer::
    // TakeCaptureCopy); 0 when stopped.
    static std::uint32_t Session(std::string_view deviceName);

    // Feeds a WAV file in place of the device from the next Start on (a running capture
    // switches at once). False when the file cannot be read: with what is wrong in *error if
    // given, else in one error line.
    static bool FeedFile(const std::filesystem::path& file, std::string* error = nullptr);
    static void FeedSilence(); // silence in place of the device from the next Start on, as FeedFile
    static void FeedOff(); // back to the device
    static bool FeedingFile();

    // Tests: a backend of their own in place of both (none: back to the usual choice).
    static void SetSource(std::unique_ptr<CaptureSource> source);

    static void OnMixerStep(int outputFrames, int outputRate); // AudioSystem::Step, before it renders
    static void Reset(); // ends the capture and drops every backend
};

} // namespace quill
