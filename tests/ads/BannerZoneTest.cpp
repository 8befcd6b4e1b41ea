// The banner zone layout: pixels to canvas units, the hubs, their listeners, the banner's
// backdrop and the safe-area fitter, on a 1080 x 1920 screen whose canvas is 1280 units high.
#include "ads/Bannerzone.h"

#include "AdsWorld.h"
#include "ads/AdmobBannerBack.h"
#include "ads/AdmobBannerOffset.h"
#include "ads/AdmobBannerZone.h"
#include "ads/AdsStaticData.h"
#include "ads/BannerZoneUpdater.h"
#include "ads/GUIController.h"
#include "ads/SafeArea.h"
#include "ads/UpdateBannerZone.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/UiSystem.h"

using namespace quill;
using namespace Ads;

namespace {

// Checks how a banner height in pixels becomes canvas units and reaches the panels, slots and
// backdrop that make room for it, and how a panel is fitted to the safe area. SetUp builds a
// canvas on which 1.5 pixels make one unit; the tests then add components, send heights through
// the hubs or let the local ad network load a banner, and read the resulting rectangles.
// Conversion needs a GUIController or an ad controller, so tests that add neither work with raw
// numbers. The safe-area cases replace the screen and canvas sizes with their own.
class BannerZoneTest : public quilltest::AdsWorld {
protected:
    void SetUp() override
    {
        AdsWorld::SetUp();
        Device::SetScreen(1080, 1920, 320);
        UiSystem::Install(engine);
        canvasObject = &engine.CreateObject("Canvas");
        canvasRect = &canvasObject->AddComponent<RectTransform>();
        auto& canvas = canvasObject->AddComponent<Canvas>();
        canvas.SetReferenceResolution({ 720, 1280 }); // 1.5 pixels per unit
        Frames(1); // the layout pass sizes the canvas
    }
    // Kept out of SetUp because some tests need the hub without a GUIController, where heights
    // pass through unconverted.
    void AddGui()
    {
        auto& gui = engine.CreateObject("GUI").AddComponent<GUIController>();
        gui.CanvasRect = Handle<RectTransform>(canvasRect);
    }
    // A panel stretched over the canvas, its pivot at the top.
    RectTransform& Panel(const std::string& name)
    {
        SceneObject& o = engine.CreateObject(name, canvasObject);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({ 0, 0 }, { 1, 1 });
        rt.SetPivot({ 0.5f, 1 });
        // With stretched anchors the size delta is the difference from the canvas size, so 0 means
        // the full 1280 units and -100 means a panel of 1180. The tests read the room left for the
        // banner straight from this value.
        rt.SetSizeDelta({ 0, 0 });
        return rt;
    }
    SceneObject* canvasObject = nullptr;
    RectTransform* canvasRect = nullptr;
};

// Guards the numbers used below: a 1920 pixel screen at 1.5 pixels per unit is 1280 units high. If
// this fails, the other expectations in this fixture mean little.
TEST_F(BannerZoneTest, TheCanvasIsWhatTheCasesAssume)
{
    EXPECT_FLOAT_EQ(canvasRect->Size().y, 1280);
    EXPECT_FLOAT_EQ(canvasObject->GetComponent<Canvas>()->PixelRect().height, 1920);
}

TEST_F(BannerZoneTest, TheUpdaterStartsWithTheNominalBannerAndOffsetsShortenTheirPanels)
{
    AddGui();
    Start();
    RectTransform& a = Panel("A");
    a.Object().AddComponent<AdmobBannerOffset>();
    RectTransform& b = Panel("B");
    b.Object().AddComponent<AdmobBannerOffset>()._backHeightMultiplier = 2;
    Frames(2);
    // 50 units at 320 dots per inch: 100 pixels, 100 / 1920 x 1280 canvas units.
    const float zone = 100.0f / 1920 * 1280;
    EXPECT_FLOAT_EQ(BannerZoneUpdater::Instance()->AdBannerHeight(), zone);
    EXPECT_FLOAT_EQ(a.SizeDelta().y, -1.15f * zone);
    EXPECT_FLOAT_EQ(b.SizeDelta().y, -2 * zone);
    EXPECT_FLOAT_EQ(a.Size().y, 1280 - 1.15f * zone);

    BannerZoneUpdater::Instance()->SetAdBannerHeight(0); // a zero zone: no margin
    EXPECT_EQ(a.SizeDelta().y, 0);
    // A negative height is treated like zero here: the panel gets its full height back and does
    // not grow beyond the canvas.
    BannerZoneUpdater::Instance()->SetAdBannerHeight(-30);
    EXPECT_EQ(a.SizeDelta().y, 0);
}

TEST_F(BannerZoneTest, WithoutAGuiControllerHeightsAreStoredUnconverted)
{
    Start();
    // No GUIController exists yet, so there is no canvas to convert with and 200 is stored as it
    // came. Once one is added, 192 pixels become 192 / 1920 x 1280 = 128 units.
    UpdateBannerZone::Instance()->SetAdBannerHeight(200);
    EXPECT_EQ(UpdateBannerZone::Instance()->AdBannerHeight(), 200);
    AddGui();
    UpdateBannerZone::Instance()->SetAdBannerHeight(192);
    EXPECT_FLOAT_EQ(UpdateBannerZone::Instance()->AdBannerHeight(), 128);
}

TEST_F(BannerZoneTest, BannerzoneSizesItsSlotOrItsOwnRectangle)
{
    RectTransform& own = Panel("Own");
    own.Object().AddComponent<Bannerzone>().PercentSize = 50; // set to 15 on every use
    RectTransform& slotRect = Panel("Slot");
    auto& slot = slotRect.Object().AddComponent<LayoutElement>();
    auto& withSlot = engine.CreateObject("WithSlot", canvasObject).AddComponent<Bannerzone>();
    withSlot.bannerContainer = Handle<LayoutElement>(&slot);
    Frames(1);
    struct Case {
        float zone, ownDelta, slotMinHeight;
    };
    // The 15 percent margin applies to a positive zone only: 200 becomes 230, taken off the panel
    // or given to the slot as its minimum height. At -40 no margin is added, so the panel grows by
    // 40 and not 46, while the slot stops at 0. There is no GUIController, so the numbers are not
    // converted.
    for (Case c : { Case { 200, -230, 230 }, Case { 0, 0, 0 }, Case { -40, 40, 0 } }) {
        UpdateBannerZone::Instance()->SetAdBannerHeight(c.zone);
        EXPECT_FLOAT_EQ(own.SizeDelta().y, c.ownDelta) << c.zone;
        EXPECT_FLOAT_EQ(slot.minHeight, c.slotMinHeight) << c.zone;
        EXPECT_EQ(withSlot.PercentSize, 15);
    }
}

TEST_F(BannerZoneTest, AddingASafeAreaZoneRepublishesTheUnchangedZoneHeight)
{
    UpdateBannerZone& hub = *UpdateBannerZone::Instance();
    hub.SetAdBannerHeight(40);
    std::vector<float> heard;
    // The listener joins after the height was set, so the single 40 it hears can only come from
    // AddSafeAreaZone. It is told the banner height, not the 123 of the safe area.
    hub.OnSetAdBannerHeight.Add([&](float h) { heard.push_back(h); });
    hub.AddSafeAreaZone(123);
    EXPECT_EQ(hub.SizeSafeArea(), 123);
    EXPECT_EQ(heard, std::vector<float>({ 40 }));
}

TEST_F(BannerZoneTest, TheBackdropFollowsTheLargestBannerHeight)
{
    struct Case {
        const char* name;
        bool controller, adsOff, bannerFills;
        float told; // a height the backdrop is told besides; 0: none
        float backdrop;
    };
    // About 76.67 units: 100 pixels converted to 66.67, plus the 15 percent margin.
    const float nominal = 100.0f / 1920 * 1280 * 1.15f;
    const std::vector<Case> cases = {
        { "nominal at start", true, false, false, 0, nominal },
        // The adaptive banner on 540 units of width is 75 units, 150 pixels: about 115 units.
        { "a 150 pixel banner", true, false, true, 0, 150.0f / 1920 * 1280 * 1.15f },
        { "told less than nominal", true, false, false, 60, nominal },
        { "no controller: nominal pixels", false, false, false, 0, 100 },
        { "advertising off", true, true, true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DisableAds changes shared state, so each case starts from a reset to keep the cases
        // independent of their order.
        AdsStaticData::Reset();
        if (c.adsOff) AdsStaticData::DisableAds();
        SceneObject* controllerObject = nullptr;
        if (c.controller) controllerObject = &Start(c.bannerFills ? "banner=fill latency=0" : "banner=nofill").Object();
        SceneObject& backObject = engine.CreateObject("Back", canvasObject);
        // A scale other than 1 is set on purpose, to show that the backdrop puts its own object
        // back to 1.
        backObject.SetLocalScale({ 2, 2, 2 });
        auto& back = backObject.AddComponent<AdmobBannerBack>();
        SceneObject& image = engine.CreateObject("Image", canvasObject);
        image.AddComponent<RectTransform>().SetSizeDelta({ 720, 10 });
        back._bannerBack = Handle<Image>(&image.AddComponent<Image>());
        Frames(5);
        // The 150 pixel banner is expected only when the network fills it and advertising is on.
        // The "advertising off" case also asks for a filled banner, yet must end with a backdrop
        // of 0.
        if (c.bannerFills && !c.adsOff) {
            EXPECT_EQ(controller->AdBannerHeight(), 150);
        }
        // A case with a `told` height must also start a controller, because `controller` is
        // otherwise null or left over from an earlier case. The 60 told here is below the nominal
        // height, so the backdrop must not shrink to it.
        if (c.told > 0) controller->OnSetAdBannerHeight.Invoke(c.told);
        EXPECT_NEAR(back.BannerHeight(), c.backdrop, 1e-3);
        EXPECT_EQ(backObject.LocalScale().x, 1);
        EXPECT_EQ(RectTransform::Of(image)->SizeDelta().x, 720) << "the width is left alone";
        // The objects go before the next case builds its own, and the frame after them separates
        // the two cases.
        engine.Destroy(&backObject);
        engine.Destroy(&image);
        if (controllerObject) engine.Destroy(controllerObject);
        Frames(1);
    }
}

// The zone the screens leave for the banner is the backdrop's: nominal until the banner
// loads, the banner's own height after, none with advertising off; a screen turned on its side
// gets it again at the new canvas scale, from the same frame, as does the backdrop.
TEST_F(BannerZoneTest, TheZoneFollowsTheBannerAndTheTurnedScreen)
{
    AddGui();
    SceneObject& zoneObject = engine.CreateObject("Zone");
    SceneObject& backObject = engine.CreateObject("Back", canvasObject);
    auto& back = backObject.AddComponent<AdmobBannerBack>();
    SceneObject& image = engine.CreateObject("Image", canvasObject);
    image.AddComponent<RectTransform>();
    back._bannerBack = Handle<Image>(&image.AddComponent<Image>());
    RectTransform& screen = Panel("Screen");
    screen.Object().AddComponent<Bannerzone>();
    Start("banner=fill latency=0.5");
    zoneObject.AddComponent<AdmobBannerZone>();
    // Two frames are 1/32 s, well within the latency of 0.5 s, so the banner has not loaded and
    // the zone is still nominal.
    Frames(2);
    const float nominal = 100.0f / 1920 * 1280; // 50 units at 320 dots per inch
    EXPECT_FLOAT_EQ(UpdateBannerZone::Instance()->AdBannerHeight(), nominal);
    EXPECT_FLOAT_EQ(screen.SizeDelta().y, -1.15f * nominal);
    Seconds(1); // the adaptive banner on 540 units of width: 150 pixels
    ASSERT_EQ(controller->AdBannerHeight(), 150);
    // The loaded banner's 150 pixels are 100 units, and the margin makes the panel 115 units
    // shorter.
    EXPECT_FLOAT_EQ(screen.SizeDelta().y, -1.15f * 150 / 1920 * 1280);
    EXPECT_NEAR(-screen.SizeDelta().y, back.BannerHeight(), 1e-3) << "the screen ends where the backdrop begins";

    Device::SetScreen(1920, 1080, 320); // the portrait canvas between bars: 1280 units over 1080 pixels
    Frames(1);
    // The banner is still 150 pixels, but 1080 pixels now hold the 1280 units: 150 / 1080 x 1280
    // is about 177.78, and with the margin 204.44. A size kept from the portrait layout would
    // still be 115.
    EXPECT_FLOAT_EQ(screen.SizeDelta().y, -1.15f * 150 / 1080 * 1280);
    EXPECT_NEAR(-screen.SizeDelta().y, back.BannerHeight(), 1e-3);

    AdsStaticData::DisableAds();
    // The test sets the flag and then calls the controller itself; after both, the screen has its
    // full height again.
    controller->OnAdsDisabled();
    EXPECT_EQ(screen.SizeDelta().y, 0);
}

// The safe-area fitter on a 1000 x 2000 screen with 100 pixels cut off at the top and bottom
// and 50 at each side.
struct SafeCase {
    // Also becomes the test's name suffix, so it must be unique and use only characters that
    // GoogleTest accepts in a name.
    const char* name;
    bool conformX, conformY, left, right, top, bottom;
    Rect anchors; // min x, min y, max x - min x, max y - min y
    float zoneReported; // -1: AddSafeAreaZone not called
};

class SafeAreaFit : public BannerZoneTest, public ::testing::WithParamInterface<SafeCase> { };

TEST_P(SafeAreaFit, Anchors)
{
    const SafeCase& c = GetParam();
    Device::SetScreen(1000, 2000, 320);
    // The reference size equals the screen size, so one unit is one pixel and the expected anchors
    // are plain fractions: 50 / 1000 and 100 / 2000 are both 0.05.
    canvasObject->GetComponent<Canvas>()->SetReferenceResolution({ 1000, 2000 });
    Frames(1);
    // Plants a marker in the shared hub. Reading -1 back afterwards shows that the fitter reported
    // no zone.
    UpdateBannerZone::Instance()->AddSafeAreaZone(-1);
    RectTransform& panel = Panel("Panel");
    auto& fitter = panel.Object().AddComponent<safeZone::SafeArea>();
    // The options are all set before the safe area changes, so the fit being checked is made with
    // the complete set.
    fitter.refreshOnEnable = false;
    fitter.ConformX = c.conformX;
    fitter.ConformY = c.conformY;
    fitter.isInversLeft = c.left;
    fitter.isInversRight = c.right;
    fitter.isInversTop = c.top;
    fitter.isInversBotton = c.bottom;
    Device::SetSafeArea(Rect { 50, 100, 900, 1800 }); // a change: the next refresh fits
    fitter.Refresh();
    EXPECT_NEAR(panel.AnchorMin().x, c.anchors.x, 1e-5);
    EXPECT_NEAR(panel.AnchorMin().y, c.anchors.y, 1e-5);
    EXPECT_NEAR(panel.AnchorMax().x, c.anchors.XMax(), 1e-5);
    EXPECT_NEAR(panel.AnchorMax().y, c.anchors.YMax(), 1e-5);
    EXPECT_NEAR(UpdateBannerZone::Instance()->SizeSafeArea(), c.zoneReported, 1e-3);
}

// Without inversion a conforming axis takes the safe area itself, 0.05 to 0.95, and the other axis
// stays full. An inverted side takes the cut-off strip instead: the bottom one runs from 0 to
// 0.05, the top one from 0.95 to 1. Only the bottom option reports a zone, 0.05 x 2000 = 100, and
// only when Y conforms. With top and bottom both set, the anchors follow the top while the
// bottom's 100 is still reported.
INSTANTIATE_TEST_SUITE_P(Table, SafeAreaFit,
    ::testing::Values(
        SafeCase { "SafeAreaItself", true, true, false, false, false, false, { 0.05f, 0.05f, 0.9f, 0.9f }, -1 },
        SafeCase { "NotVertically", true, false, false, false, false, false, { 0.05f, 0, 0.9f, 1 }, -1 },
        SafeCase { "NotHorizontally", false, true, false, false, false, false, { 0, 0.05f, 1, 0.9f }, -1 },
        SafeCase { "BottomStrip", false, true, false, false, false, true, { 0, 0, 1, 0.05f }, 100 },
        SafeCase { "BottomStripNotFittedVertically", false, false, false, false, false, true, { 0, 0, 1, 0 }, -1 },
        SafeCase { "TopStrip", false, true, false, false, true, false, { 0, 0.95f, 1, 0.05f }, -1 },
        SafeCase { "TopWinsOverBottom", false, true, false, false, true, true, { 0, 0.95f, 1, 0.05f }, 2000 * 0.05f },
        SafeCase { "LeftStrip", true, false, true, false, false, false, { 0, 0, 0.05f, 1 }, -1 },
        SafeCase { "RightStrip", true, false, false, true, false, false, { 0.95f, 0, 0.05f, 1 }, -1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BannerZoneTest, TheFitterDoesNothingWhileNothingChangedAndLogsWhenAsked)
{
    Device::SetSafeArea(Rect { 0, 150, 1080, 1700 });
    RectTransform& panel = Panel("Fitted");
    auto& fitter = panel.Object().AddComponent<safeZone::SafeArea>(); // refreshes when enabled
    fitter.Logging = true;
    EXPECT_NEAR(panel.AnchorMin().y, 150.0f / 1920, 1e-6);
    // The anchors are overwritten by hand so that a refresh that did any fitting would show: they
    // would go back to 150 / 1920 = 0.078125.
    panel.SetAnchors({ 0, 0 }, { 1, 1 });
    fitter.Refresh();
    EXPECT_EQ(panel.AnchorMin().y, 0) << "unchanged safe area, screen and orientation: nothing done";
    // The orientation alone changes; safe area and screen size stay the same. That is enough for
    // the next refresh to fit again, with the same result as before.
    Device::SetOrientation(ScreenOrientation::LandscapeLeft);
    fitter.Refresh();
    EXPECT_NEAR(panel.AnchorMin().y, 150.0f / 1920, 1e-6);
    EXPECT_TRUE(
        log.Contains("New safe area applied to Fitted: x=0, y=150, w=1080, h=1700 on full extents w=1080, h=1920"));
}

} // namespace
