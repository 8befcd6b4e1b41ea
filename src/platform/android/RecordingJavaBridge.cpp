// The tests' bridge: effects are kept, not carried out.
#include "platform/android/RecordingJavaBridge.h"

namespace quill {

// Keeps each inserted picture with a made-up content address, and answers preference reads from a
// map the test fills.
std::string RecordingJavaBridge::InsertImage(
    const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description)
{
    // Numbered before the entry is added, so the first picture ends in 1, the second in 2.
    GalleryEntry e { png, title, description,
        "content://media/external/images/media/" + std::to_string(gallery.size() + 1) };
    gallery.push_back(e);
    return e.address;
}

std::string RecordingJavaBridge::SharedPreference(const std::string& key)
{
    // A lookup with find leaves the map as the test set it; indexing would add the absent key.
    auto it = sharedPreferences.find(key);
    return it == sharedPreferences.end() ? std::string() : it->second;
}

} // namespace quill
