// Scene and template files (JSON; the format is described in docs/scene-format.md): reading them
// into detached object trees, copying trees (Instantiate), and the readable debug dump.
#pragma once

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class SceneFile {
public:
    // Builds the file's objects without running any hook. On any error nothing is returned
    // and the result names file, line, column, object and field.
    // shown: the objects are a scene's, drawn once loaded (not a template's), so the pictures of
    // its active objects go to the decoders as they are read.
    static LoadResult Load(Engine& engine, const std::filesystem::path& file,
        std::vector<std::unique_ptr<SceneObject>>& roots, bool shown = true);
    static LoadResult LoadText(Engine& engine, std::string_view text, const std::string& fileName,
        std::vector<std::unique_ptr<SceneObject>>& roots, bool shown = true);
    static LoadResult ReadBuildOrder(const std::filesystem::path& file, std::vector<std::string>& names);

    // A data asset: one JSON object holding the fields of a registered record, read with the
    // rules and the error form of scene files ("file:line:column: Type.field: what is wrong").
    // Pictures in it are loaded; references to scene objects are not allowed.
    template <class R> static LoadResult LoadAsset(const std::filesystem::path& file, R& out)
    {
        return LoadAssetFields(file, RecordFields<R>::List(), &out, RecordFields<R>::Name());
    }
    static LoadResult LoadAssetFields(
        const std::filesystem::path& file, const std::vector<FieldInfo>& fields, void* owner, std::string_view type);

    static std::unique_ptr<SceneObject> CloneTree(Engine& engine, const SceneObject& original);

    // Every object and every registered field, in the file format.
    static std::string Dump(const std::vector<SceneObject*>& roots);
};

} // namespace quill
