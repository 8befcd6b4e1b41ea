// Permission queries and requests through the installed service; answers reach the main thread.
#include "platform/device/Permissions.h"

#include "platform/dispatch/MainThreadDispatcher.h"

#include <algorithm>

namespace quill {

namespace {
// Nothing granted, requests go nowhere: what a platform without a permission service has.
class NoPermissions : public PermissionService {
public:
    bool IsGranted(const std::string&) const override { return false; }
    void Request(const std::string&) override { }
};

std::unique_ptr<PermissionService>& Current()
{
    // Never null: it starts as a NoPermissions and SetService replaces null with another, so
    // Service can dereference it unchecked.
    static std::unique_ptr<PermissionService> service = std::make_unique<NoPermissions>();
    return service;
}
} // namespace

bool Permissions::IsGranted(std::string_view permission) { return Service().IsGranted(std::string(permission)); }

void Permissions::Request(std::string_view permission) { Service().Request(std::string(permission)); }

void Permissions::Answer(std::string_view permission, bool granted)
{
    // The lambda owns a copy of the name, because the caller's view may be gone when the queue is
    // drained. Posting even from the main thread keeps subscribers from running inside the caller.
    MainThreadDispatcher::Post(
        [answer = PermissionAnswer { std::string(permission), granted }] { Answered().OnNext(answer); });
}

EventStream<PermissionAnswer>& Permissions::Answered()
{
    static EventStream<PermissionAnswer> stream;
    return stream;
}

void Permissions::SetService(std::unique_ptr<PermissionService> service)
{
    // The previous service is destroyed here, so a reference obtained from Service must not be
    // kept across this call.
    Current() = service ? std::move(service) : std::make_unique<NoPermissions>();
}

PermissionService& Permissions::Service() { return *Current(); }

void Permissions::Reset() { SetService(nullptr); }

void TestPermissions::Grant(const std::string& permission)
{
    // Keeps each name in the list at most once.
    if (!IsGranted(permission)) _granted.push_back(permission);
}

void TestPermissions::Revoke(const std::string& permission) { std::erase(_granted, permission); }

bool TestPermissions::IsGranted(const std::string& permission) const
{
    return std::find(_granted.begin(), _granted.end(), permission) != _granted.end();
}

void TestPermissions::Request(const std::string& permission)
{
    _requests.push_back(permission);
    // Asking twice for one permission queues two entries, and each needs its own AnswerNext.
    _pending.push_back(permission);
}

bool TestPermissions::AnswerNext(bool granted)
{
    if (_pending.empty()) return false;
    std::string permission = _pending.front();
    _pending.erase(_pending.begin());
    // The record changes before the answer is posted, so IsGranted already agrees with it when
    // subscribers hear. With A and B pending, AnswerNext(false) revokes A and leaves B waiting.
    if (granted)
        Grant(permission);
    else
        Revoke(permission);
    Permissions::Answer(permission, granted);
    return true;
}

} // namespace quill
