#pragma once
// Owns the profile for the whole run: the current score, the best score and the unlocked
// characters, stored encrypted in "profile.json" in the persistent data folder.
//
// Saves are coalesced: the first request writes at once, requests made in the following
// second of real time are merged into one write at its end, and the saving routine ends after
// one more quiet second. The second is also one of the machine's clock (Engine::MachineTime),
// so a fast run writes no more often than a normal one. A request still pending when the controller goes away (the end
// of the run) is written then, so a new best score is never lost to the wait.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/records/CharacterFlag.h"
#include "game/scenes/SingletonPersistent.h"
#include "game/settings/Observable.h"

namespace game {

// Unlocked characters: a set that keeps the order in which entries were added.
class CharacterSet {
public:
    CharacterSet() = default;
    CharacterSet(std::initializer_list<CharacterFlag> flags) {
        for (CharacterFlag f : flags) Add(f);
    }
    bool Contains(CharacterFlag flag) const;
    // False when the flag was already there.
    bool Add(CharacterFlag flag);
    size_t Count() const { return flags_.size(); }
    auto begin() const { return flags_.begin(); }
    auto end() const { return flags_.end(); }
    const std::vector<CharacterFlag>& Entries() const { return flags_; }

private:
    std::vector<CharacterFlag> flags_;
};

class ProfileController : public SingletonPersistent<ProfileController> {
public:
    static constexpr const char* FileName = "profile.json";

    // The full path of the profile file; set at creation.
    std::filesystem::path ProfilePath;
    // The score of the running game; the play field writes it.
    Observable<int> Score;
    // The best score; it only grows during a run.
    Observable<int> Highscore;
    // Raised when a character is unlocked for the first time, after it is in the set.
    engine::Event<CharacterFlag> OnCharacterUnlocked;

    const CharacterSet& Characters() const { return characters_; }
    bool ScheduleSave() const { return scheduleSave_; }
    bool SaveInProgress() const { return saveInProgress_; }
    // False for a run that must leave profile.json alone: the profile key variable is
    // malformed, or an unreadable profile could not be moved aside.
    bool SavesEnabled() const { return savesEnabled_; }

    // Loads the profile and starts following the score.
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Adds a character and saves; an already unlocked one changes nothing.
    void Unlock(CharacterFlag character);
    // Requests a save (see the class comment).
    void Save();
    // Reads the file. A missing, undecryptable or invalid file leaves the fresh profile (best
    // score 0, Zandri only) untouched; an undecryptable or invalid one is first renamed to
    // "profile.json.unreadable-<time>", so that no save replaces it. Character names this
    // build does not know are kept and written back.
    void Load();
    engine::Routine SaveCoroutine();
    // Writes the file once (nothing when saves are off).
    void SaveInternal();

private:
    void OnScoreChanged(int score);
    // Writes a pending request now; for when the routine cannot run on.
    void FlushPendingSave();
    // Moves the unreadable profile aside, or turns saving off when it cannot be moved.
    void SetAside(const std::string& reason);

    CharacterSet characters_{CharacterFlag::Zandri};
    std::vector<std::string> unknownCharacters_;
    bool savesEnabled_ = true;
    std::string savesOffReason_;  // why they are off, for the line on standard error
    bool scheduleSave_ = false;
    bool saveInProgress_ = false;
    engine::RoutineHandle saveRoutine_;
};

}  // namespace game
