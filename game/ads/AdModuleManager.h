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
#include "game/settings/LabelAttribute.h"

namespace Nerith::AdModule {

class AdModuleManager : public engine::Component {
public:
    static constexpr const char* ShownKey = "HasBeenShowChestPanel";
    static constexpr float GameStartDelay = 3;

    // The chest's rules, each with its label in the editor. This build's scenes leave
    // showChestOnGameStart off: the play field asks for the chest itself when it starts.
    bool showChestOnGameStart = false;
    static constexpr game::LabelAttribute ShowChestOnGameStartLabel{"Show the chest when the game starts"};
    bool showChestOnlyOnce = false;
    static constexpr game::LabelAttribute ShowChestOnlyOnceLabel{"Show the chest only once"};
    bool showChestHaveCD = false;
    static constexpr game::LabelAttribute ShowChestHaveCDLabel{"Wait between two showings"};
    float showChestCD = 300;
    static constexpr game::LabelAttribute ShowChestCDLabel{"Wait (seconds of game time)"};
    bool activeByEnableAD = false;
    static constexpr game::LabelAttribute ActiveByEnableADLabel{"Only while the host enables advertising"};
    bool EnableAD = false;
    engine::Ref<ChestPanel> chestPanel_H;
    engine::Ref<ChestPanel> chestPanel_V;
    engine::Ref<ChestPanel> currentChestPanel;
    // The development editor's stand-ins for the advertising controller's AdTag and for the
    // screen's orientation; this build has no such editor, so nothing reads them.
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
