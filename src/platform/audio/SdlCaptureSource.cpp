// The SDL2 capture backend and its device worker.
#include "platform/audio/SdlCaptureSource.h"

#include "platform/audio/AlsaMessages.h"
#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"

namespace quill {

namespace {
// Turns Begin and Finish into a wish (open or not, rate, device name) that a worker thread carries
// out with SDL's device calls. The worker compares the current wish with the last one it handled,
// so wishes that follow each other quickly collapse into the latest. SDL's callback passes samples
// to the base class, which drops them while no session is open. Without threads the same steps run
// inside Begin and Finish.
bool EnsureAudioSubsystem()
{
    AlsaMessages::Silence(); // the capture device's failure is one line too
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    Log::Error(std::string("Microphone: cannot start SDL audio: ") + SDL_GetError());
    return false;
}
} // namespace

SdlCaptureSource::SdlCaptureSource(int port)
    : CaptureSource(port)
{
    if constexpr (WorkerThreads::Available) _worker = std::thread([this] { RunWorker(); });
}

SdlCaptureSource::~SdlCaptureSource()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
        _wanted.open = false;
    }
    _wake.notify_all();
    // The worker closes the device on its way out; without a worker it is closed here, before the
    // object its callback uses is gone.
    if (_worker.joinable()) {
        _worker.join();
    } else if (_device) {
        SDL_CloseAudioDevice(_device);
    }
}

std::vector<std::string> SdlCaptureSource::DeviceNames()
{
    std::vector<std::string> names;
    if (!EnsureAudioSubsystem()) return names;
    // The 1 asks for capture devices. SDL answers -1 when it can't tell the number, which leaves
    // the loop empty.
    int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        names.emplace_back(name ? name : "");
    }
    return names;
}

void SdlCaptureSource::SetDeviceName(std::string name) { _deviceName = std::move(name); }

bool SdlCaptureSource::Begin(AudioMixer& mixer, std::uint32_t session, int frequency)
{
    if (!EnsureAudioSubsystem()) return false;
    // The session is set before the wish, so the first callback of a new device finds it.
    Open(mixer, session);
    {
        std::lock_guard lock(_mutex);
        _wanted = { true, frequency, _deviceName, _wanted.request + 1 };
    }
    _wake.notify_all();
    if constexpr (!WorkerThreads::Available) HandleWish();
    return true;
}

void SdlCaptureSource::Finish()
{
    // Closing the session first makes new deliveries drop at once, however long the device takes
    // to close.
    Close();
    {
        std::lock_guard lock(_mutex);
        _wanted.open = false;
    }
    _wake.notify_all();
    if constexpr (!WorkerThreads::Available) HandleWish();
}

bool SdlCaptureSource::DeviceOpen() const
{
    auto* self = const_cast<SdlCaptureSource*>(this);
    std::lock_guard lock(self->_mutex);
    return _isOpen;
}

void SDLCALL SdlCaptureSource::Callback(void* user, Uint8* stream, int len)
{
    // len is in bytes: 2048 bytes of mono float are 512 frames.
    static_cast<SdlCaptureSource*>(user)->Deliver(reinterpret_cast<const float*>(stream), len / int(sizeof(float)));
}

void SdlCaptureSource::RunWorker()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _quit || !(_wanted == _handled); });
        if (_quit) break;
        Wanted wanted = _wanted;
        lock.unlock();
        // Device calls run without the lock, so Begin and Finish never wait on them.
        Apply(wanted);
        lock.lock();
        // The copy is stored, not _wanted: a wish made while Apply ran still differs from it and
        // gets its turn next.
        _handled = wanted;
        _isOpen = _device != 0;
    }
    lock.unlock();
    if (_device) SDL_CloseAudioDevice(_device);
    _device = 0;
    // SDL keeps its error text in thread-local storage and frees it only for threads it made.
    SDL_TLSCleanup();
}

void SdlCaptureSource::HandleWish()
{
    Wanted wanted;
    {
        std::lock_guard lock(_mutex);
        wanted = _wanted;
    }
    Apply(wanted);
    std::lock_guard lock(_mutex);
    _handled = wanted;
    _isOpen = _device != 0;
}

void SdlCaptureSource::Apply(const Wanted& wanted)
{
    // A device already open at the same rate and name is kept, so a new session on it only changes
    // the tag on its samples.
    if (_device && (!wanted.open || wanted.frequency != _opened.frequency || wanted.device != _opened.device)) {
        SDL_CloseAudioDevice(_device);
        _device = 0;
    }
    if (wanted.open && !_device) {
        SDL_AudioSpec want {};
        want.freq = wanted.frequency;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have {};
        // The last 0 allows no deviation from want, so SDL converts whatever the hardware gives.
        _device = SDL_OpenAudioDevice(wanted.device.empty() ? nullptr : wanted.device.c_str(), 1, &want, &have, 0);
        if (_device) {
            _opened = wanted;
            // SDL opens a device paused; the callback runs from here on.
            SDL_PauseAudioDevice(_device, 0);
        } else {
            Log::Error("Microphone: cannot open capture device '"
                + (wanted.device.empty() ? std::string("default") : wanted.device) + "': " + SDL_GetError());
        }
    }
}

} // namespace quill
