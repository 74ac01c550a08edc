/*
 * Loads the settings record from its file at creation, saves it on request and forwards showing
 * and hiding to the settings window. Both save paths first persist changes in the record, then
 * write the whole record as text. Load failures are logged and leave the current record in use.
 */
#include "game/settings/SettingsController.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/AtomicFile.h"
#include "game/settings/JsonText.h"
#include "game/settings/SettingsValuesConverter.h"

namespace game {

void SettingsController::Awake() {
    SingletonPersistent<SettingsController>::Awake();
    // A duplicate stops here, before it sets Config or touches the file.
    if (IsDuplicate()) return;
    Config = engine::Platform::PersistentDataPath() / FileName;
    for (const auto& leftover : RemoveLeftoverTemporaryFiles(Config))
        engine::Log::Info("Removed {0}, left over from an interrupted save.", leftover.string());
    Load();
}

ISettingsWindow* SettingsController::Window() const {
    for (engine::Transform* child : transform().children())
        for (auto* component : child->gameObject().GetComponentsInChildren<engine::Component>())
            if (auto* window = dynamic_cast<ISettingsWindow*>(component)) return window;
    return nullptr;
}

void SettingsController::Load() {
    std::error_code ec;
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // checked counts as a missing file.
    if (!std::filesystem::exists(Config, ec)) return;

    std::string error;
    auto text = ReadWholeFile(Config, MaximumFileSize, error);
    if (!text) {
        engine::Log::Error("The settings file could not be read. {0}", error);
        return;
    }
    if (IsBlankJsonText(*text)) {
        engine::Log::Warning("The settings file {0} is empty; the default settings are used.", Config.string());
        return;
    }
    try {
        // The assignment happens only after FromText returns, so a throw keeps the old record. On
        // success, references taken earlier from Settings() or Record() no longer refer to the
        // current record.
        _Settings = SettingsValuesConverter::FromText(*text);
    } catch (const SettingsReadError& e) {
        engine::Log::Error("The settings file could not be read. {0}", e.what());
        return;
    }
    engine::Log::Info("{0}", *text);
}

void SettingsController::Save() {
    _Settings->Persist();
    std::string error;
    // A failed write does not undo Persist; the next save writes the whole record again.
    if (!WriteFileAtomically(Config, SettingsValuesConverter::ToText(*_Settings), error))
        engine::Log::Error("The settings file could not be written. {0}", error);
}

void SettingsController::SaveSetting(ISettingsValue<>& setting) {
    setting.Persist();
    std::string error;
    if (!WriteFileAtomically(Config, SettingsValuesConverter::ToText(*_Settings), error))
        engine::Log::Error("The settings file could not be written. {0}", error);
}

void SettingsController::Cancel() { _Settings->Drop(); }

void SettingsController::Show() {
    if (auto* window = Window()) window->Show();
}

void SettingsController::Hide() {
    if (auto* window = Window()) window->Hide();
}

}  // namespace game
