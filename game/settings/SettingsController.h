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
#include <string>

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

    ISettingsValues& Settings() { return *settings_; }
    // The same record with its whole-record operations (Persist, Drop, Values).
    SettingsValues& Record() { return *settings_; }

    // The settings window among the controller's active child objects, looked up on each use.
    ISettingsWindow* Window() const;

    void Awake() override;

    // Reads the file, if there is one, into a new record that replaces the current one. A bad
    // file is logged and changes nothing. Runs once, at creation. A file that could not be read
    // stays where it is (the player may mend it by hand) until the first save, which first
    // renames it to "config.json.unreadable-<time>" instead of replacing it.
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
    // Writes the record to the file, after keeping an unreadable file aside.
    void Write();

    // Why the file found at start could not be read; empty when it could (or there was none).
    std::string unreadable_;
    // The design's `_Settings`.
    std::unique_ptr<SettingsValues> settings_ = std::make_unique<SettingsValues>();
};

}  // namespace game
