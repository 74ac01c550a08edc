/*
 * Answers the game's platform requests through SDL, the file system and the current engine.
 */
#include "engine/platform/Platform.h"

#include <system_error>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
std::filesystem::path& Override() {
    static std::filesystem::path p;
    return p;
}
// Counts calls, not differences: setting the same folder again also raises it.
uint64_t overrideVersion = 0;
}  // namespace

std::filesystem::path Platform::PersistentDataPath() {
    std::filesystem::path folder = Override();
    if (folder.empty()) {
        if (char* pref = SDL_GetPrefPath("orbmerge", "orbmerge")) {
            folder = pref;
            // SDL allocates this string and leaves freeing it to the caller; `folder` already has
            // its own copy.
            SDL_free(pref);
        } else {
            folder = std::filesystem::temp_directory_path() / "orbmerge";
        }
    }
    // The error code keeps this call from throwing; the path is returned even if the folder could
    // not be created.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void Platform::SetPersistentDataPath(const std::filesystem::path& folder) {
    Override() = folder;
    ++overrideVersion;
}

uint64_t Platform::PersistentDataPathVersion() { return overrideVersion; }

void Platform::Quit() {
    // Does nothing when there is no current engine.
    if (auto* e = Engine::TryCurrent()) e->Quit();
}

bool Platform::OpenURL(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning("Cannot open {0}: {1}", url, SDL_GetError());
        return false;
    }
    return true;
}

std::string Platform::Version() { return ORB_VERSION; }
std::string Platform::BuildId() { return ORB_BUILD_ID; }

}  // namespace engine
