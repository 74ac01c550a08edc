#pragma once
// The game's advertising controller, for the whole run: it learns the phone maker's platform from
// the host and applies its rules to the game's requests (a native advertisement nobody insists on
// shows only on MI; interstitials become native advertisements on OPPO), runs the rewarded-video
// flow with its pending reward and end-of-video callbacks, and drives the reward dialog (a video
// offered for a reward) and the loop dialog (a recurring offer).
//
// It also runs the host's queued callbacks once per frame, and answers the game's advertising
// requests: the native requests of menus and windows, the loss's interstitial and the play
// field's reward offers.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace game {

class AdEmpty : public engine::Component {
public:
    enum class platformName : int32_t { VIVO = 0, MI = 1, OPPO = 2 };

    // The scene whose loop dialog never shows: the first scene of the build, the title screen.
    static constexpr const char* FirstScene = "Menu";
    static constexpr float LoadingSeconds = 4;

    // Whether real advertisements are available; while false, rewards are paid without a video.
    bool AdTag = false;
    // Set in the scene data: clears the preference store at creation.
    bool deletePlayerPrefs = false;
    // The dialogs; found under "CustomCanvas/Panel/..." on first use unless set in the scene data.
    engine::Ref<engine::GameObject> loopDialog;
    engine::Ref<engine::GameObject> rewardDialog;
    // The pending reward, paid once by a successful rewarded video.
    std::function<void()> onReward;
    // Run at the end of every rewarded video, whatever its outcome; handlers stay registered.
    engine::Event<> RewardVideoEndCallback;

    static AdEmpty* Instance() { return instance_.Get(); }
    static platformName CurrentPlatform() { return platform; }
    // The host's platform; kept across scene loads, read afresh when a controller is created.
    static inline platformName platform = platformName::VIVO;

    engine::GameObject* LoopDialog();
    engine::GameObject* RewardDialog();
    engine::Text* DialogText();

    // Forwarding operations and their twins that need no controller.
    void ADShowKaiPing();
    void ADShowBanner();
    void ADShowNative_IntervalTime();
    void ADShowNative_IntervalNumber();
    void ADShowQuit();
    void ADShowMoreExciting();
    void ADShowMobileType();
    void YinSiZhengCe();
    void ADShowNative(bool apply);
    void ADShowChaPing();
    static void ADShowKaiPing_Static();
    static void ADShowBanner_Static();
    static void ADShowNative_IntervalTime_Static();
    static void ADShowNative_IntervalNumber_Static();
    static void ADShowQuit_Static();
    static void ADShowMoreExciting_Static();
    static void ADShowMobileType_Static();
    static void YinSiZhengCe_Static();
    // Without the platform rule.
    static void ADShowNative_Static();
    static void ADShowChaPing_Static();

    void ADShowReward(const std::string& award);
    // The host's answer at the end of every rewarded video: "Reward" pays, anything else does not.
    void ReceiveRewardFromAndroid(const std::string& rewardIndex);
    void ShowRewardPanel(const std::string& dialog, std::function<void()> action);
    void ShowRewardPanel(const std::string& dialog);

    void ShowLoopDialog();
    void Btn_NoLoop();
    void Btn_YesLoop();
    void Btn_No();
    void Btn_Yes();

    // Shows a loading panel for LoadingSeconds of real time.
    void Loading(engine::GameObject* LoadingPanle);

    void OpenAD();
    void CloseAD();
    void SignoutOnlyAccount();
    void Btn_DisableShowBanner();
    void Btn_EnableShowBanner();
    void Btn_CloseNativeAd();
    void SetAdTagToTrue() { AdTag = true; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::GameObject* FindDialog(const char* path, void (AdEmpty::*no)(), void (AdEmpty::*yes)());
    static void SetDialogActive(engine::GameObject* dialog, bool active);
    engine::Routine ShowForSeconds(engine::Ref<engine::GameObject> panel);

    static inline engine::Ref<AdEmpty> instance_;
};

}  // namespace game
