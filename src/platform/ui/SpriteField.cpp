// Reading and writing sprite fields of scene files.
#include "platform/ui/SpriteField.h"

#include "platform/ui/Texture.h"

#include <memory>

namespace quill {

namespace {

// A scene's picture: its pixels decode at their first use; once its scene has been drawn a
// worker checks that they decode (keeping none); a failure is reported once, with the field's
// place in the file.
class PictureCheck final : public LateCheck {
public:
    PictureCheck(std::shared_ptr<Texture> texture, ptrdiff_t offset)
        : _texture(std::move(texture))
        , _offset(offset)
    {
    }
    void Begin() override { _texture->CheckInBackground(); }
    bool Settled() const override { return _texture->CheckSettled(); }
    void Finish() override
    {
        std::string failure;
        if (!_texture->FinishCheck(failure)) {
            if (_texture->ClaimFailureReport()) throw FieldError(failure, _offset);
            return;
        }
        // Decoded for the check (it was on its way), and drawn by nothing yet: its pixels wait
        // for their first use as they did.
        if (!_texture->Used()) _texture->ReleasePixels();
    }

private:
    std::shared_ptr<Texture> _texture;
    ptrdiff_t _offset;
};

} // namespace

void FieldCodec<std::shared_ptr<const Sprite>>::Read(
    const Json::Value& v, std::shared_ptr<const Sprite>& out, LoadContext& ctx)
{
    if (v.isNull()) {
        out = nullptr;
        return;
    }
    auto load = [&](const Json::Value& at, const std::string& path) {
        std::string error; // goes into the load error, which names the scene file and line
        auto texture = Texture::LoadWhenUsed(path, error);
        if (!texture) ctx.Fail(at, error);
        // A missing, damaged or cut-off file failed just now; the pixels come later, at once
        // on the decoders where the scene shows the picture as soon as it is loaded.
        if (texture->Decoding()) {
            ctx.DeferLate(std::make_unique<PictureCheck>(texture, at.getOffsetStart()));
            if (ctx.shownAtOnce) texture->DecodeInBackground();
        }
        return texture;
    };
    if (v.isString()) {
        const std::string path = v.asString();
        auto texture = load(v, path);
        auto sprite = std::const_pointer_cast<Sprite>(Sprite::Create(
            texture, { 0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()) }, {}, path));
        sprite->SetSource(path);
        out = sprite;
        return;
    }
    if (!v.isObject()) ctx.Fail(v, "expected a picture path, an object with \"texture\", or null");
    for (const auto& key : v.getMemberNames())
        if (key != "texture" && key != "rect" && key != "border") ctx.Fail(v[key], "unknown key \"" + key + "\"");
    const Json::Value& path = v["texture"];
    if (!path.isString()) ctx.Fail(path.isNull() ? v : path, "\"texture\" must be a picture path");
    auto texture = load(path, path.asString());
    Rect rect { 0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()) };
    if (v.isMember("rect")) ReadFloats(v["rect"], &rect.x, 4, 4, ctx);
    SpriteBorder border;
    if (v.isMember("border")) ReadFloats(v["border"], &border.left, 4, 4, ctx);
    auto sprite = std::const_pointer_cast<Sprite>(Sprite::Create(texture, rect, border, path.asString()));
    static const Json::StreamWriterBuilder compact = [] {
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        return w;
    }();
    sprite->SetSource(Json::writeString(compact, v));
    out = sprite;
}

Json::Value FieldCodec<std::shared_ptr<const Sprite>>::Write(const std::shared_ptr<const Sprite>& v, DumpContext&)
{
    if (!v) return Json::Value();
    Json::Value out(Json::objectValue);
    out["texture"] = v->GetTexture() ? v->GetTexture()->Name() : std::string();
    const Rect r = v->TextureRect();
    Json::Value rect(Json::arrayValue);
    for (float f : { r.x, r.y, r.width, r.height })
        rect.append(f);
    out["rect"] = rect;
    const SpriteBorder b = v->Border();
    if (!(b == SpriteBorder {})) {
        Json::Value border(Json::arrayValue);
        for (float f : { b.left, b.bottom, b.right, b.top })
            border.append(f);
        out["border"] = border;
    }
    return out;
}

} // namespace quill
