// Sound clips as fields of scene components: a resource path in the file ("sound/click"),
// loaded while the scene loads; a missing or broken sound fails the load naming the field. The
// samples of a clip whose component is shown as the scene loads go to the clip decoder's worker
// once the scene has drawn its first frame, so that the decoding takes nothing from the load and
// the first frame, and is over before a tap plays them. Where there are workers, a clip of a
// component not shown yet waits, so an idle screen holds no samples of the screens it does not
// show: an AudioSource sends its clip to the worker when it is switched on, and a clip played
// through other holders (the play screen's board) is decoded at its first play, where it is
// asked for (about a millisecond; decoding a whole board on the worker as its screen showed
// took more than that from the screen's frames on two busy cores).
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipDecoder.h"
#include "platform/dispatch/WorkerThreads.h"
#include "platform/scene/ComponentRegistry.h"

namespace quill {

// A scene's clip until its samples are decoded (a failure there is logged with the file and the
// byte by the decoder itself: the clip plays silence from there on).
class AudioClipCheck final : public LateCheck {
public:
    explicit AudioClipCheck(AudioClipPtr clip)
        : _clip(std::move(clip))
    {
    }
    void Begin() override { ClipDecoder::Background(_clip); }
    bool Settled() const override { return ClipDecoder::Settled(*_clip); }
    void Finish() override { _clip->Ready(); }

private:
    AudioClipPtr _clip;
};

template <> struct FieldCodec<AudioClipPtr> {
    static void Read(const Json::Value& v, AudioClipPtr& out, LoadContext& ctx)
    {
        if (v.isNull()) {
            out = nullptr;
            return;
        }
        if (!v.isString()) ctx.Fail(v, "expected a sound resource path or null");
        std::string error;
        out = AudioClip::LoadWhenUsed(v.asString(), error);
        if (!out) ctx.Fail(v, error);
        if (!out->SamplesReady() && (ctx.shownAtOnce || !WorkerThreads::Available))
            ctx.DeferLate(std::make_unique<AudioClipCheck>(out));
    }
    static Json::Value Write(const AudioClipPtr& clip, DumpContext&)
    {
        if (!clip) return Json::Value();
        return clip->ResourcePath().empty() ? "(made in code: " + clip->Name() + ")" : clip->ResourcePath();
    }
    static void Copy(const AudioClipPtr& from, AudioClipPtr& to, CopyContext&) { to = from; }
};

} // namespace quill
