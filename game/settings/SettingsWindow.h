#pragma once
// The settings popup: three volume sliders and eight toggles. Every control writes its setting
// at once as an unsaved change (the volumes are heard immediately); Apply saves them all to the
// settings file, Cancel puts every setting and control back as they were when the window was
// opened (the saved values, but for the pointer control its start turned on, which a Cancel
// must not switch off again).
//
// Mouse control has one on/off toggle and a choice of two, drag or follow, that always show
// opposite states and are greyed out while mouse control is off. The socket toggle can be
// changed only on the title screen: the WebSocket server reads its setting when the play scene
// is created.
#include <string>

#include "engine/core/Object.h"
#include "game/scenes/PopupWindow.h"
#include "game/settings/ISettingsWindow.h"

namespace engine {
class Slider;
class Toggle;
}  // namespace engine

namespace game {

class SettingsWindow : public PopupWindow, public ISettingsWindow {
public:
    engine::Ref<engine::Slider> MasterVolume;
    engine::Ref<engine::Slider> MusicVolume;
    engine::Ref<engine::Slider> SoundVolume;
    engine::Ref<engine::Toggle> TutorialEnabled;
    engine::Ref<engine::Toggle> SocketEnabled;
    engine::Ref<engine::Toggle> HighlightEnabled;
    engine::Ref<engine::Toggle> DroplineEnabled;
    engine::Ref<engine::Toggle> MouseControlEnabled;
    engine::Ref<engine::Toggle> MouseDragEnabled;    // on = drag
    engine::Ref<engine::Toggle> MouseFollowEnabled;  // on = follow
    engine::Ref<engine::Toggle> HorizontalDropVelocityEnabled;

    SettingsWindow() : PopupWindow(PopupType::Settings) {}

    // Bound to the controls' value-changed events.
    void SetMasterVolume(float value);
    void SetMusicVolume(float value);
    void SetSoundVolume(float value);
    void ToggleTutorial(bool isActive);
    void ToggleSocket(bool isActive);
    void ToggleHighlight(bool isActive);
    void ToggleDropline(bool isActive);
    void ToggleMouseControl(bool isActive);
    void ToggleMouseDrag(bool isActive);
    void ToggleMouseFollow(bool isActive);
    void ToggleHorizontalDropVelocity(bool isActive);
    // Bound to the window's buttons.
    void Apply();
    void Cancel();

    // Sets every control from the settings' current values, raising no control's event.
    void FromConfig();

    // Turns mouse control on (an unsaved change), shows the settings and starts following
    // scene changes.
    void Start() override;
    void OnDestroy() override;

    // Opening remembers the values that Cancel goes back to.
    bool SetActive(bool isActive) override;

    // The settings controller's direct show and hide.
    void Show() override { PopupWindow::Show(); }
    void Hide() override { PopupWindow::Hide(); }

private:
    void OnSceneChange(const std::string& from, const std::string& to);
    // Drag and follow are usable exactly while mouse control is on.
    void UpdateMouseChoice();

    // Every setting's value, unsaved changes included.
    struct OpenedValues {
        float MasterVolume = 0, MusicVolume = 0, SoundVolume = 0;
        bool TutorialEnabled = false, SocketEnabled = false, HighlightEnabled = false, DroplineEnabled = false,
             MouseControlEnabled = false, MouseControlIsDrag = false, HorizontalDropVelocityEnabled = false;
    };
    void RememberOpened();
    void RestoreOpened();

    bool subscribed_ = false;
    OpenedValues opened_;
};

}  // namespace game
