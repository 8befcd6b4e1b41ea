// Capture sessions and the choice of backend.
#include "platform/audio/Microphone.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/FileCaptureSource.h"
#include "platform/audio/SdlCaptureSource.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace quill {

namespace {
constexpr int DevicePort = 0;
constexpr int FilePort = 1;
constexpr int MaxLengthSec = 3600;

// Every Microphone call works on this one state. A capture runs while session is non-zero, and
// clip then belongs to it; active can be null in between, while its backend is being swapped.
// lastSession outlives End and Reset, so a new capture never takes the number of the one before
// it.
struct MicState {
    std::unique_ptr<SdlCaptureSource> device;
    std::unique_ptr<FileCaptureSource> file;
    std::unique_ptr<CaptureSource> custom;
    CaptureSource* active = nullptr; // the backend of the running session
    AudioClipPtr clip;
    std::uint32_t session = 0;
    std::uint32_t lastSession = 0;
    bool loop = true;
};
MicState& TheMic()
{
    static MicState state;
    return state;
}

// A custom source wins over a fed file, and the file over the device. The SDL backend is made only
// when neither is there.
CaptureSource* Chosen()
{
    MicState& s = TheMic();
    if (s.custom) return s.custom.get();
    if (s.file) return s.file.get();
    if (!s.device) s.device = std::make_unique<SdlCaptureSource>(DevicePort);
    return s.device.get();
}

// A running session moves to the backend now chosen.
void Rechoose()
{
    MicState& s = TheMic();
    // The session is tested rather than active, since Release has already cleared active when the
    // running backend was dropped.
    if (!s.session) return;
    CaptureSource* to = Chosen();
    // Nothing restarts when the choice is the same, as when a file is fed while a custom source is
    // running.
    if (s.active == to) return;
    if (s.active) s.active->Finish();
    s.active = to;
    // The session number and clip stay as they were, so the caller's clip goes on being the
    // target.
    to->Begin(AudioSystem::Mixer(), s.session, s.clip->Frequency());
}

// Stops the session's backend when it is the one about to be dropped.
void Release(CaptureSource* source)
{
    // Has to run before the owning pointer is replaced or reset, or active would point at a
    // destroyed backend. The session is left set so that Rechoose can carry it on.
    MicState& s = TheMic();
    if (source && s.active == source) {
        s.active->Finish();
        s.active = nullptr;
    }
}
} // namespace

std::vector<std::string> Microphone::Devices()
{
    std::vector<std::string> names;
    MicState& s = TheMic();
    if (s.custom) names.push_back(s.custom->Name());
    if (s.file) names.push_back(s.file->Name());
    for (auto& n : SdlCaptureSource::DeviceNames())
        names.push_back(n);
    return names;
}

AudioClipPtr Microphone::Start(std::string_view deviceName, bool loop, int lengthSec, int frequency)
{
    // The bounds also keep the frame count within an int: at most 3600 * 192000 = 691,200,000.
    if (lengthSec <= 0 || lengthSec > MaxLengthSec || frequency < 1000 || frequency > 192000) {
        Log::Error("Microphone: cannot start a capture of " + std::to_string(lengthSec) + " s at "
            + std::to_string(frequency) + " Hz");
        return nullptr;
    }
    MicState& s = TheMic();
    if (s.active) s.active->Finish();
    auto clip = AudioClip::CreateSilent("Microphone", lengthSec * frequency, 1, frequency);
    clip->_captureTarget = true;
    s.session = ++s.lastSession;
    // 0 means no session, so when the counter wraps from 4294967295 to 0 it moves on to 1.
    if (s.session == 0) s.session = ++s.lastSession;
    s.clip = clip;
    s.loop = loop;
    // Set before Begin, because a backend may deliver its first buffer as soon as it starts.
    AudioSystem::Mixer().SetCaptureTarget(clip, s.session, loop);
    CaptureSource* source = Chosen();
    if (auto* sdl = dynamic_cast<SdlCaptureSource*>(source)) sdl->SetDeviceName(std::string(deviceName));
    s.active = source;
    // A failed start is only logged: the caller still gets the silent clip, and the session stays
    // set until End.
    if (!source->Begin(AudioSystem::Mixer(), s.session, frequency)) {
        Log::Error("Microphone: capture source '" + source->Name() + "' did not start");
    }
    return clip;
}

void Microphone::End(std::string_view deviceName)
{
    MicState& s = TheMic();
    if (!s.active) return;
    s.active->Finish();
    s.active = nullptr;
    s.session = 0;
    s.clip.reset();
    AudioSystem::Mixer().SetCaptureTarget(nullptr, 0);
}

bool Microphone::IsRecording(std::string_view deviceName)
{
    MicState& s = TheMic();
    if (!s.active) return false;
    // Without loop, 2 s at 44100 Hz count as recording until 88200 frames are delivered; active
    // stays set after that, so Clip and GetPosition still answer.
    return s.loop || s.active->Delivered(s.session) < std::uint64_t(s.clip->Samples());
}

int Microphone::GetPosition(std::string_view deviceName)
{
    MicState& s = TheMic();
    if (!s.active) return 0;
    std::uint64_t delivered = s.active->Delivered(s.session);
    auto length = std::uint64_t(s.clip->Samples());
    // For a clip of 88200 frames and 88300 delivered, this gives 88200, while a looping capture
    // gives 100. The length is never zero, as Start refuses such arguments.
    if (!s.loop) return int(std::min(delivered, length));
    return int(delivered % length);
}

AudioClipPtr Microphone::Clip(std::string_view deviceName)
{
    MicState& s = TheMic();
    return s.active ? s.clip : nullptr;
}

std::uint32_t Microphone::Session(std::string_view deviceName)
{
    MicState& s = TheMic();
    return s.active ? s.session : 0;
}

bool Microphone::FeedFile(const std::filesystem::path& file, std::string* error)
{
    // Loaded before anything is released, so a file that cannot be read leaves the present feed
    // running.
    auto source = FileCaptureSource::Load(file, FilePort, error);
    if (!source) return false;
    MicState& s = TheMic();
    Release(s.file.get());
    s.file = std::move(source);
    Log::Info("Microphone: feeding " + file.string());
    Rechoose();
    return true;
}

void Microphone::FeedSilence()
{
    // A file of one silent frame: what follows a file's end is silence too.
    MicState& s = TheMic();
    Release(s.file.get());
    s.file = std::make_unique<FileCaptureSource>(AudioClip::Create("silence", 1, 44100, { 0.0f }), FilePort);
    Log::Info("Microphone: feeding silence");
    Rechoose();
}

void Microphone::FeedOff()
{
    MicState& s = TheMic();
    if (!s.file) return;
    Release(s.file.get());
    s.file.reset();
    Log::Info("Microphone: feed off");
    Rechoose();
}

// Also true after FeedSilence, which is a file source too.
bool Microphone::FeedingFile() { return TheMic().file != nullptr; }

void Microphone::SetSource(std::unique_ptr<CaptureSource> source)
{
    MicState& s = TheMic();
    Release(s.custom.get());
    s.custom = std::move(source);
    Rechoose();
}

void Microphone::OnMixerStep(int outputFrames, int outputRate)
{
    MicState& s = TheMic();
    if (s.active) s.active->Pump(outputFrames, outputRate);
}

void Microphone::Reset()
{
    // The backend is finished while it still exists; only then are the sources destroyed.
    MicState& s = TheMic();
    if (s.active) s.active->Finish();
    s.active = nullptr;
    s.session = 0;
    s.clip.reset();
    s.file.reset();
    s.custom.reset();
    s.device.reset();
    s.loop = true;
}

} // namespace quill
