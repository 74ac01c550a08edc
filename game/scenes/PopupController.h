#pragma once
// Opens and closes the popup windows by kind, keeps the list of open ones (the last opened has
// the focus), refuses to open a window while a kind that excludes it is open, and stops game
// time while any popup is open. Every scene change closes all popups.
#include <vector>

#include "engine/core/Object.h"
#include "game/scenes/PopupType.h"
#include "game/scenes/SingletonPersistent.h"

namespace game {

class PopupWindow;

class PopupController : public SingletonPersistent<PopupController> {
public:
    // The open popups in the order in which they were opened.
    std::vector<engine::Ref<PopupWindow>> ActivePopups;

    // The popup that has the focus: the last one opened, or none.
    PopupWindow* Focus() const { return focus_.Get(); }
    void SetFocus(PopupWindow* window);
    int ActivePopupsCount() const;

    // The active window of each kind in the loaded scenes, looked up on every use; null when
    // the scene has none.
    PopupWindow* Pause() const { return FindWindow(PopupType::Pause); }
    PopupWindow* Loose() const { return FindWindow(PopupType::Loose); }
    PopupWindow* Settings() const { return FindWindow(PopupType::Settings); }
    PopupWindow* Credits() const { return FindWindow(PopupType::Credits); }
    PopupWindow* Tutorial() const { return FindWindow(PopupType::Tutorial); }

    void Show(const std::vector<PopupType>& types) { SetActive(true, types); }
    void Hide(const std::vector<PopupType>& types) { SetActive(false, types); }
    // Each kind in order.
    void SetActive(bool isActive, const std::vector<PopupType>& types);
    // Opens or closes one window. Opening is refused silently while an excluding kind is open.
    // Afterwards, whether or not anything changed: the time scale follows the list, the focus
    // is its last entry, and "Active Popups: {0}" is logged.
    void SetActive(bool isActive, PopupWindow* targetPopup);
    // Closes every open popup, in the order they were opened.
    void CloseAll();
    // The window of a kind; a value that is no kind throws NotSupportedError.
    PopupWindow* GetPopUp(PopupType type) const;
    bool IsActive(PopupType type) const;

    void Start() override;
    void OnDestroy() override;

private:
    static PopupWindow* FindWindow(PopupType type);
    void OnSceneChange(const std::string& from, const std::string& to);
    // Drops entries whose window no longer exists.
    void Prune();

    engine::Ref<PopupWindow> focus_;
    bool subscribed_ = false;
};

}  // namespace game
