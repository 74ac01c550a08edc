#pragma once
// What the run could not save. The player's files (the profile, the settings, the
// preferences, the chosen language) report each write here. The first failure of a run is
// one line on standard error, whatever the log's switch says (the advertising controller turns
// the log off, and a best score must never be lost without a word); and the program's exit
// code tells whether a file's latest save failed, so that a later good save of the same file
// makes the failure good.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class SaveLedger {
public:
    // A save of `path` was written.
    static void Saved(const std::filesystem::path& path);
    // A save of `path` failed for `reason` (one line).
    static void Failed(const std::filesystem::path& path, std::string_view reason);
    // The files whose latest save failed, in the order of their first failure.
    static std::vector<std::filesystem::path> Lost();

    // Where the first failure's line goes; standard error unless replaced (tests).
    using Reporter = std::function<void(std::string_view line)>;
    static void SetReporter(Reporter reporter);
    // Forgets every outcome, and the first line with them (tests).
    static void Reset();
};

}  // namespace game
