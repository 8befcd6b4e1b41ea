// The class-wide preference facade over the backend in use.
#include "platform/prefs/PrefsStore.h"

#include "platform/prefs/MemoryPrefs.h"

namespace quill {

namespace {

// Routes the static preference calls to one shared backend, held in a function-local static that
// starts as an in-memory store on first use. The typed getters go through Typed and copy the value
// out before returning; setters and deletes pass the backend's own result back. Use swaps the
// backend for all later calls.
std::unique_ptr<PrefsBackend>& Current()
{
    static std::unique_ptr<PrefsBackend> backend = std::make_unique<MemoryPrefs>();
    return backend;
}

// Null means either an absent key or a value of another type, which is why the getters need only
// one test for their default.
template <typename T> const T* Typed(std::string_view key)
{
    const PrefsValue* value = Current()->Find(key);
    return value ? std::get_if<T>(value) : nullptr;
}

} // namespace

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue)
{
    const std::int32_t* value = Typed<std::int32_t>(key);
    return value ? *value : defaultValue;
}

bool PrefsStore::SetInt(std::string_view key, std::int32_t value) { return Current()->Set(key, value); }

float PrefsStore::GetFloat(std::string_view key, float defaultValue)
{
    const float* value = Typed<float>(key);
    return value ? *value : defaultValue;
}

bool PrefsStore::SetFloat(std::string_view key, float value) { return Current()->Set(key, value); }

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue)
{
    const std::string* value = Typed<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

bool PrefsStore::SetString(std::string_view key, std::string_view value)
{
    // The variant has no string_view alternative and the conversion is explicit, so the
    // std::string is built here.
    return Current()->Set(key, std::string(value));
}

bool PrefsStore::HasKey(std::string_view key) { return Current()->Find(key) != nullptr; }

bool PrefsStore::DeleteKey(std::string_view key) { return Current()->Delete(key); }

bool PrefsStore::DeleteAll() { return Current()->DeleteAll(); }

void PrefsStore::Use(std::unique_ptr<PrefsBackend> backend)
{
    // The old backend is destroyed and its values are not carried over; references from Backend()
    // and pointers from Find into it end here.
    Current() = backend ? std::move(backend) : std::make_unique<MemoryPrefs>();
}

PrefsBackend& PrefsStore::Backend() { return *Current(); }

} // namespace quill
