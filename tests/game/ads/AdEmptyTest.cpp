// The advertising controller: creation and the platform it reads, the platform rules, the
// rewarded-video flow with its pending reward, the two dialogs, the small platform views, and
// the requests of the rest of the game that it answers.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/ads/AdvertisingSystem.h"
#include "game/ads/PlatformViews.h"
#include "game/ads/PlayerPrefs.h"
#include "game/playfield/Links.h"
#include "game/scenes/NativeAdvertising.h"
#include "tests/game/ads/AdsFixture.h"

namespace adstest {
namespace {

using Platform = AdEmpty::platformName;

// A host whose videos wait for the answer the test sends through the bridge.
game::DesktopHostOptions WaitingHost(const std::string& platform = "VIVO") {
    game::DesktopHostOptions o;
    o.platform = platform;
    o.enableAd = true;
    o.adSeconds = 30;
    return o;
}

// The object and method names have to match the receiver the controller registers with the bridge;
// the last test checks that this same pair is gone once the controller is destroyed.
void Answer(const std::string& result) { HostBridge::SendMessage("AdEmpty", "ReceiveRewardFromAndroid", result); }

class AdEmptyTest : public AdsFixture {};

TEST_F(AdEmptyTest, CreationLogsReadsThePlatformAndSwitchesTheLogOffWhenItStarts) {
    // Two captures with different reach: log_ goes on recording after the log is switched off,
    // while this one stands for what a player's log would show.
    LogCapture player(false);
    StartScene();
    EXPECT_TRUE(log_.Contains("awake()..."));
    EXPECT_TRUE(log_.Contains("赋值自身instance"));
    EXPECT_EQ(AdEmpty::Instance(), ads_);
    EXPECT_FALSE(Log::Enabled());
    // Drops the lines from creation, when the log was still on, so that the emptiness check covers
    // only what comes after the switch.
    player.Clear();
    ads_->ADShowBanner();
    EXPECT_TRUE(log_.Contains("ADShowBanner"));
    EXPECT_TRUE(player.Lines().empty()) << "a player's log is silent once the controller has started";
}

TEST_F(AdEmptyTest, ThePlatformComesFromTheHostsTextAndOtherTextsLeaveItAsItWas) {
    struct Case {
        const char* text;
        Platform before, after;
    };
    // Where the text should take effect, the platform before differs from the one after, so a
    // controller that ignored the host would fail. "Huawei" is unknown and "mi" has the wrong
    // case, so both leave the value alone.
    for (const Case& c : {Case{"MI", Platform::VIVO, Platform::MI}, Case{"OPPO", Platform::VIVO, Platform::OPPO},
                          Case{"VIVO", Platform::OPPO, Platform::VIVO}, Case{"Huawei", Platform::VIVO, Platform::VIVO},
                          Case{"mi", Platform::OPPO, Platform::OPPO}}) {
        // The platform is static and outlives each scene, so every case sets its own starting
        // value instead of inheriting the previous result.
        AdEmpty::platform = c.before;
        test::AdsScenes scenes;
        // The host has to be in place before Load, because the controller reads the platform text
        // while it is being created.
        HostBridge::SetHost(std::make_shared<game::DesktopHost>(WaitingHost(c.text)));
        scenes.Register("Main", [](Scene& s) { test::AddAdvertising(s); });
        scenes.Load("Main");
        EXPECT_EQ(AdEmpty::platform, c.after) << c.text;
    }
}

TEST_F(AdEmptyTest, ASecondControllerDestroysItselfAndTheFirstStays) {
    StartScene();
    auto* second = test::AddAdvertising(Eng().scenes().ActiveScene(), false);
    EXPECT_TRUE(log_.Contains("销毁自身"));
    // The second controller only requests its destruction, so it can still be looked at here;
    // after the next frame the pointer must not be used.
    EXPECT_TRUE(second->gameObject().IsDestroyRequested());
    Eng().StepFrames(1);
    EXPECT_EQ(AdEmpty::Instance(), ads_);
}

TEST_F(AdEmptyTest, PlatformRulesForNativeAdvertisementsAndInterstitials) {
    struct Case {
        const char* name;
        Platform platform;
        std::vector<std::string> nativeFalse, nativeTrue, chaPing;
    };
    // Native advertisements asked for with false reach the host on MI alone, with true on all
    // three platforms. An interstitial goes out as such except on OPPO, where it becomes a native
    // one.
    const Case cases[] = {
        {"VIVO", Platform::VIVO, {}, {"ADShowNative"}, {"ADShowChaPing"}},
        {"MI", Platform::MI, {"ADShowNative"}, {"ADShowNative"}, {"ADShowChaPing"}},
        {"OPPO", Platform::OPPO, {}, {"ADShowNative"}, {"ADShowNative"}},
    };
    StartScene();
    for (const Case& c : cases) {
        const char* name = c.name;
        // One controller serves all the cases: the rules look at the static platform at each call,
        // so assigning it here is enough.
        AdEmpty::platform = c.platform;
        // TakeCalls hands over the recorded host calls and empties the list. Taking them here, and
        // clearing the log, keeps start-up and the previous case out of this one; otherwise VIVO's
        // refusal line would still be found under MI.
        TakeCalls();
        log_.Clear();
        ads_->ADShowNative(false);
        EXPECT_EQ(TakeCalls(), c.nativeFalse) << name;
        // An empty nativeFalse means the request was refused, and a refusal has to leave its line
        // in the log.
        EXPECT_EQ(log_.Contains("非小米平台，原生已禁用"), c.nativeFalse.empty()) << name;
        ads_->ADShowNative(true);
        EXPECT_EQ(TakeCalls(), c.nativeTrue) << name;
        ads_->ADShowChaPing();
        EXPECT_EQ(TakeCalls(), c.chaPing) << name;
        EXPECT_EQ(log_.Contains("OPPO平台插屏自动转化为原生"), c.platform == Platform::OPPO);
        // The static twins know no platform rule.
        AdEmpty::ADShowChaPing_Static();
        AdEmpty::ADShowNative_Static();
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ADShowChaPing", "ADShowNative"})) << name;
    }
}

TEST_F(AdEmptyTest, ForwardingOperationsAndDirectHostCallsUseTheirHostMethodNames) {
    StartScene();
    TakeCalls();
    ads_->ADShowKaiPing();
    AdEmpty::ADShowBanner_Static();
    ads_->ADShowNative_IntervalTime();
    AdEmpty::ADShowNative_IntervalNumber_Static();
    ads_->ADShowQuit();
    AdEmpty::ADShowMoreExciting_Static();
    ads_->ADShowMobileType();
    AdEmpty::YinSiZhengCe_Static();
    ads_->OpenAD();
    ads_->CloseAD();
    ads_->SignoutOnlyAccount();
    ads_->Btn_DisableShowBanner();
    ads_->Btn_EnableShowBanner();
    ads_->Btn_CloseNativeAd();
    // Comparing the whole list checks order and count too, so an operation that called the host
    // twice would fail. Some host names differ from the method's: ADShowMoreExciting sends
    // MoreExciting, and Btn_CloseNativeAd sends DestroyNativeAd.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"ADShowKaiPing", "ADShowBanner", "ADShowNative_IntervalTime",
                                        "ADShowNative_IntervalNumber", "ADShowQuit", "MoreExciting", "ADShowMobileType",
                                        "YinSiZhengCe", "OpenAD", "CloseAD", "SignOutOnlyAccount", "DisableShowBanner",
                                        "EnableShowBanner", "DestroyNativeAd"}));
    for (const char* line : {"ADShowKaiPing", "ADShowMoreExciting", "打开广告", "关闭广告", "DisableShowBanner",
                             "EnableShowBanner", "CloseNativeAd"})
        EXPECT_TRUE(log_.Contains(line)) << line;
    EXPECT_FALSE(log_.Contains("ADShowQuit"));
    EXPECT_FALSE(log_.Contains("SignOutOnlyAccount"));
}

