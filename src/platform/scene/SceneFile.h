// Scene and template files (JSON; the format is described in docs/scene-format.md): reading them
// into detached object trees, copying trees (Instantiate), and the readable debug dump.
#pragma once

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
    static LoadResult Load(
        Engine& engine, const std::filesystem::path& file, std::vector<std::unique_ptr<SceneObject>>& roots);
    static LoadResult LoadText(Engine& engine, std::string_view text, const std::string& fileName,
        std::vector<std::unique_ptr<SceneObject>>& roots);
    static LoadResult ReadBuildOrder(const std::filesystem::path& file, std::vector<std::string>& names);

    static std::unique_ptr<SceneObject> CloneTree(Engine& engine, const SceneObject& original);

    // Every object and every registered field, in the file format.
    static std::string Dump(const std::vector<SceneObject*>& roots);
};

} // namespace quill
