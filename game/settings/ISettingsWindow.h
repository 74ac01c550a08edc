#pragma once
// What the settings controller needs of the settings window: showing and hiding it directly
// (bypassing the popup controller's list), for controls that content wires to the controller.
// The settings window implements this beside its popup window base.
namespace game {

class ISettingsWindow {
public:
    virtual ~ISettingsWindow() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

}  // namespace game
