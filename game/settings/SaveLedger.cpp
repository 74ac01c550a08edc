/*
 * Remembers which files could not be saved and reports the first failure. Saved and Failed remove
 * and add paths in one shared state, guarded by its mutex, and Lost returns a copy of the list.
 */
#include "game/settings/SaveLedger.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/core/Immortal.h"

namespace game {
namespace {

struct State {
    std::mutex mutex;
    std::vector<std::filesystem::path> lost;
    bool reported = false;
    SaveLedger::Reporter reporter;
};

// Saves happen in tear-downs, however late (Immortal.h).
State& Current() {
    static engine::Immortal<State> state;
    return state.get();
}

}  // namespace

void SaveLedger::Saved(const std::filesystem::path& path) {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    // A later success takes the path off the list, but `reported` stays set.
    s.lost.erase(std::remove(s.lost.begin(), s.lost.end(), path), s.lost.end());
}

void SaveLedger::Failed(const std::filesystem::path& path, std::string_view reason) {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    if (std::find(s.lost.begin(), s.lost.end(), path) == s.lost.end()) s.lost.push_back(path);
    // One line is reported until Reset; further failures only enter the list.
    if (s.reported) return;
    s.reported = true;
    std::filesystem::path folder = path.parent_path();
    const std::string line = "orbmerge: cannot save " + path.filename().string() + " in " +
                             (folder.empty() ? std::string(".") : folder.string()) + ": " + std::string(reason);
    // The reporter runs with the mutex held, so it must not call back into SaveLedger.
    if (s.reporter)
        s.reporter(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

std::vector<std::filesystem::path> SaveLedger::Lost() {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    return s.lost;
}

void SaveLedger::SetReporter(Reporter reporter) {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    s.reporter = std::move(reporter);
}

// Allows the next failure to be reported again; the reporter stays in place.
void SaveLedger::Reset() {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    s.lost.clear();
    s.reported = false;
}

}  // namespace game
