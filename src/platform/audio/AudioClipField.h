// Sound clips as fields of scene components: a resource path in the file ("sound/click"),
// loaded while the scene loads; a missing or broken sound fails the load naming the field.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/scene/ComponentRegistry.h"

namespace quill {

template <> struct FieldCodec<AudioClipPtr> {
    static void Read(const Json::Value& v, AudioClipPtr& out, LoadContext& ctx)
    {
        if (v.isNull()) {
            out = nullptr;
            return;
        }
        if (!v.isString()) ctx.Fail(v, "expected a sound resource path or null");
        std::string error;
        out = AudioClip::LoadQuiet(v.asString(), error);
        if (!out) ctx.Fail(v, error);
    }
    static Json::Value Write(const AudioClipPtr& clip, DumpContext&)
    {
        if (!clip) return Json::Value();
        return clip->ResourcePath().empty() ? "(made in code: " + clip->Name() + ")" : clip->ResourcePath();
    }
    static void Copy(const AudioClipPtr& from, AudioClipPtr& to, CopyContext&) { to = from; }
};

} // namespace quill
