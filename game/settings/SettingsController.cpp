/*
 * Loads the settings record from its JSON file when the controller wakes and writes it back whole
 * on each save. Awake fixes the path and then calls Load, which replaces the default record only
 * when the text converts. Save and SaveSetting first turn unsaved changes into saved values and
 * then share Write. A failed read is remembered in unreadable_, which Write must settle before it
 * may replace the file.
 */
#include "game/settings/SettingsController.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/AtomicFile.h"
#include "game/settings/JsonText.h"
#include "game/settings/SaveLedger.h"
#include "game/settings/SettingsValuesConverter.h"

namespace game {

void SettingsController::Awake() {
    SingletonPersistent<SettingsController>::Awake();
    // A duplicate stops here with Config still empty, so it neither touches temporary files nor
    // reads the settings.
    if (IsDuplicate()) return;
    Config = engine::Platform::PersistentDataPath() / FileName;
    for (const auto& leftover : RemoveLeftoverTemporaryFiles(Config))
        engine::Log::Info("Removed {0}, left over from an interrupted save.", leftover.string());
    Load();
}

ISettingsWindow* SettingsController::Window() const {
    // ISettingsWindow is not a component type, so each component is tested by dynamic_cast; the
    // first match wins, and with none Show and Hide do nothing.
    for (engine::Transform* child : transform().children())
        for (auto* component : child->gameObject().GetComponentsInChildren<engine::Component>())
            if (auto* window = dynamic_cast<ISettingsWindow*>(component)) return window;
    return nullptr;
}

void SettingsController::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(Config, ec)) return;

    std::string error;
    auto text = ReadWholeFile(Config, MaximumFileSize, error);
    if (!text) {
        engine::Log::Error("The settings file could not be read. {0}", error);
        // A non-empty reason doubles as the flag that makes Write move the file aside first.
        unreadable_ = error;
        return;
    }
    // An empty file holds nothing worth keeping, so unreadable_ stays empty and the next save
    // simply replaces it.
    if (IsBlankJsonText(*text)) {
        engine::Log::Warning("The settings file {0} is empty; the default settings are used.", Config.string());
        return;
    }
    try {
        // The assignment happens only if the whole text converts: with one bad member, even the
        // valid ones are not taken over and all ten settings keep their defaults.
        settings_ = SettingsValuesConverter::FromText(*text);
    } catch (const SettingsReadError& e) {
        engine::Log::Error("The settings file could not be read. {0}", e.what());
        unreadable_ = e.what();
        return;
    }
    engine::Log::Info("{0}", *text);
}

void SettingsController::Save() {
    // Must come before Write, because the converter writes saved values only. Save handlers
    // therefore run before the file is written.
    settings_->Persist();
    Write();
}

void SettingsController::SaveSetting(ISettingsValue<>& setting) {
    // With MasterVolume saved as 0.5 and changed to 0.8 but unsaved, saving another setting still
    // writes 0.5.
    setting.Persist();
    Write();
}

void SettingsController::Write() {
    std::string error;
    if (!unreadable_.empty()) {
        // What the player wrote by hand in a file the game could not read is kept, not replaced.
        std::error_code ec;
        // Clearing the reason on success makes this happen once per run. If the move fails,
        // symlink_status tells whether the name is still taken, counting even a link whose target
        // is gone.
        if (auto aside = MoveAside(Config, "unreadable", error)) {
            engine::Log::Error("The settings file {0} could not be read ({1}); it was kept as {2}.", Config.string(),
                               unreadable_, aside->string());
            unreadable_.clear();
        } else if (!std::filesystem::exists(std::filesystem::symlink_status(Config, ec))) {
            unreadable_.clear();  // gone meanwhile: nothing to keep
        } else {
            error = "the unreadable file could not be kept aside: " + error;
            engine::Log::Error("The settings file could not be written. {0}", error);
            // The reason stays set, so the next save tries the move again and the player's file is
            // not overwritten.
            SaveLedger::Failed(Config, error);
            return;
        }
    }
    if (WriteFileAtomically(Config, SettingsValuesConverter::ToText(*settings_), error)) {
        SaveLedger::Saved(Config);
        return;
    }
    engine::Log::Error("The settings file could not be written. {0}", error);
    SaveLedger::Failed(Config, error);
}

void SettingsController::Cancel() { settings_->Drop(); }

void SettingsController::Show() {
    if (auto* window = Window()) window->Show();
}

void SettingsController::Hide() {
    if (auto* window = Window()) window->Hide();
}

}  // namespace game
