// Finding or building the one instance of a single-instance component, and its switch announcements.
#include "foundation/Singleton.h"

#include <cstdlib>

namespace quill::detail {

std::string DemangledName(const std::type_info& type)
{
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : type.name();
    std::free(raw);
    // Namespaces are written with dots, as the app names its holders ("Ads.BannerZoneUpdater").
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "::") == 0) {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace quill::detail
