#include "game/settings/ProfileController.h"

#include <algorithm>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/AtomicFile.h"
#include "game/settings/Encryption.h"
#include "game/settings/Profile.h"
#include "game/settings/SaveLedger.h"

namespace game {

bool CharacterSet::Contains(CharacterFlag flag) const {
    return std::find(flags_.begin(), flags_.end(), flag) != flags_.end();
}

bool CharacterSet::Add(CharacterFlag flag) {
    if (Contains(flag)) return false;
    flags_.push_back(flag);
    return true;
}

void ProfileController::Awake() {
    SingletonPersistent<ProfileController>::Awake();
    if (IsDuplicate()) return;
    ProfilePath = engine::Platform::PersistentDataPath() / FileName;
    for (const auto& leftover : RemoveLeftoverTemporaryFiles(ProfilePath))
        engine::Log::Info("Removed {0}, left over from an interrupted save.", leftover.string());
    if (!Encryption::Key()) {
        // Falling back to the built-in key would write a profile the user's key cannot read.
        savesEnabled_ = false;
        savesOffReason_ = std::string(Encryption::KeyVariable) + " is malformed";
        engine::Log::Error("{0} is set but is not 32 hexadecimal digits; {1} is neither read nor written in this run.",
                           Encryption::KeyVariable, FileName);
    } else {
        Load();
    }
    Score.OnChanged.Add(this, &ProfileController::OnScoreChanged);
}

void ProfileController::OnDisable() {
    // Deactivating the object stops its routines; a waiting request would be lost.
    if (!gameObject().activeInHierarchy()) FlushPendingSave();
}

void ProfileController::OnDestroy() {
    FlushPendingSave();
    if (!IsDuplicate()) Score.OnChanged.Remove(this, &ProfileController::OnScoreChanged);
    SingletonPersistent<ProfileController>::OnDestroy();
}

void ProfileController::OnScoreChanged(int) {
    if (Score.Value() < Highscore.Value()) return;
    Highscore.SetValue(Score.Value());
    Save();
}

void ProfileController::Unlock(CharacterFlag character) {
    if (characters_.Contains(character)) return;
    engine::Log::Info("Unlocked {0}", CharacterFlagName(character));
    characters_.Add(character);
    Save();
    OnCharacterUnlocked.Invoke(character);
}

void ProfileController::Save() {
    scheduleSave_ = true;
    // The flag alone is not enough: a routine stopped from outside (its object deactivated)
    // never clears it.
    if (saveInProgress_ && IsRunning(saveRoutine_)) return;
    saveInProgress_ = true;
    saveRoutine_ = StartCoroutine(SaveCoroutine());
}

engine::Routine ProfileController::SaveCoroutine() {
    while (scheduleSave_) {
        scheduleSave_ = false;
        SaveInternal();
        const double due = engine::Engine::Current().MachineTime() + 1;
        co_await engine::WaitForSecondsRealtime{1};
        // And a second of the machine's clock: a fast run's clock races ahead, and a bot game
        // there would write and flush the file dozens of times a second.
        while (engine::Engine::Current().MachineTime() < due) co_await engine::NextFrame{};
    }
    saveInProgress_ = false;
}

void ProfileController::SaveInternal() {
    if (!savesEnabled_) {
        // Nothing written, as the start's line said; the run still lost what it had to keep.
        SaveLedger::Failed(ProfilePath, "saving it is off in this run (" + savesOffReason_ + ")");
        return;
    }
    Profile profile;
    profile.Highscore = Highscore.Value();
    profile.Characters = characters_.Entries();
    profile.UnknownCharacters = unknownCharacters_;
    std::string reason;
    if (Encryption::EncryptTo(ProfilePath, SerializeProfile(profile), &reason))
        SaveLedger::Saved(ProfilePath);
    else
        SaveLedger::Failed(ProfilePath, reason);
}

void ProfileController::FlushPendingSave() {
    if (!scheduleSave_) return;
    scheduleSave_ = false;
    SaveInternal();
}

void ProfileController::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(ProfilePath, ec)) return;
    std::optional<std::string> text;
    if (!Encryption::DecryptFrom(ProfilePath, text)) {
        SetAside("it does not decrypt");
        return;
    }

    Profile profile;
    try {
        profile = DeserializeProfile(*text);
    } catch (const ProfileFormatError& e) {
        SetAside(std::string("it is not a valid profile: ") + e.what());
        return;
    }
    engine::Log::Info("{0}", *text);
    Highscore.SetValue(profile.Highscore);
    for (CharacterFlag c : profile.Characters) characters_.Add(c);
    for (const std::string& name : profile.UnknownCharacters)
        if (std::find(unknownCharacters_.begin(), unknownCharacters_.end(), name) == unknownCharacters_.end())
            unknownCharacters_.push_back(name);
    if (!unknownCharacters_.empty()) {
        std::string unknown;
        for (const std::string& name : unknownCharacters_) unknown += (unknown.empty() ? "" : ", ") + name;
        engine::Log::Warning("The profile lists characters this build does not know ({0}); they stay in the file.",
                             unknown);
    }

    std::string names;
    for (CharacterFlag c : characters_) {
        if (!names.empty()) names += ", ";
        names += CharacterFlagName(c);
    }
    engine::Log::Info("{0}", names);
}

void ProfileController::SetAside(const std::string& reason) {
    // The best score in an unreadable file may still be recovered (the right key, a repair);
    // the first save of the fresh profile must not replace it.
    std::string error;
    if (auto aside = MoveAside(ProfilePath, "unreadable", error)) {
        engine::Log::Error("The profile {0} could not be read ({1}); it was kept as {2} and a fresh profile is used.",
                           ProfilePath.string(), reason, aside->string());
        return;
    }
    savesEnabled_ = false;
    savesOffReason_ = "the unreadable profile could not be kept aside: " + error;
    engine::Log::Error(
        "The profile {0} could not be read ({1}) nor kept aside ({2}); a fresh profile is used and not saved in this "
        "run.",
        ProfilePath.string(), reason, error);
}

}  // namespace game
