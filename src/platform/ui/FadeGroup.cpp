// Fade groups and their combined alpha up the hierarchy.
#include "platform/ui/FadeGroup.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/UiKinds.h"

#include <algorithm>
#include <cmath>

namespace quill {

static const bool registeredFadeGroup = RegisterComponent<FadeGroup>("FadeGroup", [](auto& t) {
    t.Field("alpha", &FadeGroup::alpha);
    t.Field("blocksInput", &FadeGroup::blocksInput);
});

FadeGroup::FadeGroup() { UiKinds::Add(this, UiFade); }

FadeGroup::~FadeGroup() { UiKinds::Remove(this); }

float FadeGroup::Alpha() const { return std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f; }

void FadeGroup::SetAlpha(float value) { alpha = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : alpha; }

float FadeGroup::AlphaAt(const SceneObject& object)
{
    float a = 1.0f;
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if ((UiKinds::Of(c.get()) & UiFade) && c->Enabled() && !c->IsDestroying())
                a *= static_cast<const FadeGroup*>(c.get())->Alpha();
    return a;
}

bool FadeGroup::BlocksInputAt(const SceneObject& object)
{
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if ((UiKinds::Of(c.get()) & UiFade) && c->Enabled() && !c->IsDestroying()
                && !static_cast<const FadeGroup*>(c.get())->blocksInput)
                return false;
    return true;
}

} // namespace quill
