// The local ad network in the host, and the ads it shows, drawn in the app's own look.
#include "host/shell/HostAds.h"

#include "ads/AdsStaticData.h"
#include "host/shell/HostOptions.h"
#include "host/shell/OverlayWidgets.h"
#include "localization/DLanguage.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>

namespace quill {

namespace {

const Color Ink { 0.169f, 0.078f, 0.314f, 1 };
const Color Sun { 1.0f, 0.788f, 0.235f, 1 };
const Color White { 1, 1, 1, 1 };
const Color Night { 0.239f, 0.118f, 0.561f, 1 };
const Vec2 BannerArt { 1080, 168 }; // the house banner's picture, in pixels
const Vec2 FullScreenArt { 1080, 1920 }; // the full-screen ads' pictures, in canvas units at scale 1

bool Russian() { return DTools::DLanguage::IsRussian(); }

using overlay::Place;
using overlay::Text;

// Without a path, or when the sprite does not load, the image keeps no sprite and has just its
// tint; the chips and the progress bar rely on this.
Image& Picture(SceneObject& o, const char* path, Color tint = White)
{
    auto& image = o.AddComponent<Image>();
    if (path) {
        if (auto sprite = Sprite::Load(path)) image.SetSprite(std::move(sprite));
    }
    image.SetColor(tint);
    return image;
}

// The small "Ad" mark every ad carries: ink on a Sun chip.
void AdMark(Engine& engine, SceneObject& parent, Vec2 anchor, Vec2 position, float scale = 1)
{
    SceneObject& chip = engine.CreateObject("AdMark", &parent);
    // The anchor doubles as the pivot, so the offset runs from the parent's corner to the chip's
    // same corner: anchor 1, 1 with offset -10, -10 leaves a gap of 10 units at the top right.
    Place(chip, anchor, anchor, position, { 96 * scale, 56 * scale }, anchor);
    Picture(chip, nullptr, Sun);
    SceneObject& text = engine.CreateObject("Label", &chip);
    Place(text, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    // The Russian word needs a wider chip; its type stays near the small print's 32 units.
    Text(text, Russian() ? "Реклама" : "Ad", Russian() ? 28 * scale : 32 * scale, Ink, true);
    // The label is stretched over the chip, so it widens along with it. At the banner's scale of
    // 0.7 the chip goes from 67.2 to 119 units.
    if (Russian()) chip.GetComponent<RectTransform>()->SetSizeDelta({ 170 * scale, 56 * scale });
}

// A round close button: the app's round button with its close icon.
Button& CloseButton(Engine& engine, SceneObject& parent, const char* name)
{
    SceneObject& b = engine.CreateObject(name, &parent);
    Place(b, { 1, 1 }, { 1, 1 }, { -40, -60 }, { 150, 162 }, { 1, 1 });
    Picture(b, "images/app/btn_round");
    auto& button = b.AddComponent<Button>();
    SceneObject& icon = engine.CreateObject("Icon", &b);
    Place(icon, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 8 }, { 100, 100 });
    // The icon lies on top of the button and must leave touches to it.
    Picture(icon, "images/app/icon_close").acceptsInput = false;
    return button;
}

void SetActive(const Handle<SceneObject>& o, bool on)
{
    // Update calls this every frame, so the object is touched only when its state really changes.
    // An empty handle is ignored.
    if (SceneObject* object = o.Get(); object && object->ActiveSelf() != on) object->SetActive(on);
}

} // namespace

HostAds::HostAds(Engine& engine, const HostOptions& options)
    : _engine(engine)
    , _devPanel(options.devPanel)
{
    Ads::AdsStaticData::Reset(); // a fresh run: advertising on, no listeners
    _network.Attach(engine);
    _network.MakeCurrent();
    if (!options.ads.Error().empty()) {
        Log::Error("Host: --ads: " + options.ads.Error());
    } else if (!options.ads.empty()) {
        _network.Configure(options.ads.Config());
    }
    if (auto status
        = Analytics::StatusFromName(options.analyticsStatus.empty() ? "Available" : options.analyticsStatus))
        Analytics::SetStatus(*status);
    if (options.noAds) Ads::AdsStaticData::DisableAds(); // as a purchase of "no ads" would
    BuildOverlay();
    _updateCallback = engine.AddPhaseCallback(FramePhase::Tweens, [this] { Update(); });
}

HostAds::~HostAds()
{
    // Only the address is compared, so an engine that is no longer current is not touched through
    // the reference. The analytics status does not belong to the engine and is reset either way.
    if (Engine::TryCurrent() == &_engine) {
        _engine.RemovePhaseCallback(_updateCallback);
        if (SceneObject* root = _root.Get()) _engine.Destroy(root);
    }
    Analytics::Reset();
}

void HostAds::BuildOverlay()
{
    const bool ru = Russian();
    SceneObject& root = _engine.CreateObject("AdsOverlay");
    _engine.KeepOnLoad(root);
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().SetSortingOrder(20000); // above the app's canvases, below system dialogs
    _root = Handle<SceneObject>(&root);

    // The banner: the network's strip along the bottom edge, as wide and as high as the banner the
    // app asked for, with a house ad for the app's own modes in its middle at the picture's own
    // proportions (a network never stretches a creative to the strip).
    SceneObject& banner = _engine.CreateObject("AdBanner", &root);
    Place(banner, { 0, 0 }, { 1, 0 }, { 0, 0 }, { 0, BannerArt.y }, { 0.5f, 0 });
    Picture(banner, nullptr, Night);
    SceneObject& creative = _engine.CreateObject("Creative", &banner);
    _bannerArt = Handle<RectTransform>(&Place(creative, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, BannerArt));
    Picture(creative, "images/app/ad_banner");
    SceneObject& pitch = _engine.CreateObject("Pitch", &creative);
    Place(pitch, { 0.4f, 0 }, { 0.87f, 1 }, { 0, 0 }, { -10, -16 });
    Text(pitch, ru ? "Голоса, звуки и пищалки — играйте!" : "Voice scans, sounds and squeaks: play them all!", 34,
        White, true);
    AdMark(_engine, creative, { 1, 1 }, { -10, -10 }, 0.7f);
    banner.SetActive(false);
    _banner = Handle<SceneObject>(&banner);

    // The interstitial: the full-screen art, the app's name and a close button after a few seconds.
    // The art and its words keep the picture's proportions on any shape of screen (a tablet's
    // squarer screen squashed the mascot and put the words over the tiles); the close button and
    // the mark keep to the screen's corners.
    SceneObject& inter = _engine.CreateObject("AdInterstitial", &root);
    Place(inter, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    Picture(inter, nullptr, Night); // takes every touch while it shows
    SceneObject& interArt = _engine.CreateObject("Art", &inter);
    _interstitialArt = Handle<RectTransform>(&Place(interArt, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, FullScreenArt));
    Picture(interArt, "images/app/ad_interstitial");
    SceneObject& title = _engine.CreateObject("Title", &interArt);
    Place(title, { 0, 1 }, { 1, 1 }, { 0, -330 }, { -160, 200 });
    Text(title, "Quillmere", 96, White, true);
    SceneObject& line = _engine.CreateObject("Line", &interArt);
    Place(line, { 0, 0 }, { 1, 0 }, { 0, 260 }, { -160, 220 });
    Text(line,
        ru ? "Узнайте, чей у вас голос, и соберите свою звуковую доску"
           : "Find out whose voice you have and build your own sound board",
        52, White, true);
    AdMark(_engine, inter, { 0, 1 }, { 40, -60 });
    SceneObject& wait = _engine.CreateObject("CloseWait", &inter);
    Place(wait, { 1, 1 }, { 1, 1 }, { -60, -70 }, { 110, 110 }, { 1, 1 });
    Picture(wait, nullptr, { Ink.r, Ink.g, Ink.b, 0.55f });
    SceneObject& waitText = _engine.CreateObject("Label", &wait);
    Place(waitText, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    _waitLabel = Handle<Label>(&Text(waitText, "3", 56, White, true));
    _interstitialWait = Handle<SceneObject>(&wait);
    Button& closeInter = CloseButton(_engine, inter, "AdInterstitialClose");
    closeInter.onClick.Subscribe([this](const Unit&) { _network.UserClose(); }).AddTo(closeInter);
    _interstitialClose = Handle<SceneObject>(&closeInter.Object());
    inter.SetActive(false);
    _interstitial = Handle<SceneObject>(&inter);

    // The rewarded video: the art, a countdown to the reward, the reward moment and a close
    // button (closing before the reward is a skip).
    SceneObject& rewarded = _engine.CreateObject("AdRewarded", &root);
    Place(rewarded, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    Picture(rewarded, nullptr, Night);
    SceneObject& rewardedArt = _engine.CreateObject("Art", &rewarded);
    _rewardedArt = Handle<RectTransform>(&Place(rewardedArt, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, FullScreenArt));
    Picture(rewardedArt, "images/app/ad_rewarded");
    SceneObject& rewardTitle = _engine.CreateObject("Title", &rewardedArt);
    Place(rewardTitle, { 0, 1 }, { 1, 1 }, { 0, -330 }, { -160, 220 });
    // Ink on the picture's pink top (6.6:1; white there is under 3:1), two lines in Russian.
    _rewardTitle = Handle<Label>(&Text(rewardTitle, "", 64, Ink, true));
    SceneObject& countdown = _engine.CreateObject("Countdown", &rewardedArt);
    Place(countdown, { 0, 0 }, { 1, 0 }, { 0, 300 }, { -160, 140 });
    _countdown = Handle<Label>(&Text(countdown, "", 56, White, true));
    SceneObject& track = _engine.CreateObject("Track", &rewardedArt);
    Place(track, { 0.5f, 0 }, { 0.5f, 0 }, { 0, 190 }, { 800, 28 });
    Picture(track, nullptr, { Night.r, Night.g, Night.b, 0.85f });
    SceneObject& progress = _engine.CreateObject("Progress", &track);
    _progress = Handle<RectTransform>(&Place(progress, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 0.5f }));
    Picture(progress, nullptr, Sun);
    AdMark(_engine, rewarded, { 0, 1 }, { 40, -60 });
    Button& closeRewarded = CloseButton(_engine, rewarded, "AdRewardedClose");
    closeRewarded.onClick.Subscribe([this](const Unit&) { _network.UserClose(); }).AddTo(closeRewarded);
    _rewardedClose = Handle<SceneObject>(&closeRewarded.Object());
    rewarded.SetActive(false);
    _rewarded = Handle<SceneObject>(&rewarded);
}

SceneObject* HostAds::ShownBanner() const
{
    SceneObject* banner = _banner.Get();
    return banner && banner->ActiveInHierarchy() ? banner : nullptr;
}

SceneObject* HostAds::FullScreenAd() const
{
    // What the network shows this frame, though its objects switch on only at the tweens phase.
    const AdScreen screen = _network.Screen();
    if (screen.rewarded) return _rewarded.Get();
    if (screen.interstitial) return _interstitial.Get();
    return nullptr;
}

void HostAds::Back()
{
    const AdScreen screen = _network.Screen();
    if (screen.rewarded || !screen.interstitial) return;
    SceneObject* close = _interstitialClose.Get();
    if (close && close->ActiveInHierarchy()) _network.UserClose();
}

void HostAds::Update()
{
    const AdScreen screen = _network.Screen();
    const bool ru = Russian();
    const double now = Time::RealTime();

    SetActive(_banner, screen.banner && !screen.interstitial && !screen.rewarded);
    if (SceneObject* banner = _banner.Get(); banner && screen.banner) {
        // The strip spans the banner's own width, centred, even past the bars of a canvas that
        // shows a portrait layout on a landscape screen, with the picture whole inside it.
        Canvas* canvas = _root.Get() ? _root.Get()->GetComponent<Canvas>() : nullptr;
        const float scale = canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1.0f;
        const float canvasWidth = canvas ? canvas->CanvasRect().width : 1080.0f;
        // A banner made for a wider screen (before the phone turned) is cut to the screen.
        const float width = static_cast<float>(std::min(screen.bannerSize.width, Device::ScreenWidth())) / scale;
        const float height = static_cast<float>(screen.bannerSize.height) / scale;
        RectTransform* rt = banner->GetComponent<RectTransform>();
        const Vec2 size { width > 0 ? width - canvasWidth : 0, height };
        if (rt && !(rt->SizeDelta() == size)) rt->SetSizeDelta(size);
        if (RectTransform* art = _bannerArt.Get()) {
            const float fit = std::min(width > 0 ? width / BannerArt.x : 1.0f, height / BannerArt.y);
            art->SetLocalScale({ fit, fit, 1 });
        }
    }

    // The full-screen ads keep their controls inside the safe area (a notch, a rounded corner).
    if (Canvas* canvas = _root.Get() ? _root.Get()->GetComponent<Canvas>() : nullptr) {
        const Rect px = canvas->PixelRect();
        const Rect safe = Device::SafeArea();
        if (px.width > 0 && px.height > 0) {
            auto fraction = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
            const Vec2 low { fraction((safe.x - px.x) / px.width), fraction((safe.y - px.y) / px.height) };
            const Vec2 high { fraction((safe.XMax() - px.x) / px.width), fraction((safe.YMax() - px.y) / px.height) };
            for (const Handle<SceneObject>* ad : { &_interstitial, &_rewarded }) {
                RectTransform* rt = ad->Get() ? ad->Get()->GetComponent<RectTransform>() : nullptr;
                if (rt && !(rt->AnchorMin() == low && rt->AnchorMax() == high)) rt->SetAnchors(low, high);
            }
            // The art fits whole inside the safe part of the canvas, at the picture's proportions.
            const Rect units = canvas->CanvasRect();
            const float w = units.width * (high.x - low.x), h = units.height * (high.y - low.y);
            const float fit = std::min(w / FullScreenArt.x, h / FullScreenArt.y);
            for (const Handle<RectTransform>* art : { &_interstitialArt, &_rewardedArt }) {
                RectTransform* rt = art->Get();
                if (rt && fit > 0 && !(rt->LocalScale() == Vec3 { fit, fit, 1 })) rt->SetLocalScale({ fit, fit, 1 });
            }
        }
    }

    SetActive(_interstitial, screen.interstitial);
    if (screen.interstitial) {
        const double left = CloseDelay - (now - screen.shownAt);
        SetActive(_interstitialClose, left <= 0);
        SetActive(_interstitialWait, left > 0);
        if (Label* wait = _waitLabel.Get(); wait && left > 0)
            wait->SetText(std::to_string(static_cast<int>(std::ceil(left))));
    }

    SetActive(_rewarded, screen.rewarded);
    if (screen.rewarded) {
        const double elapsed = std::clamp(now - screen.shownAt, 0.0, screen.video);
        const int left = static_cast<int>(std::ceil(screen.video - elapsed - 1e-9));
        if (Label* title = _rewardTitle.Get())
            title->SetText(screen.rewardEarned
                    ? (ru ? "Награда получена!" : "Reward earned!")
                    : (ru ? "Смотрите до конца, чтобы открыть новое" : "Watch to the end to unlock"));
        if (Label* countdown = _countdown.Get()) {
            countdown->SetText(screen.rewardEarned
                    ? (ru ? "Закройте видео, чтобы забрать награду" : "Close the video to collect it")
                    : (ru ? "Награда через " : "Reward in ") + std::to_string(left) + (ru ? " с" : " s"));
        }
        if (RectTransform* bar = _progress.Get()) {
            const float fraction = screen.video > 0 ? static_cast<float>(elapsed / screen.video) : 1.0f;
            bar->SetSizeDelta({ 800 * (screen.rewardEarned ? 1.0f : fraction), 0 });
        }
    }

    // The developer panel of the screens' scene, switched on once in each scene that has it.
    if (_devPanel && _engine.ActiveSceneIndex() != _devPanelScene) {
        if (SceneObject* panel = _engine.FindIncludingInactive(DevPanelName)) {
            panel->SetActive(true);
            _devPanelScene = _engine.ActiveSceneIndex();
        }
    }
}

} // namespace quill
