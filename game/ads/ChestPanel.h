#pragma once
// The reward chest: the player taps to fill the bar, at a quarter full a rewarded video is
// requested, and when the video ends (whatever its outcome) the bar fills, the chest opens, the
// reward runs and a tip panel names it. Without advertisements the bar fills by tapping alone.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace Nerith::AdModule {

class ChestPanel : public engine::Component {
public:
    static constexpr const char* VideoAward = "宝箱激励";
    static constexpr float TapStep = 0.025f;
    static constexpr float DrainPerSecond = 0.01f;
    static constexpr float DrainAfterSeconds = 0.3f;
    static constexpr float VideoAt = 0.25f;
    static constexpr float OpenAt = 0.99f;
    static constexpr float TipDelay = 0.5f;

    engine::Ref<engine::Animator> chestAnim;
    engine::Ref<engine::Button> openChestButton;
    engine::Ref<engine::Button> okButton;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::GameObject> TipRewardPanel;
    float fillAmountTarget = 0;
    float hitTimer = 0;
    bool chestIsOpen = false;
    bool rewardVideoPlayed = false;
    bool adTag = false;
    std::function<void()> videoRewardAction;
    std::string rewardString;

    void OpenChest();
    void ClosePanel();
    void SetFillAmountTarget() { fillAmountTarget = 1; }
    engine::Routine ShowTipPanel();

    // The bar as it stands (the progress bar's fill).
    float Fill() const { return fill_; }

    void OnEnable() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void SetFill(float value);
    static void Select(engine::Button* button);
    float fill_ = 0;
};

}  // namespace Nerith::AdModule
