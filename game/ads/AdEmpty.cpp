/*
 * Passes the game's advertising requests on to the host, some of them after a platform rule, and
 * runs the rewarded video. A reward is parked in onReward before the video is requested, and the
 * host's answer comes back through ReceiveRewardFromAndroid, which pays it, sets the time scale to
 * 1 and runs the end-of-video handlers. Awake registers one controller and its host receivers,
 * Start plugs it into the hooks that menus and play field call, and OnDestroy undoes both. The
 * dialog methods work on the registered controller's state, whichever instance they are called on.
 */
#include "game/ads/AdEmpty.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AndroidHost.h"
#include "engine/ui/Button.h"
#include "game/ads/AdvertisingSystem.h"
#include "game/ads/PlayerPrefs.h"
#include "game/playfield/Links.h"
#include "game/scenes/NativeAdvertising.h"

namespace game {

void AdEmpty::ADShowKaiPing() { AdvertisingSystem::ADShowKaiPing(); }
void AdEmpty::ADShowBanner() { AdvertisingSystem::ADShowBanner(); }
void AdEmpty::ADShowNative_IntervalTime() { AdvertisingSystem::ADShowNative_IntervalTime(); }
void AdEmpty::ADShowNative_IntervalNumber() { AdvertisingSystem::ADShowNative_IntervalNumber(); }
void AdEmpty::ADShowQuit() { AdvertisingSystem::ADShowQuit(); }
void AdEmpty::ADShowMoreExciting() { AdvertisingSystem::ADShowMoreExciting(); }
void AdEmpty::ADShowMobileType() { AdvertisingSystem::ADShowMobileType(); }
void AdEmpty::YinSiZhengCe() { AdvertisingSystem::YinSiZhengCe(); }
void AdEmpty::ADShowKaiPing_Static() { AdvertisingSystem::ADShowKaiPing(); }
void AdEmpty::ADShowBanner_Static() { AdvertisingSystem::ADShowBanner(); }
void AdEmpty::ADShowNative_IntervalTime_Static() { AdvertisingSystem::ADShowNative_IntervalTime(); }
void AdEmpty::ADShowNative_IntervalNumber_Static() { AdvertisingSystem::ADShowNative_IntervalNumber(); }
void AdEmpty::ADShowQuit_Static() { AdvertisingSystem::ADShowQuit(); }
void AdEmpty::ADShowMoreExciting_Static() { AdvertisingSystem::ADShowMoreExciting(); }
void AdEmpty::ADShowMobileType_Static() { AdvertisingSystem::ADShowMobileType(); }
void AdEmpty::YinSiZhengCe_Static() { AdvertisingSystem::YinSiZhengCe(); }
void AdEmpty::ADShowNative_Static() { AdvertisingSystem::ADShowNative(); }
void AdEmpty::ADShowChaPing_Static() { AdvertisingSystem::ADShowChaPing(); }

// With apply set, the platform rule is skipped: on VIVO, ADShowNative(false) only logs, while
// ADShowNative(true) reaches the host.
void AdEmpty::ADShowNative(bool apply) {
    if (platform != platformName::MI && !apply) {
        engine::Log::Info("非小米平台，原生已禁用");
        return;
    }
    AdvertisingSystem::ADShowNative();
}

void AdEmpty::ADShowChaPing() {
    if (platform == platformName::OPPO) {
        // Goes straight to the host call, because this class's own ADShowNative(false) would
        // refuse on OPPO.
        AdvertisingSystem::ADShowNative();
        engine::Log::Info("OPPO平台插屏自动转化为原生");
        return;
    }
    AdvertisingSystem::ADShowChaPing();
}

void AdEmpty::ADShowReward(const std::string& award) {
    if (AdTag) {
        AdvertisingSystem::ADShowReward(award);
        return;
    }
    engine::Log::Info("ADShowReward:{0}", award);
    // With AdTag off no video is requested, so no answer would come; the award string itself is
    // handed on as the answer, and "Reward" pays before this call returns.
    ReceiveRewardFromAndroid(award);
}

void AdEmpty::ReceiveRewardFromAndroid(const std::string& rewardIndex) {
    if (rewardIndex.find("fail") == std::string::npos && rewardIndex == "Reward") {
        // Taken out before it runs: a reward is paid once even if paying it makes a new offer.
        if (AdEmpty* live = Instance(); live && live->onReward) {
            auto pay = std::move(live->onReward);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly;
            // otherwise the test above could find a reward that was already taken.
            live->onReward = nullptr;
            pay();
        }
    }
    // Reached after a failed video too: the callers that start a video set the scale to 0, and the
    // game would stay stopped if only a success restored it. Time runs again before the handlers
    // are called.
    engine::Time::SetTimeScale(1);
    engine::Log::Info("激励视频播放结束回调");
    RewardVideoEndCallback.Invoke();
}

void AdEmpty::ShowRewardPanel(const std::string& dialog, std::function<void()> action) {
    // The host's answer pays the onReward of the registered controller, so the action must be
    // stored there even when the call arrives on another instance.
    AdEmpty* live = Instance() ? Instance() : this;
    // There is no development editor here: without advertisements the reward is paid at once.
    if (dialog.empty() || !AdTag) {
        engine::Time::SetTimeScale(0);
        // Stored before the request, since with AdTag off ADShowReward pays inside the call and
        // would otherwise find no action, or an older one.
        live->onReward = std::move(action);
        ADShowReward("Reward");
        return;
    }
    if (engine::Text* text = live->DialogText()) text->text = dialog;
    SetDialogActive(live->RewardDialog(), true);
    // No video starts here: the action waits until Btn_Yes requests one, and a later offer
    // replaces it.
    live->onReward = std::move(action);
}

void AdEmpty::ShowRewardPanel(const std::string& dialog) {
    AdEmpty* live = Instance() ? Instance() : this;
    // An empty action still counts as a pending reward and replaces an earlier one, so this video
    // cannot pay for a previous offer.
    live->onReward = [] {};
    if (engine::Text* text = live->DialogText()) text->text = dialog;
    SetDialogActive(live->RewardDialog(), true);
    ADShowReward("Reward");
}

void AdEmpty::Btn_No() {
    AdEmpty* live = Instance() ? Instance() : this;
    SetDialogActive(live->RewardDialog(), false);
}

void AdEmpty::Btn_Yes() {
    AdEmpty* live = Instance() ? Instance() : this;
    // Game time stands still during the video; ReceiveRewardFromAndroid sets it back to 1.
    engine::Time::SetTimeScale(0);
    SetDialogActive(live->RewardDialog(), false);
    ADShowReward("Reward");
}

void AdEmpty::ShowLoopDialog() {
    if (engine::Engine::Current().scenes().ActiveSceneName() == FirstScene) return;
    AdEmpty* live = Instance() ? Instance() : this;
    // The true lifts the platform rule, so the native advertisement is requested on VIVO and OPPO
    // as well.
    ADShowNative(true);
    SetDialogActive(live->LoopDialog(), true);
}

void AdEmpty::Btn_NoLoop() {
    AdEmpty* live = Instance() ? Instance() : this;
    SetDialogActive(live->LoopDialog(), false);
    ADShowChaPing();
}

void AdEmpty::Btn_YesLoop() {
    AdEmpty* live = Instance() ? Instance() : this;
    engine::Time::SetTimeScale(0);
    SetDialogActive(live->LoopDialog(), false);
    // The loop offer has no reward of its own; the empty action displaces whatever an earlier
    // offer left pending.
    live->onReward = [] {};
    ADShowReward("Reward");
}

// Accepts null, so callers can pass a dialog lookup's result on unchecked when the scene lacks the
// dialog.
void AdEmpty::SetDialogActive(engine::GameObject* dialog, bool active) {
    if (dialog) dialog->SetActive(active);
}

// Searches below this controller's own transform and wires the two buttons on the way. A missing
// button is skipped; a missing dialog gives null, and the next request searches again.
engine::GameObject* AdEmpty::FindDialog(const char* path, void (AdEmpty::*no)(), void (AdEmpty::*yes)()) {
    engine::Transform* found = transform().Find(path);
    if (!found) return nullptr;
    for (auto [child, handler] : {std::pair{"Button_No", no}, std::pair{"Button_Yes", yes}})
        if (engine::Transform* t = found->Find(child))
            if (auto* button = t->gameObject().GetComponent<engine::Button>()) button->onClick.Add(this, handler);
    return &found->gameObject();
}

engine::GameObject* AdEmpty::LoopDialog() {
    // Once found, the dialog is kept, so its buttons get their handlers once and not at each
    // request. A dialog already set in the scene data skips FindDialog and gets no handlers from
    // here.
    if (!loopDialog)
        loopDialog = FindDialog("CustomCanvas/Panel/LoopDialog", &AdEmpty::Btn_NoLoop, &AdEmpty::Btn_YesLoop);
    return loopDialog.Get();
}

engine::GameObject* AdEmpty::RewardDialog() {
    if (!rewardDialog)
        rewardDialog = FindDialog("CustomCanvas/Panel/RewardDialog", &AdEmpty::Btn_No, &AdEmpty::Btn_Yes);
    return rewardDialog.Get();
}

engine::Text* AdEmpty::DialogText() {
    engine::GameObject* dialog = RewardDialog();
    engine::Transform* t = dialog ? dialog->transform().Find("Text_Dialog") : nullptr;
    return t ? t->gameObject().GetComponent<engine::Text>() : nullptr;
}

// The panel comes by value because the coroutine outlives the call that started it, and it is
// tested again after the wait because it may have gone in the meantime.
engine::Routine AdEmpty::ShowForSeconds(engine::Ref<engine::GameObject> panel) {
    if (panel) panel->SetActive(true);
    co_await engine::WaitForSecondsRealtime{LoadingSeconds};
    if (panel) panel->SetActive(false);
}

void AdEmpty::Loading(engine::GameObject* LoadingPanle) { StartCoroutine(ShowForSeconds(LoadingPanle)); }

void AdEmpty::OpenAD() {
    engine::Log::Info("打开广告");
    AdvertisingSystem::OpenAD();
}

void AdEmpty::CloseAD() {
    engine::Log::Info("关闭广告");
    AdvertisingSystem::CloseAD();
}

void AdEmpty::SignoutOnlyAccount() { AdvertisingSystem::CallHost("SignOutOnlyAccount"); }

void AdEmpty::Btn_DisableShowBanner() {
    engine::Log::Info("DisableShowBanner");
    AdvertisingSystem::CallHost("DisableShowBanner");
}

void AdEmpty::Btn_EnableShowBanner() {
    engine::Log::Info("EnableShowBanner");
    AdvertisingSystem::CallHost("EnableShowBanner");
}

void AdEmpty::Btn_CloseNativeAd() {
    engine::Log::Info("CloseNativeAd");
    AdvertisingSystem::CallHost("DestroyNativeAd");
}

void AdEmpty::Awake() {
    engine::Log::Info("awake()...");
    if (deletePlayerPrefs) PlayerPrefs::DeleteAll();
    // A second controller, for example from a scene loaded again, leaves before it registers
    // receivers. The same test in OnDestroy keeps its end from tearing down the first one's hooks.
    if (instance_ && instance_.Get() != this) {
        engine::Log::Info("销毁自身");
        engine::Destroy(&gameObject());
        return;
    }
    engine::Log::Info("赋值自身instance");
    instance_ = this;
    engine::DontDestroyOnLoad(&gameObject());
    // No name, or one other than these three, leaves the platform unchanged, which is VIVO at the
    // start of the run.
    if (auto name = AdvertisingSystem::PlatformName()) {
        if (*name == "MI")
            platform = platformName::MI;
        else if (*name == "VIVO")
            platform = platformName::VIVO;
        else if (*name == "OPPO")
            platform = platformName::OPPO;
    }

    // The host's callbacks reach these operations only, under this object's name.
    const std::string& self = gameObject().name;
    engine::HostBridge::AddReceiver(self, "ReceiveRewardFromAndroid", this,
                                    [this](const std::string& a) { ReceiveRewardFromAndroid(a); });
    engine::HostBridge::AddReceiver(self, "SetAdTagToTrue", this, [this](const std::string&) { SetAdTagToTrue(); });
    engine::HostBridge::AddReceiver(self, "ShowLoopDialog", this, [this](const std::string&) { ShowLoopDialog(); });
}

void AdEmpty::Start() {
    engine::Log::SetEnabled(false);
    // The hooks look the controller up at each call and don't capture this; a request made while
    // none is registered is dropped.
    NativeAdvertising::SetHandler([](bool apply) {
        if (auto* ads = Instance()) ads->ADShowNative(apply);
    });
    PlayfieldLinks::ADShowChaPing = [] {
        if (auto* ads = Instance()) ads->ADShowChaPing();
    };
    PlayfieldLinks::ShowRewardPanel = [](const std::string& dialog, std::function<void()> action) {
        if (auto* ads = Instance()) ads->ShowRewardPanel(dialog, std::move(action));
    };
}

void AdEmpty::Update() { engine::HostBridge::DispatchMessages(); }

void AdEmpty::OnDestroy() {
    if (instance_.Get() != this) return;
    instance_.Reset();
    // The receivers capture this, so they must be gone before the object is.
    engine::HostBridge::RemoveReceivers(this);
    NativeAdvertising::SetHandler(nullptr);
    PlayfieldLinks::ADShowChaPing = nullptr;
    PlayfieldLinks::ShowRewardPanel = nullptr;
}

}  // namespace game
