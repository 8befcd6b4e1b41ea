// Finding or creating the global dictionary; a scene change takes the auto-created one along,
// and the next use finds or creates another.
#include "localization/DLocalizationManager.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

namespace DTools {

namespace {
const bool registeredDLocalizationManager
    = quill::RegisterComponent<DLocalizationManager>("DLocalizationManager", [](auto& t) {
          t.Field("resource", &DLocalizationManager::resource);
          t.Field("language", &DLocalizationManager::language);
          t.Field("runtimeLanguageDefinition", &DLocalizationManager::runtimeLanguageDefinition);
      });
}

quill::Handle<DLocalizationManager> DLocalizationManager::instance;

DLocalizationManager& DLocalizationManager::Instance()
{
    quill::Engine& engine = quill::Engine::Current();
    if (!instance) instance = engine.FindObjectOfType<DLocalizationManager>();
    if (!instance) {
        auto& object = engine.CreateObject("Auto_DLocalizationManager");
        DLocalizationManager& created = object.AddComponent<DLocalizationManager>();
        created.resource = "Localization";
        created.runtimeLanguageDefinition = true;
        instance = &created;
        created.Init(false);
    }
    return *instance;
}

} // namespace DTools
