// Fade groups and their combined alpha up the hierarchy.
#include "platform/ui/FadeGroup.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Redraw.h"
#include "platform/ui/UiKinds.h"

#include <algorithm>
#include <cmath>

namespace quill {

bool FadeGroup::RegisterType()
{
    // Fields bind straight to the member, so a loaded alpha bypasses SetAlpha; Alpha() therefore
    // clamps again on reading.
    return RegisterComponent<FadeGroup>("FadeGroup", [](auto& t) {
        t.Field("alpha", &FadeGroup::_alpha);
        t.Field("blocksInput", &FadeGroup::blocksInput);
    });
}

static const bool registeredFadeGroup = FadeGroup::RegisterType();

FadeGroup::FadeGroup() { UiKinds::Add(this, UiFade); }

FadeGroup::~FadeGroup() { UiKinds::Remove(this); }

// A stored value that is not finite reads as fully opaque, and 1.7 reads as 1.
float FadeGroup::Alpha() const { return std::isfinite(_alpha) ? std::clamp(_alpha, 0.0f, 1.0f) : 1.0f; }

void FadeGroup::SetAlpha(float value)
{
    if (std::isfinite(value)) Redraw::Change(_alpha, std::clamp(value, 0.0f, 1.0f));
}

float FadeGroup::AlphaAt(const SceneObject& object)
{
    float a = 1.0f;
    // The walk starts at the object itself, so its own group counts: 0.5 under a parent's 0.5
    // gives 0.25, and no group gives 1. The UiFade bit set by the constructor is what justifies
    // the static_cast.
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if ((UiKinds::Of(c.get()) & UiFade) && c->Enabled() && !c->IsDestroying())
                a *= static_cast<const FadeGroup*>(c.get())->Alpha();
    return a;
}

// One enabled group with blocksInput off, at any level, decides the answer; with no groups the
// result is true.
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
