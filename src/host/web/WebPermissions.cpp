/*
 * Answers permission questions for the page: the microphone goes through the browser's prompt and
 * is answered later, while anything else is refused before Request returns.
 */
#include "host/web/WebPermissions.h"

#include "host/web/WebBrowser.h"

namespace quill {

bool WebPermissions::IsGranted(const std::string& permission) const
{
    return permission == Microphone && WebBrowser::MicrophoneGranted();
}

void WebPermissions::Request(const std::string& permission)
{
    if (permission == Microphone) {
        WebBrowser::AskMicrophone(permission); // answered later, from the prompt
    } else {
        Permissions::Answer(permission, false);
    }
}

} // namespace quill
