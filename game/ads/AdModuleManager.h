#pragma once
// Decides whether and when the reward chest shows (once only, with a cool-down, only while the
// host enables advertising, after a delay), picks the panel that fits the screen's orientation,
// and hands the chest its reward. One per scene that uses the chest.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/platform/Screen.h"
#include "game/ads/ADButton.h"
#include "game/ads/ChestPanel.h"

namespace Nerith::AdModule {

class AdModuleManager : public engine::Component {
public:
    static constexpr const char* ShownKey = "HasBeenShowChestPanel";
    static constexpr float GameStartDelay = 3;

    bool showChestOnGameStart = false;
    bool showChestOnlyOnce = false;
    bool showChestHaveCD = false;
    float showChestCD = 300;
    bool activeByEnableAD = false;
    bool EnableAD = false;
    engine::Ref<ChestPanel> chestPanel_H;
    engine::Ref<ChestPanel> chestPanel_V;
    engine::Ref<ChestPanel> currentChestPanel;
    bool debugAdTag = false;
    engine::ScreenOrientation debugScreenOrientation = engine::ScreenOrientation::Portrait;
    float chestCDTimer = 0;

    // The registered manager; a new one with the defaults when none is registered.
    static AdModuleManager* Instance();
    static bool HasInstance() { return static_cast<bool>(instance_); }
    engine::ScreenOrientation ScreenOrientation() const;

    void ShowChestPanel();
    void ShowChestPanel(float delayTime);
    void HideChestPanel(const std::string& para);
    void SetEnableAD(const std::string& value);
    void SelectChestPanelByScreenOrientation();
    // The panel choice for one orientation: portrait (upright) takes the portrait panel.
    void SelectChestPanelFor(engine::ScreenOrientation orientation);
    void AddChestPanelReward(std::function<void()> action, const std::string& rewardText);
    void AddChestPanelReward(const std::vector<engine::Ref<game::ADButton>>& ADButtons, const std::string& rewardText);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    bool Refused();
    void Show();
    engine::Routine ShowLater(float delayTime);
    engine::Routine HideLater(float seconds);
    static inline engine::Ref<AdModuleManager> instance_;
};

}  // namespace Nerith::AdModule
