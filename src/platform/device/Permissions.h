// Runtime permissions ("android.permission.RECORD_AUDIO"): whether one is granted, and asking
// the user for it. A request never answers inside the call: the service behind it (the host's
// dialog, a test's script) answers later through Answer, and the answer reaches Answered() on
// the main thread at the start of a following frame. The service is settable; until one is set
// nothing is granted and requests stay unanswered.
//
//   if (!Permissions::IsGranted(kMic)) Permissions::Request(kMic);
//   Permissions::Answered().Subscribe([](const PermissionAnswer& a) { ... }).AddTo(bag);
#pragma once

#include "platform/reactive/EventStream.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

struct PermissionAnswer {
    std::string permission;
    bool granted = false;
};

// What a platform provides. Main thread only.
class PermissionService {
public:
    virtual ~PermissionService() = default;
    virtual bool IsGranted(const std::string& permission) const = 0;
    // Starts asking the user; the answer goes to Permissions::Answer later, never inside this call.
    virtual void Request(const std::string& permission) = 0;
};

class Permissions {
public:
    static bool IsGranted(std::string_view permission);
    static void Request(std::string_view permission);
    // Service side, any thread: delivered on the main thread, at the next frame's start, to
    // Answered(). The service keeps its own record of what is granted.
    static void Answer(std::string_view permission, bool granted);
    static EventStream<PermissionAnswer>& Answered(); // lives for the whole run

    static void SetService(std::unique_ptr<PermissionService> service); // none: nothing granted, requests unanswered
    static PermissionService& Service();
    static void Reset(); // back to no service
};

// A service for tests and scripted runs: a set of granted permissions; requests are recorded
// and stay pending until answered.
class TestPermissions : public PermissionService {
public:
    void Grant(const std::string& permission); // granted from now on (no answer is sent)
    void Revoke(const std::string& permission);
    bool IsGranted(const std::string& permission) const override;
    void Request(const std::string& permission) override;

    const std::vector<std::string>& Requests() const { return _requests; } // every request, in order
    int PendingCount() const { return static_cast<int>(_pending.size()); }
    // Answers the oldest pending request as the user would: granted (or not) from now on, and
    // the answer sent through Permissions::Answer. False when nothing is pending.
    bool AnswerNext(bool granted);

private:
    std::vector<std::string> _granted;
    std::vector<std::string> _requests;
    std::vector<std::string> _pending;
};

} // namespace quill
