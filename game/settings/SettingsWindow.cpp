/*
 * Connects the settings popup's controls to the settings record. A control's event writes an
 * unsaved change, which listeners hear at once; FromConfig goes the other way and sets the
 * controls silently. Opening the window takes a snapshot of the visible values, Apply saves the
 * record through the controller, and Cancel drops the changes and rebuilds the snapshot's state.
 */
#include "game/settings/SettingsWindow.h"

#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/scenes/NativeAdvertising.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/SettingsController.h"

namespace game {
namespace {
// Looked up on each use instead of being kept, since the controller's Load can replace the record;
// null when there is no controller.
SettingsValues* Values() {
    auto* sc = SettingsController::Instance();
    return sc ? &sc->Record() : nullptr;
}

// Writes one setting's value as an unsaved change.
template <class T>
void Write(SettingsValue<T>& (SettingsValues::*setting)(), T value) {
    // The setting is passed as a pointer to its accessor, so one template serves both floats and
    // bools. Without a record the write is silently skipped.
    if (auto* s = Values()) (s->*setting)().SetValue(value);
}

void HideSettings() {
    if (auto* pc = PopupController::Instance()) pc->Hide({PopupType::Settings});
}

void ShowSlider(engine::Slider* slider, float value) {
    // A notifying call would raise the control's event, which would write the shown value back as
    // an unsaved change.
    if (slider) slider->SetValueWithoutNotify(value);
}

void ShowToggle(engine::Toggle* toggle, bool value) {
    if (toggle) toggle->SetIsOnWithoutNotify(value);
}
}  // namespace

void SettingsWindow::SetMasterVolume(float value) { Write(&SettingsValues::MasterVolume, value); }
void SettingsWindow::SetMusicVolume(float value) { Write(&SettingsValues::MusicVolume, value); }
void SettingsWindow::SetSoundVolume(float value) { Write(&SettingsValues::SoundVolume, value); }
void SettingsWindow::ToggleTutorial(bool isActive) { Write(&SettingsValues::TutorialEnabled, isActive); }
void SettingsWindow::ToggleSocket(bool isActive) { Write(&SettingsValues::SocketEnabled, isActive); }
void SettingsWindow::ToggleHighlight(bool isActive) { Write(&SettingsValues::HighlightEnabled, isActive); }
void SettingsWindow::ToggleDropline(bool isActive) { Write(&SettingsValues::DroplineEnabled, isActive); }
void SettingsWindow::ToggleHorizontalDropVelocity(bool isActive) {
    Write(&SettingsValues::HorizontalDropVelocityEnabled, isActive);
}

void SettingsWindow::ToggleMouseControl(bool isActive) {
    Write(&SettingsValues::MouseControlEnabled, isActive);
    // Runs after the write because it reads the new value back from the setting.
    UpdateMouseChoice();
}

void SettingsWindow::ToggleMouseDrag(bool isActive) {
    Write(&SettingsValues::MouseControlIsDrag, isActive);
    // Drag and follow are two views of one bool: turning drag on stores true and shows follow as
    // off. The partner is set silently, or its own event would write the setting a second time.
    ShowToggle(MouseFollowEnabled.Get(), !isActive);
}

void SettingsWindow::ToggleMouseFollow(bool isActive) {
    // Stores the opposite of the toggle: follow on means MouseControlIsDrag is false.
    Write(&SettingsValues::MouseControlIsDrag, !isActive);
    ShowToggle(MouseDragEnabled.Get(), !isActive);
}

void SettingsWindow::UpdateMouseChoice() {
    auto* s = Values();
    // Without a record mouse control counts as off, so both choices are disabled.
    bool on = s && s->MouseControlEnabled().Value();
    if (auto* t = MouseDragEnabled.Get()) t->SetInteractable(on);
    if (auto* t = MouseFollowEnabled.Get()) t->SetInteractable(on);
}

void SettingsWindow::FromConfig() {
    auto* s = Values();
    if (!s) return;  // a scene without a settings controller has nothing to show
    ShowSlider(MasterVolume.Get(), s->MasterVolume().Value());
    ShowSlider(MusicVolume.Get(), s->MusicVolume().Value());
    ShowSlider(SoundVolume.Get(), s->SoundVolume().Value());
    ShowToggle(TutorialEnabled.Get(), s->TutorialEnabled().Value());
    ShowToggle(SocketEnabled.Get(), s->SocketEnabled().Value());
    ShowToggle(HighlightEnabled.Get(), s->HighlightEnabled().Value());
    ShowToggle(DroplineEnabled.Get(), s->DroplineEnabled().Value());
    ShowToggle(HorizontalDropVelocityEnabled.Get(), s->HorizontalDropVelocityEnabled().Value());
    UpdateMouseChoice();
    ShowToggle(MouseControlEnabled.Get(), s->MouseControlEnabled().Value());
    ShowToggle(MouseDragEnabled.Get(), s->MouseControlIsDrag().Value());
    ShowToggle(MouseFollowEnabled.Get(), !s->MouseControlIsDrag().Value());
}

void SettingsWindow::Apply() {
    HideSettings();
    if (auto* sc = SettingsController::Instance()) sc->Save();
    NativeAdvertising::Request(true);
}

void SettingsWindow::Cancel() {
    HideSettings();
    // The order matters: Drop returns to the saved values, RestoreOpened puts back what was
    // unsaved at opening, and FromConfig then copies the result to the controls. For example, a
    // volume saved and opened at 0.5 and dragged to 0.8 is back at 0.5 after Drop alone, while
    // mouse control saved as false but opened as true falls to false and is set to true again.
    if (auto* s = Values()) s->Drop();
    RestoreOpened();
    FromConfig();
    NativeAdvertising::Request(true);
}

bool SettingsWindow::SetActive(bool isActive) {
    bool changed = PopupWindow::SetActive(isActive);
    // The snapshot is taken only when the base class reports a change; activating a window that is
    // already open would otherwise replace it with half-made edits.
    if (isActive && changed) RememberOpened();
    return changed;
}

void SettingsWindow::RememberOpened() {
    auto* s = Values();
    if (!s) return;
    // Filled by position, so this order must match the fields of OpenedValues; two swapped bools
    // would still compile.
    opened_ = {s->MasterVolume().Value(),       s->MusicVolume().Value(),
               s->SoundVolume().Value(),        s->TutorialEnabled().Value(),
               s->SocketEnabled().Value(),      s->HighlightEnabled().Value(),
               s->DroplineEnabled().Value(),    s->MouseControlEnabled().Value(),
               s->MouseControlIsDrag().Value(), s->HorizontalDropVelocityEnabled().Value()};
}

void SettingsWindow::RestoreOpened() {
    auto* s = Values();
    if (!s) return;
    // Only what differs from the saved value becomes an unsaved change again, so a setting
    // that was saved when the window opened is left without one.
    auto restore = [](auto& setting, auto value) {
        // Exact comparison works for the floats too, as the snapshot holds unaltered copies.
        // Skipping equal values matters because SetValue records a change even for the value
        // already shown.
        if (setting.Value() != value) setting.SetValue(value);
    };
    restore(s->MasterVolume(), opened_.MasterVolume);
    restore(s->MusicVolume(), opened_.MusicVolume);
    restore(s->SoundVolume(), opened_.SoundVolume);
    restore(s->TutorialEnabled(), opened_.TutorialEnabled);
    restore(s->SocketEnabled(), opened_.SocketEnabled);
    restore(s->HighlightEnabled(), opened_.HighlightEnabled);
    restore(s->DroplineEnabled(), opened_.DroplineEnabled);
    restore(s->MouseControlEnabled(), opened_.MouseControlEnabled);
    restore(s->MouseControlIsDrag(), opened_.MouseControlIsDrag);
    restore(s->HorizontalDropVelocityEnabled(), opened_.HorizontalDropVelocityEnabled);
}

void SettingsWindow::Start() {
    PopupWindow::Start();
    // Comes before the snapshot and FromConfig so that both see mouse control on. It stays an
    // unsaved change, so the file keeps the old value until this setting is saved.
    if (auto* s = Values()) s->MouseControlEnabled().SetValue(true);
    // A window cancelled before it was ever opened goes back to how it started.
    RememberOpened();
    FromConfig();
    if (auto* sc = SceneController::Instance()) {
        sc->OnSceneChange.Add(this, &SettingsWindow::OnSceneChange);
        // Set only once the handler was really added, so OnDestroy does not try to remove one that
        // never was.
        subscribed_ = true;
    }
}

void SettingsWindow::OnDestroy() {
    // A window that is gone must hear no more scene changes.
    if (subscribed_)
        if (auto* sc = SceneController::Instance()) sc->OnSceneChange.Remove(this, &SettingsWindow::OnSceneChange);
    subscribed_ = false;
    PopupWindow::OnDestroy();
}

void SettingsWindow::OnSceneChange(const std::string&, const std::string& to) {
    // Runs on scene changes only; until the first one the toggle keeps the state it was created
    // with.
    if (auto* t = SocketEnabled.Get()) t->SetInteractable(to == "Menu");
}

}  // namespace game
