// PolicyView: Init and the fade-in.
#include "policy/PolicyView.h"

#include "localization/DLanguage.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <stdexcept>

using namespace quill;

namespace PolicyPopup {

// Fills one of two policy windows for the current language and fades a canvas group in. Init picks
// the window and checks its parts before touching them, so a missing part throws while only
// `window` has changed; it then styles, sets the texts, wires OK and activates the window's object
// last. OnFrame works apart from Init and raises the group's alpha until it reaches 1. The
// registration at the end runs during static initialization and binds four fields to their names.
std::map<SystemLanguage, std::string> PolicyView::DefaultLanguageCodes()
{
    return {
        { SystemLanguage::English, "EN" },
        { SystemLanguage::Russian, "RU" },
        { SystemLanguage::Japanese, "JP" },
        { SystemLanguage::German, "DE" },
        { SystemLanguage::Portuguese, "PT" },
        { SystemLanguage::Korean, "KO" },
    };
}

std::string PolicyView::MainText(
    const std::string& language, const std::string& urlLink, const std::string& text, const std::string& policy)
{
    const std::string link = "<link=" + urlLink + "><#0099ff>" + policy + "</color></link>";
    if (language == "KO") return link + " " + text;
    if (language == "JP") return link + text;
    return text + " " + link;
}

void PolicyView::Init(PolicyViewOrientation orientation, const PolicyViewStyle& viewStyle, const std::string& urlLink,
    DTools::DTextSource& textSource)
{
    window = orientation == PolicyViewOrientation::Landscape ? windowLandscape : windowPortrait;
    PolicyWindow* w = window.Get();
    if (!w) throw std::invalid_argument("PolicyView: no window for this orientation");
    RichLabel* header = w->headerText.Get();
    RichLabel* main = w->mainText.Get();
    RichLabel* ok = w->okText.Get();
    Button* button = w->okButton.Get();
    if (!header || !main || !ok || !button)
        throw std::invalid_argument("PolicyView: the window needs its header, main text, OK text and OK button");

    w->Style(viewStyle);
    // The map is a public member that can be edited, so a language without an entry and one with
    // an empty code both fall back to "EN".
    auto it = _SystemLanguagesToCodes.find(DTools::DLanguage::Current());
    language = it == _SystemLanguagesToCodes.end() || it->second.empty() ? DEFAULT_LANGUAGE_CODE : it->second;
    header->SetText(textSource.GetLocalText("header_text"));
    main->SetText(
        MainText(language, urlLink, textSource.GetLocalText("main_text"), textSource.GetLocalText("main_text_policy")));
    ok->SetText(textSource.GetLocalText("button_ok"));

    // A second Init must not leave two handlers on the button, or one press would accept twice.
    // This also drops listeners that others put on the same button.
    button->onClick.UnsubscribeAll();
    _okBag.Clear();
    // The handler looks the view up through the handle at each press, so a press after the view is
    // gone does nothing. OnUserAcceptsPolicy is read then too, so it may be set after Init.
    Handle<PolicyView> self(this);
    _okBag.Add(button->onClick.Subscribe([self](Unit) {
        if (PolicyView* v = self.Get(); v && v->OnUserAcceptsPolicy) v->OnUserAcceptsPolicy();
    }));
    w->Object().SetActive(true);
}

void PolicyView::OnFrame()
{
    FadeGroup* group = transitionCanvas.Get();
    if (!group || group->Alpha() >= 1.0f) return;
    // A duration of 0.5 s with frames of 1/64 s gives steps of 1/32, so 32 frames from 0 to 1. A
    // zero or negative duration gives a step of 1, which ends the fade in one frame and avoids the
    // division.
    const float step = transitionsDuration > 0 ? Time::DeltaTime() / transitionsDuration : 1.0f;
    group->SetAlpha(std::clamp(group->Alpha() + step, 0.0f, 1.0f));
}

static const bool registeredPolicyView = [] {
    RegisterEnum<PolicyViewOrientation>(
        { { "Landscape", PolicyViewOrientation::Landscape }, { "Portrait", PolicyViewOrientation::Portrait } });
    return RegisterComponent<PolicyView>("PolicyView", [](auto& t) {
        t.Field("windowLandscape", &PolicyView::windowLandscape);
        t.Field("windowPortrait", &PolicyView::windowPortrait);
        t.Field("transitionCanvas", &PolicyView::transitionCanvas);
        t.Field("transitionsDuration", &PolicyView::transitionsDuration);
    });
}();

} // namespace PolicyPopup
