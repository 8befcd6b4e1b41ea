// The clip decoder's one worker: a queue of clips held weakly (one dropped before its turn is
// skipped), a thread started at the first clip and stopped at exit after the clip in hand.
#include "platform/audio/ClipDecoder.h"

#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quill {

namespace {

thread_local bool onClipWorker = false;

class ClipDecodeWorker {
public:
    ~ClipDecodeWorker()
    {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
            _queue.clear();
            _cancel = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }

    void Queue(const std::shared_ptr<AudioClip>& clip)
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(clip);
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
        _wake.notify_one();
    }

    void WaitIdle()
    {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
    }

    void DropQueued()
    {
        std::lock_guard lock(_mutex);
        _queue.clear();
        if (_busy) _cancel = true;
    }

    bool Cancelling() const { return _cancel.load(std::memory_order_relaxed); }

private:
    void Run()
    {
#ifdef __linux__
        // Further below the main thread than the picture decoders: a clip is needed seconds
        // later, at a tap, and no frame waits for one. At five, the board's sounds decoding as
        // its screen first shows took 3 ms from that screen's first frame on one core.
        constexpr int WorkerNiceness = 10;
        const auto self = static_cast<id_t>(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, self, getpriority(PRIO_PROCESS, self) + WorkerNiceness);
#endif
        onClipWorker = true;
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
            if (_stop) return;
            std::shared_ptr<AudioClip> clip = _queue.front().lock();
            _queue.pop_front();
            if (!clip) continue;
            _busy = true;
            lock.unlock();
            try {
                clip->Ready();
            } catch (const ClipDecoder::Cancelled&) {
                // left undecoded: its first Ready decodes it
            } catch (const std::bad_alloc&) {
                Log::Error("Audio: no memory for the samples of '" + clip->Name() + "'");
            }
            clip.reset(); // a clip dropped meanwhile goes here, off the main thread
            lock.lock();
            _busy = false;
            _cancel = false;
            if (_queue.empty()) _idle.notify_all();
        }
    }

    std::mutex _mutex; // guards the queue and the flags
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::weak_ptr<AudioClip>> _queue;
    std::thread _thread;
    bool _busy = false;
    bool _stop = false;
    std::atomic<bool> _cancel = false; // the clip in hand gives up
};

ClipDecodeWorker& TheClipWorker()
{
    static ClipDecodeWorker worker;
    return worker;
}

} // namespace

void ClipDecoder::Queue(const std::shared_ptr<AudioClip>& clip)
{
    if (!clip || clip->SamplesReady()) return;
    if (!WorkerThreads::Available) {
        clip->Ready();
        return;
    }
    TheClipWorker().Queue(clip);
}

void ClipDecoder::Background(const std::shared_ptr<AudioClip>& clip)
{
    if (WorkerThreads::Available) Queue(clip);
}

bool ClipDecoder::Settled(AudioClip& clip)
{
    if (clip.SamplesReady() || WorkerThreads::Available) return clip.SamplesReady();
    // The main loop's share: a few clips a frame, so the frames after the first stay smooth.
    static long long frame = -1;
    static int decoded = 0;
    if (Time::FrameCount() != frame) {
        frame = Time::FrameCount();
        decoded = 0;
    }
    if (decoded >= InlinePerFrame) return false;
    ++decoded;
    clip.Ready();
    return true;
}

void ClipDecoder::DropQueued()
{
    if (WorkerThreads::Available) TheClipWorker().DropQueued();
}

bool ClipDecoder::Cancelling() { return onClipWorker && TheClipWorker().Cancelling(); }

void ClipDecoder::WaitIdle()
{
    if (WorkerThreads::Available) TheClipWorker().WaitIdle();
}

} // namespace quill
