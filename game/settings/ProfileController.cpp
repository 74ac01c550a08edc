#include "game/settings/ProfileController.h"

#include <algorithm>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/Encryption.h"
#include "game/settings/Profile.h"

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
    Load();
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
        co_await engine::WaitForSecondsRealtime{1};
    }
    saveInProgress_ = false;
}

void ProfileController::SaveInternal() {
    Profile profile;
    profile.Highscore = Highscore.Value();
    profile.Characters = characters_.Entries();
    Encryption::EncryptTo(ProfilePath, SerializeProfile(profile));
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
    if (!Encryption::DecryptFrom(ProfilePath, text)) return;

    Profile profile;
    try {
        profile = DeserializeProfile(*text);
    } catch (const ProfileFormatError& e) {
        engine::Log::Error("The profile is not valid; a fresh profile is used. {0}", e.what());
        return;
    }
    engine::Log::Info("{0}", *text);
    Highscore.SetValue(profile.Highscore);
    for (CharacterFlag c : profile.Characters) characters_.Add(c);

    std::string names;
    for (CharacterFlag c : characters_) {
        if (!names.empty()) names += ", ";
        names += CharacterFlagName(c);
    }
    engine::Log::Info("{0}", names);
}

}  // namespace game
