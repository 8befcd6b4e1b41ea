// Analytics start-up: the dependency check and the one start-up event.
#include "ads/FirebaseAnalytics.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

using namespace quill;

namespace Ads {

static const bool registeredFirebaseAnalytics = RegisterComponent<FirebaseAnalytics>("FirebaseAnalytics");

void FirebaseAnalytics::OnCreate() { Engine::Current().KeepOnLoad(Object()); }

void FirebaseAnalytics::Init()
{
    Log::Info("Init FirebaseAnalytics");
    _task = Analytics::CheckAndFixDependenciesAsync();
    // The continuation captures the shared state instead of this, so the mutex and the app slot
    // stay alive even if the component is destroyed before the check ends.
    std::shared_ptr<Shared> shared = _shared;
    _task->ContinueWith([shared](const DependencyTask& task) {
        const DependencyStatus status = task.Result();
        const std::string name(Analytics::StatusName(status));
        Log::Info("FirebaseAnalytics" + name);
        // On failure firebaseApp is left unset, so FirebaseApp() keeps returning an empty
        // optional.
        if (status != DependencyStatus::Available) {
            Log::Error("Could not resolve all Firebase dependencies: " + name);
        } else {
            AnalyticsApp app = Analytics::DefaultInstance();
            {
                // The lock covers only the assignment and is released before the event and log
                // calls.
                std::lock_guard lock(shared->mutex);
                shared->firebaseApp = app;
            }
            Analytics::LogEvent("INIT_FIREBASE");
            Log::Info("firebaseApp" + app.ToString());
        }
        Log::Info("FirebaseAnalytics id= " + std::to_string(task.Id()));
    });
}

std::optional<AnalyticsApp> FirebaseAnalytics::FirebaseApp() const
{
    // Returns a copy taken under the same mutex the continuation writes with. It is empty until
    // the dependency check has succeeded, so callers must test it.
    std::lock_guard lock(_shared->mutex);
    return _shared->firebaseApp;
}

} // namespace Ads
