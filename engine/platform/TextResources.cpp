#include "engine/platform/TextResources.h"

#include <fstream>
#include <iterator>

#include <SDL.h>

#include "engine/platform/Localization.h"

namespace engine {
namespace {

std::filesystem::path& Override() {
    static std::filesystem::path p;
    return p;
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

}  // namespace

std::filesystem::path TextResources::Root() {
    if (!Override().empty()) return Override();
    static const std::filesystem::path found = [] {
        // Beside the program (a build folder), then where an installation keeps its data
        // (<prefix>/bin/orbmerge reads <prefix>/share/orbmerge/resources, wherever the prefix is),
        // then the source tree the program was built from.
        std::vector<std::filesystem::path> candidates;
        if (char* base = SDL_GetBasePath()) {
            std::filesystem::path program(base);
            SDL_free(base);
            candidates.push_back(program / "resources");
            candidates.push_back(program / ".." / "share" / "orbmerge" / "resources");
        }
        std::error_code ec;
        for (const auto& folder : candidates)
            if (std::filesystem::is_directory(folder, ec)) return folder.lexically_normal();
        return std::filesystem::path(ORB_RESOURCE_DIR);
    }();
    return found;
}

void TextResources::SetRoot(const std::filesystem::path& folder) { Override() = folder; }

std::optional<std::string> TextResources::Load(const std::string& path) {
    // Paths come from the game's own tables; still, nothing outside the folder is read.
    std::filesystem::path relative = std::filesystem::u8path(path + ".txt").lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return std::nullopt;
    std::filesystem::path root = Root();
    if (auto locale = Localization::SelectedLocale())
        if (auto text = ReadText(root / std::filesystem::u8path(locale->code) / relative)) return text;
    return ReadText(root / relative);
}

}  // namespace engine
