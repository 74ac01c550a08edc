#pragma once
// A popup window: a menu that the popup controller opens and closes by its kind. Showing and
// hiding work through the window's animators (the bool "IsVisible") and its raycasters (a hidden
// window takes no pointer input), never by switching its object off, so every window stays in
// its scene and can be found at any time. Windows start hidden; the scene data gives them a
// hidden look and switched-off raycasters to match.
#include <vector>

#include "game/scenes/Menu.h"
#include "game/scenes/PopupType.h"

namespace game {

class PopupWindow : public Menu {
public:
    static constexpr const char* VisibilityRef = "IsVisible";

    // While any of these kinds is open, this window does not open.
    std::vector<PopupType> IncompatiblePopups;

    PopupType Kind() const { return kind_; }
    bool IsEnabled() const { return isEnabled_; }
    void SetIsEnabled(bool value) { isEnabled_ = value; }
    // Whether this window has the popup controller's focus.
    bool IsFocus() const;

    // False while the scene controller's overlay fades; otherwise whether this window has
    // the focus. Only the focused popup navigates.
    bool IsPrimary() override;
    // Shows or hides the window; false when it already was in that state.
    virtual bool SetActive(bool isActive);
    // Shows or hides the window directly, outside the controller's list and focus, setting the
    // game time scale (0 when shown, 1 when hidden).
    void Show();
    void Hide();

protected:
    explicit PopupWindow(PopupType kind) : kind_(kind) {}

private:
    PopupType kind_;
    bool isEnabled_ = false;
};

// Writes the time scale and logs it, as the windows do before they act.
void SetLoggedTimeScale(float scale);

}  // namespace game
