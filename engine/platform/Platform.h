#pragma once
// What the game asks of the platform: where its files live, how to quit, opening a web page,
// and which build this is.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class Platform {
public:
    // The application's persistent data folder: SDL's preference path for this game, or the
    // folder given with --data-dir. Created on first use.
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(const std::filesystem::path& folder);
    // Moves on with every SetPersistentDataPath: what was read from the folder is still good
    // while this stays the same (asking for the path itself makes sure the folder exists).
    static uint64_t PersistentDataPathVersion();

    // Ends the run after the current frame.
    static void Quit();
    // Opens a web address in the user's browser; false when the platform cannot.
    static bool OpenURL(const std::string& url);

    static std::string Version();  // e.g. "0.1.0"
    static std::string BuildId();  // the commit the binary was built from, or "local"
};

}  // namespace engine
