#pragma once
// Text resources of the application, looked up by path without extension
// ("隐私政策清单文本/权限清单" reads resources/隐私政策清单文本/权限清单.txt). A locale may have its
// own copy under a folder named by its code (resources/en/...), which is read first while that
// locale is selected.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class TextResources {
public:
    // The resources folder: the one set here, else "resources" beside the program, else an
    // installation's share/orbmerge/resources beside its bin folder, else the source tree's.
    static std::filesystem::path Root();
    static void SetRoot(const std::filesystem::path& folder);

    // The text for the selected locale, else the shared one; none when neither exists or the
    // path leaves the resources folder.
    static std::optional<std::string> Load(const std::string& path);
};

}  // namespace engine
