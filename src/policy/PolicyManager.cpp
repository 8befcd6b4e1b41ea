// PolicyManager: the stored acceptance, the style choice and the scene hand-over.
#include "policy/PolicyManager.h"

#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

#include <stdexcept>

using namespace quill;

namespace PolicyPopup {

// The stored number is read on the first call and then kept in m_isPolicyAccepted. Only an exact 1
// counts as accepted, so a missing key (default 0) or another number means no. With showOnIos
// false the kept answer is forced to true, without a write to PrefsStore.
bool PolicyManager::IsPolicyAccepted()
{
    if (!m_isPolicyAccepted) m_isPolicyAccepted = PrefsStore::GetInt(PREFS_KEY, 0) == 1;
    if (!showOnIos) m_isPolicyAccepted = true;
    return *m_isPolicyAccepted;
}

void PolicyManager::SetIsPolicyAccepted(bool value)
{
    PrefsStore::SetInt(PREFS_KEY, value ? 1 : 0);
    // Refreshes the kept answer too, since IsPolicyAccepted does not read the store again once it
    // has one.
    m_isPolicyAccepted = value;
}

void PolicyManager::TryLoadNextScene()
{
    if (!IsPolicyAccepted()) return;
    Engine& engine = Engine::Current();
    engine.LoadScene(engine.ActiveSceneIndex() + 1);
}

void PolicyManager::AcceptPolicy()
{
    // Must come before TryLoadNextScene, which asks IsPolicyAccepted and would otherwise return
    // without loading.
    SetIsPolicyAccepted(true);
    TryLoadNextScene();
}

void PolicyManager::OnCreate()
{
    SetFrameUpdates(true);
    TryLoadNextScene();
}

void PolicyManager::OnFirstFrame()
{
    if (styles.empty()) throw std::invalid_argument("PolicyManager: styles is empty");
    DTools::DTextSource* source = textSource.Get();
    if (!source) throw std::invalid_argument("PolicyManager: textSource is not set");
    PolicyView* v = view.Get();
    if (!v) throw std::invalid_argument("PolicyManager: view is not set");
    const PolicyViewStyle* style = nullptr;
    // The first style of the wanted type wins and null entries are passed over. With typeStyle
    // Light and only a Dark style listed, the loop finds nothing and styles[0] is used.
    for (const auto& s : styles) {
        if (s && s->typeStyle == typeStyle) {
            style = s.get();
            break;
        }
    }
    if (!style) style = styles.front().get();
    if (!style) throw std::invalid_argument("PolicyManager: styles[0] is not set");
    v->Init(viewOrientation, *style, urlLink, *source);
    // The callback holds a handle and looks it up at each press, so it does nothing once the
    // handle yields null.
    Handle<PolicyManager> self(this);
    v->OnUserAcceptsPolicy = [self] {
        if (PolicyManager* m = self.Get()) m->AcceptPolicy();
    };
}

void PolicyManager::OnFrame()
{
    if (Input::BackPressed()) Device::Quit();
}

static const bool registeredPolicyManager = RegisterComponent<PolicyManager>("PolicyManager", [](auto& t) {
    t.Field("textSource", &PolicyManager::textSource);
    t.Field("view", &PolicyManager::view);
    t.Field("viewOrientation", &PolicyManager::viewOrientation);
    t.Field("urlLink", &PolicyManager::urlLink);
    t.Field("typeStyle", &PolicyManager::typeStyle);
    t.Field("showOnIos", &PolicyManager::showOnIos);
    t.Field("styles", &PolicyManager::styles);
});

} // namespace PolicyPopup
