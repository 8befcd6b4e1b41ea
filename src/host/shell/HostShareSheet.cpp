// The share sheet's objects, built in code as the system's own sheet would be, in the device's
// language (Russian, German or Portuguese; English otherwise), in the app's colours.
#include "host/shell/HostShareSheet.h"

#include "host/shell/OverlayWidgets.h"
#include "localization/DLanguage.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"
#include "platform/ui/TextureDecoder.h"

#include <SDL.h>
#include <algorithm>

namespace quill {

namespace {
// Builds the share sheet as a tree of scene objects and carries out its buttons. Show closes an
// open sheet, copies the request into _request and lays out the new one; the button handlers run
// later and work from that copy. _root and _copyLabel are handles that are tested before use,
// because the objects can be gone by then. The picture is optional: if none can be decoded, the
// message takes the full width and the open button is disabled.
constexpr std::uintmax_t MaxPictureBytes = 64u << 20; // far above any screenshot of the app
const Color SheetInk { 0.169f, 0.078f, 0.314f, 1 };
const Color MutedInk { 0.369f, 0.294f, 0.522f, 1 };

struct SheetTexts {
    const char* title;
    const char* copy;
    const char* copied;
    const char* open;
    const char* close;
};

SheetTexts Texts()
{
    // The system's sheet speaks the device language; where the app's font has no letters for it
    // (Chinese, Japanese, Korean), English.
    switch (DTools::DLanguage::Current()) {
    case SystemLanguage::Russian:
        return { "Поделиться", "Копировать", "Скопировано", "Открыть", "Закрыть" };
    case SystemLanguage::German:
        return { "Teilen", "Kopieren", "Kopiert", "Öffnen", "Schließen" };
    case SystemLanguage::Portuguese:
        return { "Compartilhar", "Copiar", "Copiado", "Abrir", "Fechar" };
    default:
        return { "Share", "Copy text", "Copied", "Open image", "Close" };
    }
}

using overlay::Place;
using overlay::Text;

// Gives a sprite the borders that sliced drawing needs. It returns null when the picture cannot be
// loaded, and callers then keep their plain Image.
std::shared_ptr<const Sprite> Sliced(const char* path, SpriteBorder border)
{
    auto whole = Sprite::Load(path);
    return whole ? Sprite::Create(whole->GetTexture(), whole->TextureRect(), border, path) : nullptr;
}

// The picture's file, read whole, and its size from its header; false (and one line) when it is
// not a picture that can be read. Its pixels decode on a worker (a screenshot takes 15-20 ms).
bool ReadPicture(const std::string& file, std::string& bytes, int& width, int& height)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxPictureBytes) {
        Log::Error("Share sheet: no picture at '" + file + "'");
        return false;
    }
    std::string reason;
    std::optional<std::string> read = Resources::ReadFile(file, MaxPictureBytes, &reason);
    if (!read) {
        Log::Error("Share sheet: no picture at '" + file + "': " + reason);
        return false;
    }
    bytes = std::move(*read);
    if (!TextureDecoder::ReadPngSize(bytes, width, height) || !TextureDecoder::WithinLimits(width, height, reason)) {
        Log::Error("Share sheet: '" + file
            + "' is not a readable picture: " + (reason.empty() ? std::string("not a PNG file") : reason));
        return false;
    }
    return true;
}
} // namespace

HostShareSheet::HostShareSheet(Engine& engine)
    : _engine(engine)
    , _pictureCallback(engine.AddPhaseCallback(FramePhase::Input, [this] { TakePicture(false); }))
{
}

HostShareSheet::~HostShareSheet()
{
    Close();
    _engine.RemovePhaseCallback(_pictureCallback);
}

void HostShareSheet::Close()
{
    if (SceneObject* root = _root.Get()) _engine.Destroy(root);
    _root = {};
    _picture.reset(); // a decode not begun is skipped; one under way is thrown away
}

void HostShareSheet::WaitForPicture() { TakePicture(true); }

