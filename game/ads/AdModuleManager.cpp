/*
 * Shows and hides the reward chest on request. Refused tests the rules, then Show picks the panel
 * for the orientation and records the showing for the later tests; the delayed forms do their part
 * in coroutines. currentChestPanel is the shared state: showing and handing over a reward select
 * it, hiding uses the last selection. Awake registers the manager with the host and the play
 * field, and OnDestroy takes both back.
 */
#include "game/ads/AdModuleManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/AndroidHost.h"
#include "game/ads/AdvertisingSystem.h"
#include "game/ads/PlayerPrefs.h"
#include "game/playfield/Links.h"

namespace Nerith::AdModule {

AdModuleManager* AdModuleManager::Instance() {
    // Relies on AddComponent running Awake before it returns, since Awake is what sets instance_.
    if (!instance_) engine::CreateGameObject("AdModuleManager")->AddComponent<AdModuleManager>();
    return instance_.Get();
}

engine::ScreenOrientation AdModuleManager::ScreenOrientation() const { return engine::Screen::orientation(); }

void AdModuleManager::Awake() {
    EnableAD = false;
    if (instance_ && instance_.Get() != this) {
        engine::Destroy(this);
        return;
    }
    instance_ = this;

    const std::string& self = gameObject().name;
    engine::HostBridge::AddReceiver(self, "SetEnableAD", this, [this](const std::string& v) { SetEnableAD(v); });
    engine::HostBridge::AddReceiver(self, "HideChestPanel", this, [this](const std::string& v) { HideChestPanel(v); });
    engine::HostBridge::AddReceiver(self, "ShowChestPanel", this, [this](const std::string&) { ShowChestPanel(); });

    // The play field hands its reward buttons in when it starts, which may be before this
    // manager's own start.
    game::PlayfieldLinks::AddChestPanelReward = [](const std::vector<engine::Ref<engine::Component>>& buttons,
                                                   const std::string& text) {
        std::vector<engine::Ref<game::ADButton>> rewardButtons;
        // The cast gives null for an empty reference or another kind of component, and such
        // entries are left out.
        for (auto& b : buttons)
            if (auto* button = dynamic_cast<game::ADButton*>(b.Get())) rewardButtons.emplace_back(button);
        Instance()->AddChestPanelReward(rewardButtons, text);
    };
    game::PlayfieldLinks::ShowChestPanel = [](float delay) { Instance()->ShowChestPanel(delay); };
}

void AdModuleManager::Start() {
    EnableAD = game::AdvertisingSystem::EnableAD().value_or(false);
    const char* shown = EnableAD ? "True" : "False";
    engine::Log::Info("获取 EnableAD:{0}", shown);
    engine::Log::Info("EnableAD : {0}", shown);
    // The manager is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures live in the temporary lambda, which is gone when the wait
    // ends.
    if (showChestOnGameStart)
        StartCoroutine([](AdModuleManager* self) -> engine::Routine {
            co_await engine::WaitForSeconds{GameStartDelay};
            self->ShowChestPanel();
        }(this));
}

void AdModuleManager::FixedUpdate() {
    // The last step may pass zero, say from 0.01 to -0.01; Refused counts that as over.
    if (chestCDTimer > 0) chestCDTimer -= engine::Time::fixedDeltaTime();
}

void AdModuleManager::OnDestroy() {
    if (instance_.Get() != this) return;
    instance_.Reset();
    engine::HostBridge::RemoveReceivers(this);
    game::PlayfieldLinks::AddChestPanelReward = nullptr;
    game::PlayfieldLinks::ShowChestPanel = nullptr;
}

// Each rule counts only while its switch is on, so with all three off nothing is refused.
bool AdModuleManager::Refused() {
    if (activeByEnableAD && !EnableAD) return true;
    if (showChestOnlyOnce && game::PlayerPrefs::GetInt(ShownKey) == 1) return true;
    if (showChestHaveCD && chestCDTimer > 0) return true;
    return false;
}

void AdModuleManager::Show() {
    SelectChestPanelByScreenOrientation();
    if (auto* panel = currentChestPanel.Get()) panel->gameObject().SetActive(true);
    if (showChestOnlyOnce) game::PlayerPrefs::SetInt(ShownKey, 1);
    if (showChestHaveCD) chestCDTimer = showChestCD;
}

void AdModuleManager::ShowChestPanel() {
    if (!Refused()) Show();
}

engine::Routine AdModuleManager::ShowLater(float delayTime) {
    co_await engine::WaitForSeconds{delayTime};
    Show();
}

void AdModuleManager::ShowChestPanel(float delayTime) {
    if (!Refused()) StartCoroutine(ShowLater(delayTime));
}

engine::Routine AdModuleManager::HideLater(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // The panel is read after the wait, so the one selected by then is hidden.
    if (auto* panel = currentChestPanel.Get()) panel->gameObject().SetActive(false);
}

void AdModuleManager::HideChestPanel(const std::string& para) {
    float seconds = 0;
    const char* end = para.data() + para.size();
    auto [stop, error] = std::from_chars(para.data(), end, seconds);
    // The whole text must be a number: "2.5" hides after 2.5 seconds, while "2s" stops at the "s"
    // and, like an empty text, logs an error and hides the panel at once.
    if (para.empty() || error != std::errc() || stop != end) {
        engine::Log::Error("HideChestPanel: \"{0}\" is not a number of seconds", para);
        if (auto* panel = currentChestPanel.Get()) panel->gameObject().SetActive(false);
        return;
    }
    StartCoroutine(HideLater(seconds));
}

void AdModuleManager::SetEnableAD(const std::string& value) {
    std::string lower = value;
    // The unsigned char matters because std::tolower is undefined for negative values other than
    // EOF. "True" and "TRUE" switch advertising on; any other word, "1" included, switches it off.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EnableAD = lower == "true";
}

void AdModuleManager::SelectChestPanelByScreenOrientation() { SelectChestPanelFor(ScreenOrientation()); }

void AdModuleManager::SelectChestPanelFor(engine::ScreenOrientation orientation) {
    // Every orientation other than Portrait takes chestPanel_H.
    currentChestPanel = orientation == engine::ScreenOrientation::Portrait ? chestPanel_V : chestPanel_H;
}

void AdModuleManager::AddChestPanelReward(std::function<void()> action, const std::string& rewardText) {
    SelectChestPanelByScreenOrientation();
    auto* panel = currentChestPanel.Get();
    // Without a panel for this orientation the reward is dropped; otherwise it replaces the
    // panel's earlier one.
    if (!panel) return;
    panel->videoRewardAction = std::move(action);
    panel->rewardString = rewardText;
}

void AdModuleManager::AddChestPanelReward(const std::vector<engine::Ref<game::ADButton>>& ADButtons,
                                          const std::string& rewardText) {
    AddChestPanelReward(
        [ADButtons] {
            // One opening unlocks one button, the first still active: with A hidden and B and C
            // active, B is unlocked and C waits for the next chest. The list is a copy of
            // references, as buttons may be gone by the time the chest opens.
            for (auto& ref : ADButtons) {
                game::ADButton* button = ref.Get();
                if (!button || !button->gameObject().activeSelf()) continue;
                // The same entry that ADButton's Update reads, so the unlock holds beyond this
                // SetActive call.
                game::PlayerPrefs::SetInt(button->key, 1);
                button->gameObject().SetActive(false);
                return;
            }
        },
        rewardText);
}

}  // namespace Nerith::AdModule