TEST_F(AdEmptyTest, WithoutAdvertisementsARewardIsPaidAtOnceWithoutADialog) {
    StartScene();  // a host without advertising: AdTag stays false
    Eng().StepFrames(1);
    ASSERT_FALSE(ads_->AdTag);
    int paid = 0;
    // The text would normally open the dialog, but with AdTag false the callback runs inside this
    // very call, which is why paid is checked without stepping a frame. The log line is written
    // all the same.
    ads_->ShowRewardPanel("观看视频解锁", [&] { ++paid; });
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(Dialog("RewardDialog")->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(log_.Contains("ADShowReward:Reward"));
    EXPECT_TRUE(TakeCalls().empty()) << "no video is asked of the host";
}

TEST_F(AdEmptyTest, ARewardIsPaidOnceAndOnlyForExactlyReward) {
    StartScene(WaitingHost());
    Eng().StepFrames(1);
    // Checked first because with AdTag false the reward would be paid at once and the rest of the
    // test would have no video to answer.
    ASSERT_TRUE(ads_->AdTag) << "the host reported advertisements";
    int paid = 0, ended = 0;
    ads_->RewardVideoEndCallback.Add(this, this, [&] { ++ended; });
    // An empty text skips the dialog: the video is asked for at once and game time stops until an
    // answer arrives.
    ads_->ShowRewardPanel("", [&] { ++paid; });
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowReward:Reward"});

    // Near misses: a longer text, a lower-case one and one with a trailing space. Each ends the
    // video and lets time run again, yet leaves the offer pending, so the exact answer further
    // down can still pay.
    for (const char* notPaying : {"fail", "Reward fail", "reward", "Reward "}) {
        Answer(notPaying);
        Eng().StepFrames(1);
        EXPECT_EQ(paid, 0) << notPaying;
        EXPECT_EQ(Time::timeScale(), 1) << notPaying;
    }
    EXPECT_EQ(ended, 4);
    Answer("Reward");
    Answer("Reward");
    Eng().StepFrames(1);
    EXPECT_EQ(paid, 1);
    // Four failed answers and two good ones make six ends. The end callback runs for every answer,
    // while the first "Reward" uses up the offer and the second finds nothing to pay.
    EXPECT_EQ(ended, 6);
    EXPECT_TRUE(log_.Contains("激励视频播放结束回调"));
    // The handler refers to ended, a local of this test, so it comes off before the body returns.
    ads_->RewardVideoEndCallback.RemoveAll(this);
}

TEST_F(AdEmptyTest, TheRewardDialogOffersAndThePlayerDecides) {
    StartScene(WaitingHost());
    Eng().StepFrames(1);
    int paid = 0;
    ads_->ShowRewardPanel("观看视频解锁", [&] { ++paid; });
    ASSERT_TRUE(Dialog("RewardDialog")->activeSelf());
    EXPECT_EQ(ads_->DialogText()->text, "观看视频解锁");
    EXPECT_TRUE(TakeCalls().empty());

    DialogButton("RewardDialog", "Button_No")->Press();
    EXPECT_FALSE(Dialog("RewardDialog")->activeSelf());
    Answer("Reward");  // the offer stays pending after No
    Eng().StepFrames(1);
    EXPECT_EQ(paid, 1);

    // Adding 10 instead of 1 tells the two offers apart: 11 at the end means each paid exactly
    // once.
    ads_->ShowRewardPanel("再来一次", [&] { paid += 10; });
    DialogButton("RewardDialog", "Button_Yes")->Press();
    EXPECT_FALSE(Dialog("RewardDialog")->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowReward:Reward"});
    Answer("Reward");
    Eng().StepFrames(1);
    EXPECT_EQ(paid, 11);
    // The lookup attached each button once.
    EXPECT_EQ(DialogButton("RewardDialog", "Button_Yes")->onClick.Count(), 1u);
}

TEST_F(AdEmptyTest, TheDialogOnlyFormShowsTheTextStartsTheVideoAndPaysNothing) {
    StartScene(WaitingHost());
    Eng().StepFrames(1);
    int paid = 0;
    ads_->ShowRewardPanel("", [&] { ++paid; });
    // Without a callback the dialog opens and the video starts in the same call, with no wait for
    // Yes; hence two requests to the host, one from each offer.
    ads_->ShowRewardPanel("谢谢观看");
    EXPECT_TRUE(Dialog("RewardDialog")->activeSelf());
    EXPECT_EQ(ads_->DialogText()->text, "谢谢观看");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ADShowReward:Reward", "ADShowReward:Reward"}));
    Answer("Reward");
    Eng().StepFrames(1);
    EXPECT_EQ(paid, 0) << "the newer offer replaced the pending reward";
}

TEST_F(AdEmptyTest, TheLoopDialogStaysAwayFromTheTitleScreen) {
    StartScene(WaitingHost(), "Menu");
    TakeCalls();
    ads_->ShowLoopDialog();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(Dialog("LoopDialog")->activeSelf());
}

TEST_F(AdEmptyTest, TheLoopDialogOffersAVideoOrAnInterstitial) {
    StartScene(WaitingHost());
    Eng().StepFrames(1);
    TakeCalls();
    ads_->ShowLoopDialog();
    // Opening the dialog already asks for a native advertisement; No then adds an interstitial.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowNative"});
    ASSERT_TRUE(Dialog("LoopDialog")->activeSelf());
    DialogButton("LoopDialog", "Button_No")->Press();
    EXPECT_FALSE(Dialog("LoopDialog")->activeSelf());
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowChaPing"});

    int paid = 0;
    // Stands in for an offer still pending from earlier. By the time the loop's video is answered
    // it must be gone, or a video watched for nothing would pay it.
    ads_->onReward = [&] { ++paid; };
    ads_->ShowLoopDialog();
    // Opening the dialog again asked for another native advertisement; it is taken out here so
    // that only the calls from Yes remain.
    TakeCalls();
    DialogButton("LoopDialog", "Button_Yes")->Press();
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowReward:Reward"});
    Answer("Reward");
    Eng().StepFrames(1);
    EXPECT_EQ(paid, 0) << "the loop's video pays nothing and replaced the earlier offer";
}

TEST_F(AdEmptyTest, LoadingShowsItsPanelForFourSecondsOfRealTimeAlsoWhilePaused) {
    StartScene();
    GameObject* panel = Eng().scenes().ActiveScene().CreateObject("LoadingPanel");
    panel->SetActive(false);
    Time::SetTimeScale(0);
    ads_->Loading(panel);
    EXPECT_TRUE(panel->activeSelf());
    // The two steps bracket the limit: at 3.9 seconds the panel still shows, at 4.1 it is gone.
    // With the time scale at 0, a wait in game time would never end.
    Eng().StepSeconds(3.9);
    EXPECT_TRUE(panel->activeSelf());
    Eng().StepSeconds(0.2);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(AdEmptyTest, DeletePlayerPrefsClearsTheStoreAtCreation) {
    game::PlayerPrefs::SetInt("HasBeenShowChestPanel", 1);
    extra_ = [](Scene& s) {
        auto* clearing = test::AddAdvertising(s, false);
        clearing->deletePlayerPrefs = true;
    };
    StartScene();
    EXPECT_EQ(game::PlayerPrefs::GetInt("HasBeenShowChestPanel"), 0);
    game::PlayerPrefs::Reload();
    // GetInt gives 0 both for a missing key and for a stored zero; HasKey tells them apart, here
    // after the store has been read again.
    EXPECT_FALSE(game::PlayerPrefs::HasKey("HasBeenShowChestPanel"));
}

TEST_F(AdEmptyTest, PlatformViewsFollowThePlatform) {
    struct Case {
        Platform platform;
        bool platShown;
        Color loading;
    };
    for (const Case& c : {Case{Platform::VIVO, false, Color{1, 1, 1, 1}}, Case{Platform::MI, false, Color{0, 0, 0, 1}},
                          Case{Platform::OPPO, true, Color{1, 1, 1, 1}}}) {
        AdEmpty::platform = c.platform;
        test::AdsScenes scenes;
        GameObject *platObject = nullptr, *image = nullptr;
        scenes.Register("Main", [&](Scene& s) {
            platObject = s.CreateObject("Plat");
            platObject->AddComponent<game::plat>();
            image = &CreateUiObject("LoadingImage", nullptr)->gameObject();
            image->AddComponent<Image>();
            image->AddComponent<game::HideLoadingImage>();
        });
        scenes.Load("Main");
        EXPECT_EQ(platObject->activeSelf(), c.platShown);
        Color got = image->GetComponent<Image>()->color;
        // Red alone separates the two expected colours, 1 for white and 0 for black.
        EXPECT_EQ(got.r, c.loading.r);
        EXPECT_EQ(got.a, 1);
    }
}

TEST_F(AdEmptyTest, GameOverAsksForAnInterstitialEachTimeItAppears) {
    StartScene();
    GameObject* view = Eng().scenes().ActiveScene().CreateObject("GameOverView");
    // Switched off before the component is added, so the two activations in the loop are the only
    // times the view appears.
    view->SetActive(false);
    view->AddComponent<game::GameOver>();
    TakeCalls();
    for (int i = 0; i < 2; ++i) {
        view->SetActive(true);
        view->SetActive(false);
    }
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ADShowChaPing", "ADShowChaPing"}));
    EXPECT_EQ(log_.Count("游戏结束"), 2u);
}

TEST_F(AdEmptyTest, TheGamesRequestsReachTheControllerWhileItLives) {
    StartScene(WaitingHost("OPPO"));
    TakeCalls();
    game::NativeAdvertising::Request(true);
    game::PlayfieldLinks::Call(game::PlayfieldLinks::ADShowChaPing);
    int paid = 0;
    game::PlayfieldLinks::Call(game::PlayfieldLinks::ShowRewardPanel, std::string(),
                               std::function<void()>([&] { ++paid; }));
    // On OPPO the interstitial is turned into a native advertisement, hence two ADShowNative. The
    // reward request has an empty text and goes straight to the video.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ADShowNative", "ADShowNative", "ADShowReward:Reward"}));
    engine::Destroy(&ads_->gameObject());
    // The destruction is carried out at the end of the frame. After it every route into the
    // controller has to be empty, since a handler left behind would call into a destroyed object.
    Eng().StepFrames(1);
    EXPECT_FALSE(game::NativeAdvertising::HasHandler());
    EXPECT_FALSE(game::PlayfieldLinks::ADShowChaPing);
    EXPECT_FALSE(game::PlayfieldLinks::ShowRewardPanel);
    EXPECT_FALSE(HostBridge::HasReceiver("AdEmpty", "ReceiveRewardFromAndroid"));
}

}  // namespace
}  // namespace adstest
