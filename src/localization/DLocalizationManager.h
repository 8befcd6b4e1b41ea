// The global text dictionary: the one found in the current scene or, when the scene has none,
// one created on demand over the resource "Localization".
#pragma once

#include "localization/DTextSource.h"
#include "platform/scene/Handle.h"

namespace DTools {

class DLocalizationManager : public DTextSource {
public:
    // Found in the scene (not built until its first look-up), or created as the object
    // "Auto_DLocalizationManager" and built at once. Needs a current engine.
    static DLocalizationManager& Instance();

private:
    static quill::Handle<DLocalizationManager> instance;
};

} // namespace DTools
