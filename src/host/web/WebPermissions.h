// The microphone permission of the web page: asking is the browser's own microphone prompt
// (getUserMedia), and its answer is the app's. Other permissions are not the page's to give.
#pragma once

#include "platform/device/Permissions.h"

namespace quill {

class WebPermissions : public PermissionService {
public:
    static constexpr const char* Microphone = "android.permission.RECORD_AUDIO";
    bool IsGranted(const std::string& permission) const override;
    void Request(const std::string& permission) override;
};

} // namespace quill
