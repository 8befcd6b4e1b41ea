// The app's persistent key-value store: 32-bit integers, 32-bit floats and texts under text
// keys, with a default for absent keys. Class-wide, main thread only. In memory until the host
// picks the SQLite file with Use(std::make_unique<SqlitePrefs>()) (host/desktop/SqlitePrefs).
//
// A key holds one value of one type. A Get of another type than the stored one returns the
// default, exactly as if the key were absent (HasKey still says true); a Set of another type
// replaces the value and its type. A Set or Delete that returns false changed nothing (one
// error line says why), so nothing reads as stored that is not.
#pragma once

#include "platform/prefs/PrefsBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quill {

class PrefsStore {
public:
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static bool SetInt(std::string_view key, std::int32_t value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool SetFloat(std::string_view key, float value); // NaN and infinities are refused
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();

    static void Use(std::unique_ptr<PrefsBackend> backend); // null: a new, empty in-memory store
    static PrefsBackend& Backend();
};

} // namespace quill
