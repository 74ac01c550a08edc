#pragma once
// Owns the player's settings for the whole run: reads "config.json" from the persistent data
// folder when it is created and writes it on every save.
//
// Start order: every other component may read a setting or add a handler from its own
// creation step on. The controller therefore loads in its creation step (Awake), and content
// must make the object that holds it the first object of every scene, so that it wakes before
// any other component of the scene. Handlers added before the load would sit on the record
// that the load replaces and never fire.
#include <filesystem>
#include <memory>

#include "game/scenes/SingletonPersistent.h"
#include "game/settings/ISettingsWindow.h"
#include "game/settings/SettingsValues.h"

namespace game {

class SettingsController : public SingletonPersistent<SettingsController> {
public:
    static constexpr const char* FileName = "config.json";
    // A settings file is a few hundred bytes; a far larger one is not ours.
    static constexpr size_t MaximumFileSize = 1 << 20;

    // The full path of the settings file; set at creation.
    std::filesystem::path Config;

    ISettingsValues& Settings() { return *_Settings; }
    // The same record with its whole-record operations (Persist, Drop, Values).
    SettingsValues& Record() { return *_Settings; }

    // The settings window among the controller's active child objects, looked up on each use.
    ISettingsWindow* Window() const;

    void Awake() override;

    // Reads the file, if there is one, into a new record that replaces the current one. A bad
    // file is logged and changes nothing. Runs once, at creation.
    void Load();
    // Saves every unsaved change and writes the file whole.
    void Save();
    // Saves this one setting's change and writes the file whole, leaving the other settings'
    // unsaved changes as they are (a choice made outside the settings window).
    void SaveSetting(ISettingsValue<>& setting);
    // Throws every unsaved change away.
    void Cancel();
    void Show();
    void Hide();

private:
    std::unique_ptr<SettingsValues> _Settings = std::make_unique<SettingsValues>();
};

}  // namespace game
