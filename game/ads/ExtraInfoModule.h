#pragma once
// The privacy information panel: a menu with one button per privacy document and a reader that
// shows the chosen document in a scrolling view. It exists once and survives scene loads. The
// documents are text resources of the game (engine::TextResources).
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"

namespace game {

class ExtraInfoModule : public engine::Component {
public:
    struct Document {
        std::string_view Button;  // child of "ExtraInfoPanel"
        std::string_view Path;    // text resource
    };
    static constexpr std::array<Document, 3> Documents{{
        {"btnPermissionList", "隐私政策清单文本/权限清单"},
        {"btnPersonalInfo", "隐私政策清单文本/个人信息收集"},
        {"btnInfoList", "隐私政策清单文本/第三方共享个人信息清单"},
    }};

    engine::Ref<engine::Button> btnCloseExtraInfoPanel;
    engine::Ref<engine::Button> btnCloseShowInfoPanel;
    engine::Ref<engine::Text> txtContent;
    engine::Ref<engine::Scrollbar> sbContentScrollbar;
    engine::Ref<engine::GameObject> extraInfoPanel;
    engine::Ref<engine::GameObject> showInfoPanel;

    static ExtraInfoModule* Instance() { return instance_.Get(); }

    void ShowExtraInfoPanel();
    void CloseExtraInfoPanel();
    void OpenShowInfoPanel(const std::string& buttonName);
    void CloseShowInfoPanel();
    void SetContentString(const std::string& content);
    // The whole document in the reader (the text view shows the part the scrollbar is at).
    const std::string& ContentString() const { return content_; }

    void Awake() override;
    // Shows the lines of the document that the scrollbar's position points at.
    void Update() override;
    void OnDestroy() override;

private:
    void ShowLines();
    // Keys and pads: the control selected now, and a page's button to select.
    static engine::GameObject* Selected();
    static void Select(engine::GameObject* object);
    engine::GameObject* DocumentButton(std::string_view name) const;
    // Where the selection goes back to when the panel closes (the button that opened it), and
    // the document button the reader was opened from.
    engine::Ref<engine::GameObject> returnTo_;
    engine::Ref<engine::GameObject> openedFrom_;
    std::string content_;
    // What the text view shows was laid out for these.
    std::string shownContent_;
    float shownValue_ = -1, shownWidth_ = -1, shownHeight_ = -1;
    static inline engine::Ref<ExtraInfoModule> instance_;
};

}  // namespace game
