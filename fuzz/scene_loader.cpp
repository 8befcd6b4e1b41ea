// Fuzz target for the scene and template file loader: any bytes must give either a loaded tree
// or one error naming file, line and column, never a crash. Loaded trees are also dumped and
// copied, which walks every field and reference the loader resolved.
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneFile.h"

#include <cstdint>
#include <string_view>

namespace {

// Registers one component whose fields range over plain values, an enum, a nested record, lists
// and handles, so that input bytes can reach the loader's handling of each kind. Registration
// happens once, during static initialization, and is shared by all runs. Each run then loads the
// bytes into an engine of its own; a loaded tree goes on to the dump and the copies, while a
// refused one has only its error text checked.
struct Entry {
    std::string name;
    float seconds = 0;
    std::vector<int> values;
    quill::Handle<quill::SceneObject> target;
};

enum class Kind { A, B, C };

class Everything : public quill::Component {
public:
    bool flag = false;
    int number = 0;
    float ratio = 0;
    double precise = 0;
    std::string text;
    quill::Vec2 size {};
    quill::Vec3 offset {};
    quill::Color tint {};
    quill::Rect area {};
    Kind kind = Kind::A;
    std::vector<Entry> entryL;
    std::vector<std::string> textL;
    // The three handle fields cover a reference to an object, a reference to a component of this
    // same type, and a list of such references.
    quill::Handle<quill::SceneObject> target;
    quill::Handle<Everything> peer;
    std::vector<quill::Handle<Everything>> peerL;
};

// Initializing this constant is what runs the registrations, before the first input arrives. Kind
// and Entry go in ahead of Everything, whose fields use both.
const bool registered = [] {
    quill::RegisterEnum<Kind>({ { "A", Kind::A }, { "B", Kind::B }, { "C", Kind::C } });
    quill::RegisterRecord<Entry>("Entry", [](auto& t) {
        t.Field("name", &Entry::name);
        t.Field("seconds", &Entry::seconds);
        t.Field("values", &Entry::values);
        t.Field("target", &Entry::target);
    });
    quill::RegisterComponent<Everything>("Everything", [](auto& t) {
        t.Field("flag", &Everything::flag);
        t.Field("number", &Everything::number);
        t.Field("ratio", &Everything::ratio);
        t.Field("precise", &Everything::precise);
        t.Field("text", &Everything::text);
        t.Field("size", &Everything::size);
        t.Field("offset", &Everything::offset);
        t.Field("tint", &Everything::tint);
        t.Field("area", &Everything::area);
        t.Field("kind", &Everything::kind);
        t.Field("entryL", &Everything::entryL);
        t.Field("textL", &Everything::textL);
        t.Field("target", &Everything::target);
        t.Field("peer", &Everything::peer);
        t.Field("peerL", &Everything::peerL);
    });
    quill::Log::SetEchoToStderr(false);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Declared before roots, so it is destroyed after them: the loaded objects go away while their
    // engine still exists.
    quill::Engine engine;
    std::vector<std::unique_ptr<quill::SceneObject>> roots;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    quill::LoadResult r = quill::SceneFile::LoadText(engine, text, "fuzz.json", roots);
    if (r.ok) {
        // Plain pointers for the dump; roots keeps ownership and must outlive them.
        std::vector<quill::SceneObject*> raw;
        for (auto& root : roots)
            raw.push_back(root.get());
        std::string dump = quill::SceneFile::Dump(raw);
        for (auto& root : roots) {
            auto copy = quill::SceneFile::CloneTree(engine, *root);
            (void)copy;
        }
        (void)dump;
    } else if (r.error.rfind("fuzz.json:", 0) != 0) {
        // With a start position of 0, rfind can match only at the very beginning, so
        // "fuzz.json:3:7: ..." passes and the same text after a leading space traps. The line and
        // column are not checked here.
        __builtin_trap(); // every error names the file first
    }
    return 0;
}
