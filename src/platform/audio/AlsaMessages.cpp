// The silent error handler of libasound, set through dlsym.
#include "platform/audio/AlsaMessages.h"

#include <dlfcn.h>

namespace quill {

namespace {
extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) { }

using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetHandler = int (*)(Handler);
} // namespace

bool AlsaMessages::Silence()
{
    static const bool silenced = [] {
        // Kept loaded for the life of the process, so the handler stays set when SDL loads it.
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        return set && set(IgnoreAlsaMessage) == 0;
    }();
    return silenced;
}

} // namespace quill
