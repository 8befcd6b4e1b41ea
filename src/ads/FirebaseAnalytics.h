// Starts the analytics SDK on its first frame and records "INIT_FIREBASE" once the SDK's
// dependency check says everything it needs is there. Survives scene loads.
#pragma once

#include "foundation/Singleton.h"
#include "platform/analytics/Analytics.h"

#include <memory>
#include <mutex>
#include <optional>

namespace Ads {

class FirebaseAnalytics : public Singleton<FirebaseAnalytics> {
public:
    void Init(); // logs, then starts the check; its continuation runs on the SDK's worker thread

    std::optional<quill::AnalyticsApp> FirebaseApp() const; // none until the check succeeded
    std::shared_ptr<quill::DependencyTask> Task() const { return _task; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override { Init(); }

private:
    // What the worker's continuation writes: kept apart from the component, which may be gone.
    struct Shared {
        mutable std::mutex mutex;
        std::optional<quill::AnalyticsApp> firebaseApp;
    };
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    std::shared_ptr<quill::DependencyTask> _task;
};

} // namespace Ads