void HostShareSheet::TakePicture(bool wait)
{
    if (!_picture || (!wait && !TextureDecoder::Done(*_picture))) return;
    std::string reason;
    SDL_Surface* surface = TextureDecoder::Finish(*_picture, reason);
    _picture.reset();
    Image* image = _thumb.Get();
    if (!image) {
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    auto texture = surface ? Texture::FromSurface(surface, _request.stream, false) : nullptr;
    if (!texture) {
        if (!surface) Log::Error("Share sheet: '" + _request.stream + "' is not a readable picture: " + reason);
        // The place stays empty, as for a picture that could not be read at all.
        if (SceneObject* mat = _mat.Get()) mat->SetActive(false);
        image->Object().SetActive(false);
        if (Button* open = _open.Get()) open->SetInteractable(false);
        return;
    }
    image->SetSprite(Sprite::Create(texture, { 0, 0, float(texture->Width()), float(texture->Height()) }));
}

void HostShareSheet::Show(const StartedActivity& request)
{
    Close();
    _request = request;
    const SheetTexts t = Texts();

    SceneObject& root = _engine.CreateObject("ShareSheet");
    _engine.KeepOnLoad(root);
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().SetSortingOrder(29000); // above the app, below the system's dialogs

    // Outside the sheet: dimmed, and a tap there closes it, as on a phone.
    SceneObject& dim = _engine.CreateObject("ShareSheetDim", &root);
    Place(dim, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    dim.AddComponent<Image>().SetColor({ 0.169f, 0.078f, 0.314f, 0.6f });
    auto& dimButton = dim.AddComponent<Button>();
    dimButton.pressedColor = { 1, 1, 1, 1 };
    dimButton.onClick.Subscribe([this](const Unit&) { Close(); }).AddTo(dimButton);

    SceneObject& panel = _engine.CreateObject("ShareSheetPanel", &root);
    auto& panelRect = Place(panel, { 0, 0 }, { 1, 0 }, { 0, 400 }, { -40, 800 });
    panelRect.SetPivot({ 0.5f, 0.5f });
    auto& back = panel.AddComponent<Image>();
    if (auto sprite = Sliced("images/app/panel_share", { 80, 80, 80, 80 })) {
        back.SetSprite(sprite);
        back.SetImageType(ImageType::Sliced);
    }

    SceneObject& title = _engine.CreateObject("ShareSheetTitle", &panel);
    Place(title, { 0.5f, 1 }, { 0.5f, 1 }, { 0, -90 }, { 900, 90 });
    // The system's own title, in the device language, as a phone's share sheet shows it.
    Text(title, t.title, 56, SheetInk, true, HorizontalAlign::Center);

    // The picture at the left, evenly scaled into its square; the message beside it.
    // The place is laid out from the picture's header; its pixels come when a worker has decoded
    // them, and until then the sheet shows the mat alone.
    const bool picture = !request.stream.empty();
    std::string bytes;
    int width = 0, height = 0;
    const bool readable = picture && ReadPicture(request.stream, bytes, width, height);
    Vec2 box { 300, 340 };
    if (readable) {
        const float k = std::min(box.x / width, box.y / height);
        box = { width * k, height * k };
        // A thin lavender mat behind it, so a dark or a white picture still shows its edge.
        SceneObject& mat = _engine.CreateObject("ShareSheetMat", &panel);
        Place(mat, { 0, 0.5f }, { 0, 0.5f }, { 70 + 150, 40 }, { box.x + 12, box.y + 12 });
        auto& matImage = mat.AddComponent<Image>();
        matImage.SetColor({ 0.725f, 0.643f, 1, 1 });
        matImage.acceptsInput = false;
        _mat = Handle<SceneObject>(&mat);
        _picture = TextureDecoder::Start(std::move(bytes));
    }
    SceneObject& image = _engine.CreateObject("ShareSheetImage", &panel);
    Place(image, { 0, 0.5f }, { 0, 0.5f }, { 70 + 150, 40 }, box);
    auto& img = image.AddComponent<Image>();
    img.acceptsInput = false;
    img.SetColor({ 1, 1, 1, 1 });
    image.SetActive(readable);
    _thumb = Handle<Image>(&img);
    const bool thumb = readable;

    SceneObject& text = _engine.CreateObject("ShareSheetText", &panel);
    const float textLeft = thumb ? 410 : 70;
    Place(text, { 0, 0.5f }, { 1, 0.5f }, { (textLeft - 70) / 2, 40 }, { -(textLeft + 70), 340 });
    Text(text, request.text, 44, MutedInk, false, thumb ? HorizontalAlign::Left : HorizontalAlign::Center);

    // The actions stand on the Sun button and Close on a lavender one, so each shows its edge and
    // lip on the white sheet.
    auto button = [&](const char* name, const char* caption, float x, void (HostShareSheet::*act)()) {
        const bool quiet = act == &HostShareSheet::Close;
        SceneObject& b = _engine.CreateObject(name, &panel);
        Place(b, { 0.5f, 0 }, { 0.5f, 0 }, { x, 130 }, { 306, 140 });
        auto& bImage = b.AddComponent<Image>();
        if (auto sprite = Sliced(quiet ? "images/app/btn_secondary" : "images/app/btn_primary", { 52, 66, 52, 52 })) {
            bImage.SetSprite(sprite);
            bImage.SetImageType(ImageType::Sliced);
        }
        if (quiet) bImage.SetColor({ 0.878f, 0.839f, 1, 1 });
        auto& bButton = b.AddComponent<Button>();
        SceneObject& label = _engine.CreateObject("Label", &b);
        // One line: the longest caption ("Скопировано", "Schließen") fits with room at its sides;
        // the three stand clear of the sheet's rounded edges.
        Place(label, { 0, 0 }, { 1, 1 }, { 0, 7 }, { -28, -14 });
        Label& l = Text(label, caption, 36, SheetInk, true, HorizontalAlign::Center, false);
        if (act == &HostShareSheet::Copy) _copyLabel = Handle<Label>(&l);
        bButton.onClick.Subscribe([this, act](const Unit&) { (this->*act)(); }).AddTo(bButton);
        return &b;
    };
    button("ShareSheetCopy", t.copy, -318, &HostShareSheet::Copy);
    SceneObject* open = button("ShareSheetOpen", t.open, 0, &HostShareSheet::OpenPicture);
    open->GetComponent<Button>()->SetInteractable(thumb);
    _open = Handle<Button>(open->GetComponent<Button>());
    button("ShareSheetClose", t.close, 318, &HostShareSheet::Close);
    _root = Handle<SceneObject>(&root);
    Log::Info("Share sheet: \"" + request.text + "\"" + (picture ? " with " + request.stream : ""));
}

void HostShareSheet::Copy()
{
    _copied = _request.text;
    // SDL reports success as 0. The text goes over as a C string, so it would end at an embedded
    // null character.
    if (SDL_SetClipboardText(_request.text.c_str()) != 0) {
        Log::Error(std::string("Share sheet: the clipboard is not available: ") + SDL_GetError());
    } else {
        Log::Info("Share sheet: text copied");
    }
    // The word is looked up again, so it follows the language at the time of the press rather than
    // when the sheet was built. The sheet itself stays open.
    if (Label* l = _copyLabel.Get()) l->SetText(Texts().copied);
}

void HostShareSheet::OpenPicture()
{
    // Nothing is opened for a share that carries text alone.
    if (_request.stream.empty()) return;
    Device::OpenPicture(_request.stream);
}

} // namespace quill
