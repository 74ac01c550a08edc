// The reward chest, its manager and the reward buttons: when the chest may show, the panel for
// the orientation, tapping and draining, the video at a quarter full and the opening after it,
// the unlock of the first reward button still shown, and keys that outlive a restart.
#include <regex>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/ads/ADButton.h"
#include "game/ads/AdModuleManager.h"
#include "game/ads/ChestPanel.h"
#include "game/ads/PlayerPrefs.h"
#include "game/playfield/Links.h"
#include "tests/game/ads/AdsFixture.h"

namespace adstest {
namespace {

using Nerith::AdModule::AdModuleManager;
using Nerith::AdModule::ChestPanel;

// A chest panel as the scene data builds one: buttons, bar, tip panel with its RewardText.
ChestPanel* AddChestPanel(Scene& s, const std::string& name) {
    // The root has no parent, and the panel's parts are built as its children, so switching the
    // root on or off shows or hides the whole panel.
    RectTransform* root = CreateUiObject(name, nullptr);
    // The component is added before its fields are filled, so whatever a ChestPanel does on being
    // added must not count on its buttons, bar or tip being there yet.
    auto* chest = root->gameObject().AddComponent<ChestPanel>();
    chest->openChestButton = test::AddPlainButton(&root->transform(), "OpenChest");
    GameObject* tip = &CreateUiObject("TipRewardPanel", &root->transform())->gameObject();
    CreateUiObject("RewardText", &tip->transform())->gameObject().AddComponent<Text>();
    chest->okButton = test::AddPlainButton(&tip->transform(), "Ok");
    chest->TipRewardPanel = tip;
    chest->progressBar = CreateUiObject("Bar", &root->transform())->gameObject().AddComponent<Image>();
    chest->chestAnim = root->gameObject().AddComponent<Animator>();
    tip->SetActive(false);
    // Both the tip and the root end up switched off, because the tests read activeSelf as the sign
    // that the chest was shown; a root left on would make those checks pass without any show.
    root->gameObject().SetActive(false);
    (void)s;
    return chest;
}

// Holds the scene's manager, panels and buttons as raw pointers that the scene builder fills in.
// They belong to the scene, so they are valid only while that scene and the object they point to
// live; a later Start or StartScene assigns new ones.
class ChestTest : public AdsFixture {
protected:
    // The scene with a manager (configured by `setup`), both panels and three reward buttons.
    void Start(std::function<void(AdModuleManager&)> setup = {}, game::DesktopHostOptions host = {}) {
        // The builder is kept in extra_ and runs when the scene loads, which is why it is set
        // before StartScene. It captures setup by value because it can run again after Start has
        // returned, as it does when a test calls StartScene a second time.
        extra_ = [this, setup](Scene& s) {
            manager_ = s.CreateObject("AdModuleManager")->AddComponent<AdModuleManager>();
            manager_->chestPanel_H = horizontal_ = AddChestPanel(s, "ChestPanel_H");
            manager_->chestPanel_V = vertical_ = AddChestPanel(s, "ChestPanel_V");
            // The options are set after both panels are linked and before the first frame is
            // stepped, so rules that act from the manager's start, such as showChestOnGameStart,
            // already see them.
            if (setup) setup(*manager_);
            GameObject* tools = s.CreateObject("Tools");
            for (const char* name : {"First", "Second", "Third"}) {
                GameObject* parent = &CreateUiObject(name, &tools->transform())->gameObject();
                // The three reward buttons share the object name Lock and differ only in their
                // parent, so a key taken from the parent's name gives First, Second and Third,
                // while one taken from the button itself would collide.
                test::AddPlainButton(&parent->transform(), "Lock");
                auto* b = parent->transform().Find("Lock")->gameObject().AddComponent<game::ADButton>();
                b->adKeyType = game::AdKeyType::ParentName;
                // The list is appended to on each build and is not emptied here. A test that loads
                // the scene twice must clear it first, or indexes 0 to 2 would still point at the
                // buttons of the earlier scene.
                buttons_.push_back(b);
            }
        };
        StartScene(host);
        // One frame is stepped so that tests can look at the result of the start-up straight away,
        // for example the EnableAD value that the manager has read from the host.
        Eng().StepFrames(1);
    }
    // The default of 30 seconds is longer than the tests here step after asking for a video, so
    // the answer they examine is the one they send themselves through the host bridge.
    game::DesktopHostOptions AdHost(float seconds = 30) {
        game::DesktopHostOptions o;
        o.enableAd = true;
        o.adSeconds = seconds;
        return o;
    }
    // Taps every `gap` seconds until the bar reaches `fill` or `taps` taps were made.
    int TapUntil(ChestPanel& chest, float fill, double gap, int taps = 200) {
        // The fill is checked before each tap, so a bar already at the goal gets none. A tap adds
        // 0.025 to the target, so reaching 0.25 from empty takes ten taps or more; the limit on
        // taps ends the loop if the bar drains as fast as it fills.
        int n = 0;
        while (chest.Fill() < fill && n < taps) {
            chest.OpenChest();
            ++n;
            Eng().StepSeconds(gap, 0.02);
        }
        return n;
    }

    AdModuleManager* manager_ = nullptr;
    ChestPanel *horizontal_ = nullptr, *vertical_ = nullptr;
    std::vector<game::ADButton*> buttons_;
};

// Portrait upside down goes to the horizontal panel along with both landscape orientations, so a
// plain test for "taller than wide" would not be enough in the selection.
TEST_F(ChestTest, ThePortraitPanelIsOnlyForTheUprightPortraitOrientation) {
    Start();
    struct Case {
        ScreenOrientation orientation;
        bool portraitPanel;
    };
    for (const Case& c :
         {Case{ScreenOrientation::Portrait, true}, Case{ScreenOrientation::PortraitUpsideDown, false},
          Case{ScreenOrientation::LandscapeLeft, false}, Case{ScreenOrientation::LandscapeRight, false}}) {
        manager_->SelectChestPanelFor(c.orientation);
        EXPECT_EQ(manager_->currentChestPanel.Get(), c.portraitPanel ? vertical_ : horizontal_);
    }
    // At 720 by 1280 the screen is upright, and ShowChestPanel must work out the panel by itself,
    // without a call to SelectChestPanelFor just before it.
    Screen::SetSize(720, 1280);
    manager_->ShowChestPanel();
    EXPECT_TRUE(vertical_->gameObject().activeSelf());
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    // The screen size is global and not part of the scene, so it is put back for the tests that
    // run after this one.
    Screen::SetSize(Screen::HeadlessWidth, Screen::HeadlessHeight);
}

TEST_F(ChestTest, ShownOnceStaysShownAcrossARestartUntilTheStoreIsCleared) {
    Start([](AdModuleManager& m) { m.showChestOnlyOnce = true; });
    manager_->ShowChestPanel();
    EXPECT_TRUE(horizontal_->gameObject().activeSelf());
    // The panel has to be closed before the second request; otherwise it would still be active and
    // a refused show could not be told from a granted one.
    horizontal_->ClosePanel();
    manager_->ShowChestPanel();
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    // A new run reads the store from its file.
    game::PlayerPrefs::Reload();
    EXPECT_EQ(game::PlayerPrefs::GetInt(AdModuleManager::ShownKey), 1);
    manager_->ShowChestPanel();
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    // Clearing the store lifts the rule within the same run, so the manager has to consult the
    // store on each request and must not remember the first show in a field of its own.
    game::PlayerPrefs::DeleteAll();
    manager_->ShowChestPanel();
    EXPECT_TRUE(horizontal_->gameObject().activeSelf());
}

TEST_F(ChestTest, TheCoolDownCountsPhysicsStepsOfGameTime) {
    // The first show starts a wait of 300 seconds. The steps below add up to 299.5 seconds, which
    // is still refused, then 5 seconds at time scale 0 that add nothing, then 0.6 more, which
    // makes 300.1 and lets the chest show.
    Start([](AdModuleManager& m) { m.showChestHaveCD = true; });
    manager_->ShowChestPanel();
    horizontal_->ClosePanel();
    EXPECT_FLOAT_EQ(manager_->chestCDTimer, 300);
    Eng().StepSeconds(299.5, 0.1);
    manager_->ShowChestPanel();
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    // Game time that stands counts nothing.
    Time::SetTimeScale(0);
    Eng().StepSeconds(5, 0.1);
    manager_->ShowChestPanel();
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    // The scale must return to 1 before the last steps, because at 0 the remaining half second of
    // the wait would never pass.
    Time::SetTimeScale(1);
    Eng().StepSeconds(0.6, 0.02);
    manager_->ShowChestPanel();
    EXPECT_TRUE(horizontal_->gameObject().activeSelf());
}

TEST_F(ChestTest, ADelayedShowChecksTheRulesFirstAndThenWaitsGameTime) {
    Start([](AdModuleManager& m) { m.activeByEnableAD = true; });
    ASSERT_FALSE(manager_->EnableAD);
    // The routine count is taken before the request, so that an unchanged count proves the refusal
    // came at once and not at the end of a wait that was started anyway.
    size_t routines = Eng().RoutineCount();
    manager_->ShowChestPanel(0.5f);
    EXPECT_EQ(Eng().RoutineCount(), routines) << "a refused request starts no wait";

    // Capital letters are used on purpose: the value is compared without regard to case. The wait
    // of 0.5 seconds is then checked on both sides, at 0.4 and at 0.6 seconds.
    manager_->SetEnableAD("TRUE");
    manager_->ShowChestPanel(0.5f);
    Eng().StepSeconds(0.4, 0.02);
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    manager_->SetEnableAD("false");  // not checked again after the wait
    Eng().StepSeconds(0.2, 0.02);
    EXPECT_TRUE(horizontal_->gameObject().activeSelf());
}

TEST_F(ChestTest, OnGameStartTheChestShowsThreeSecondsOfGameTimeAfterTheManagerStarts) {
    // The run with the option off shows that the chest appears because of the option and not for
    // some other reason. The two checks fall at 2.9 and 3.1 seconds, on either side of the three
    // seconds.
    for (bool onStart : {true, false}) {
        SCOPED_TRACE(onStart);
        // Start builds the scene anew in the second round and appends three more buttons, so the
        // pointers from the first round are dropped here.
        buttons_.clear();
        Start([onStart](AdModuleManager& m) { m.showChestOnGameStart = onStart; });
        Eng().StepSeconds(2.9, 0.02);
        EXPECT_FALSE(horizontal_->gameObject().activeSelf());
        Eng().StepSeconds(0.2, 0.02);
        EXPECT_EQ(horizontal_->gameObject().activeSelf(), onStart);
    }
}

// The editor's labels sit beside the rules they name; a copied line would show one label twice.
TEST(ChestLabels, EachRuleCarriesALabelOfItsOwn) {
    std::set<std::string_view> seen;
    for (const game::LabelAttribute& label :
         {AdModuleManager::ShowChestOnGameStartLabel, AdModuleManager::ShowChestOnlyOnceLabel,
          AdModuleManager::ShowChestHaveCDLabel, AdModuleManager::ShowChestCDLabel,
          AdModuleManager::ActiveByEnableADLabel}) {
        EXPECT_FALSE(label.Name.empty());
        // The insertion reports false for a name that is already in the set, so a label repeated
        // between two rules fails here and its text is printed.
        EXPECT_TRUE(seen.insert(label.Name).second) << label.Name;
    }
}

TEST_F(ChestTest, EnableADIsReadFromTheHostAndSetByItsCallback) {
    struct Case {
        const char* value;
        bool enabled;
    };
    // EnableAD is already true after Start, before any callback is sent in this test, which shows
    // that the manager reads the host's field itself. The loop then covers the second way in, the
    // callback.
    Start({}, AdHost());
    EXPECT_TRUE(manager_->EnableAD);
    EXPECT_TRUE(log_.Contains("获取 EnableAD:True"));
    EXPECT_TRUE(log_.Contains("EnableAD : True"));
    for (const Case& c : {Case{"true", true}, Case{"False", false}, Case{"tRuE", true}, Case{"yes", false},
                          Case{"", false}, Case{" true", false}}) {
        // The message waits in the bridge's queue until the next frame, hence the step before the
        // check. The whole text must be the word true in any case of letters: " true" with its
        // leading blank counts as false, and so do "yes" and the empty text.
        HostBridge::SendMessage("AdModuleManager", "SetEnableAD", c.value);
        Eng().StepFrames(1);
        EXPECT_EQ(manager_->EnableAD, c.enabled) << '"' << c.value << '"';
    }
}

TEST_F(ChestTest, TheHostHidesTheChestAfterItsSecondsOrAtOnceForANonNumber) {
    Start();
    manager_->ShowChestPanel();
    // Sent through the bridge, the text "0.5" is read as seconds: the panel is still there after
    // 0.4 seconds and gone after 0.6.
    HostBridge::SendMessage("AdModuleManager", "HideChestPanel", "0.5");
    Eng().StepSeconds(0.4, 0.02);
    EXPECT_TRUE(horizontal_->gameObject().activeSelf());
    Eng().StepSeconds(0.2, 0.02);
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());

    manager_->ShowChestPanel();
    // This call goes straight to the manager, so no frame is needed, and the panel must be gone as
    // soon as it returns. A text that cannot be read as a number therefore hides the chest and
    // does not leave it open for good.
    manager_->HideChestPanel("soon");
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    EXPECT_TRUE(log_.Contains("HideChestPanel: \"soon\" is not a number of seconds"));
}

TEST_F(ChestTest, WithoutAdvertisementsTheChestOpensAfterFortyQuickTaps) {
    Start();
    // With 0.025 for a tap, 39 taps reach 0.975 and 40 reach exactly 1. Showing the panel starts
    // again from zero, so the taps of the first round do not help the second.
    for (int taps : {39, 40}) {
        SCOPED_TRACE(taps);
        manager_->ShowChestPanel();
        ASSERT_FALSE(horizontal_->adTag);
        for (int i = 0; i < taps; ++i) {
            horizontal_->OpenChest();
            // A gap of 0.1 seconds is too short for the bar to begin draining, so the taps add up
            // in full.
            Eng().StepSeconds(0.1, 0.02);
        }
        // The bar is given a little more time after the last tap, short enough that the drain does
        // not set in and take the full bar back below 1.
        Eng().StepSeconds(0.25, 0.02);
        EXPECT_EQ(horizontal_->chestIsOpen, taps == 40);
        horizontal_->ClosePanel();
    }
    EXPECT_FALSE(log_.Contains("未启用广告 EnableAD:False")) << "without adTag no video is considered";
}

TEST_F(ChestTest, TheBarDrainsAfterAPauseInTapping) {
    Start();
    manager_->ShowChestPanel();
    // Eight taps without a frame between them make 0.2. After 0.3 seconds nothing has drained yet;
    // ten more seconds take away 0.1, a rate of 0.01 a second. The tolerance of 0.002 covers the
    // moment at which the drain begins.
    for (int i = 0; i < 8; ++i) horizontal_->OpenChest();
    Eng().StepSeconds(0.3, 0.02);
    float target = horizontal_->fillAmountTarget;
    EXPECT_FLOAT_EQ(target, 0.2f);
    Eng().StepSeconds(10, 0.02);
    EXPECT_NEAR(horizontal_->fillAmountTarget, 0.2f - 0.1f, 0.002f);
}

TEST_F(ChestTest, AQuarterFullAsksForTheVideoAndItsEndOpensTheChestWhateverTheOutcome) {
    Start({}, AdHost());
    // Both rounds share this one list. The first opening hides the first button, so the second has
    // to skip it and unlock the next one, which is why the expected index moves from 0 to 1.
    manager_->AddChestPanelReward(std::vector<Ref<game::ADButton>>(buttons_.begin(), buttons_.end()),
                                  "恭喜你解锁新功能");
    struct Case {
        const char* answer;
        size_t unlocked;  // the reward button this opening unlocks
    };
    for (const Case& c : {Case{"fail", 0}, Case{"Reward", 1}}) {
        SCOPED_TRACE(c.answer);
        manager_->ShowChestPanel();
        ASSERT_TRUE(horizontal_->adTag);
        // Calls recorded up to here are thrown away, so the checks below see just those made by
        // tapping in this round.
        TakeCalls();
        TapUntil(*horizontal_, 0.2f, 0.05);
        Eng().StepFrames(1);
        EXPECT_TRUE(TakeCalls().empty()) << "below a quarter full no video is asked for";
        TapUntil(*horizontal_, 0.25f, 0.05);
        Eng().StepFrames(1);
        // Exactly one request is expected, though the bar goes on standing at a quarter over
        // further frames. rewardVideoPlayed is set with the request, before any answer arrives,
        // while the chest stays shut until the answer.
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowReward:宝箱激励"});
        EXPECT_TRUE(horizontal_->rewardVideoPlayed);
        EXPECT_FALSE(horizontal_->chestIsOpen);

        // The answer goes to AdEmpty, which raises RewardVideoEndCallback, and the panel listens
        // there. Since "fail" opens the chest and unlocks a button just as "Reward" does, the
        // panel must not depend on the outcome.
        HostBridge::SendMessage("AdEmpty", "ReceiveRewardFromAndroid", c.answer);
        Eng().StepSeconds(1, 0.02);
        EXPECT_TRUE(horizontal_->chestIsOpen);
        EXPECT_TRUE(horizontal_->TipRewardPanel->activeSelf());
        EXPECT_EQ(horizontal_->TipRewardPanel->transform().Find("RewardText")->gameObject().GetComponent<Text>()->text,
                  "恭喜你解锁新功能");
        EXPECT_FALSE(buttons_[c.unlocked]->gameObject().activeSelf());
        EXPECT_TRUE(buttons_[c.unlocked + 1]->gameObject().activeSelf());
        EXPECT_EQ(game::PlayerPrefs::GetInt(buttons_[c.unlocked]->key), 1);
        horizontal_->ClosePanel();
    }
    EXPECT_EQ(ads_->RewardVideoEndCallback.Count(), 1u) << "the panel registers its handler once";
}

TEST_F(ChestTest, WithoutEnableADTheChestLogsEveryStepAndOpensOnlyByTapping) {
    Start();
    // The tag is set by hand because a host without advertising does not send it. This is the one
    // combination where the panel considers a video and then finds EnableAD off.
    ads_->SetAdTagToTrue();
    manager_->ShowChestPanel();
    TapUntil(*horizontal_, 0.25f, 0.05);
    size_t before = log_.Count("未启用广告 EnableAD:False");
    // A tenth of a second in steps of 0.02 is five frames, and each frame above a quarter writes
    // the line once, hence five more lines.
    Eng().StepSeconds(0.1, 0.02);
    EXPECT_EQ(log_.Count("未启用广告 EnableAD:False"), before + 5);
    EXPECT_TRUE(TakeCalls().empty());
    TapUntil(*horizontal_, 0.99f, 0.05);
    EXPECT_TRUE(horizontal_->chestIsOpen);
}

TEST_F(ChestTest, TheSubmitKeyTapsTheChestAndClosesItsTip) {
    Start();
    // The event system is made before the panel is shown, so that showing the chest can select its
    // button. Submit acts on the selected object, and the test selects nothing itself.
    auto* events = Eng().scenes().ActiveScene().CreateObject("EventSystem")->AddComponent<EventSystem>();
    manager_->ShowChestPanel();
    for (int i = 0; i < 40; ++i) {
        events->Submit();
        Eng().StepSeconds(0.1, 0.02);
    }
    Eng().StepSeconds(0.8, 0.02);
    ASSERT_TRUE(horizontal_->chestIsOpen);
    ASSERT_TRUE(horizontal_->TipRewardPanel->activeSelf());
    // By now the selection must have moved to the tip's button, or this key press would tap the
    // opened chest. After closing, nothing may stay selected, so that a further key press does not
    // reach a hidden button.
    events->Submit();
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
}

TEST_F(ChestTest, AChestWhoseRewardButtonsAreAllHiddenOpensAndUnlocksNothing) {
    Start();
    // With no button left on show there is nothing to unlock, yet the tip still has to appear. The
    // absent keys prove that no hidden button was paid for in passing.
    for (auto* b : buttons_) b->gameObject().SetActive(false);
    manager_->AddChestPanelReward(std::vector<Ref<game::ADButton>>(buttons_.begin(), buttons_.end()), "全部解锁");
    manager_->ShowChestPanel();
    TapUntil(*horizontal_, 0.99f, 0.05);
    Eng().StepSeconds(0.6, 0.02);
    EXPECT_TRUE(horizontal_->TipRewardPanel->activeSelf());
    for (const char* key : {"First", "Second", "Third"}) EXPECT_FALSE(game::PlayerPrefs::HasKey(key)) << key;
}

TEST_F(ChestTest, ShowingThePanelAgainStartsOverWithEachButtonHandledOnce) {
    Start();
    // Three rounds of show, tap and close would leave three handlers on each button and a partly
    // filled bar if showing the panel did not start over.
    for (int i = 0; i < 3; ++i) {
        manager_->ShowChestPanel();
        horizontal_->OpenChest();
        horizontal_->ClosePanel();
    }
    manager_->ShowChestPanel();
    EXPECT_EQ(horizontal_->fillAmountTarget, 0);
    EXPECT_EQ(horizontal_->openChestButton->onClick.Count(), 1u);
    EXPECT_EQ(horizontal_->okButton->onClick.Count(), 1u);
    horizontal_->openChestButton->Press();
    // A single press gives 0.025; a handler registered twice would give 0.05.
    EXPECT_FLOAT_EQ(horizontal_->fillAmountTarget, 0.025f);
    // The tip is switched on by hand to get at its button without filling the bar first.
    horizontal_->TipRewardPanel->SetActive(true);
    horizontal_->okButton->Press();
    EXPECT_FALSE(horizontal_->gameObject().activeSelf());
}

TEST_F(ChestTest, AVideoThatEndsAfterTheChestIsGoneCallsNothingOfIt) {
    Start({}, AdHost());
    manager_->ShowChestPanel();
    TapUntil(*horizontal_, 0.25f, 0.05);
    Eng().StepFrames(1);
    ASSERT_TRUE(horizontal_->rewardVideoPlayed);
    engine::Destroy(&horizontal_->gameObject());
    // Destruction takes effect with the frame, so one must pass before the answer is sent. From
    // here on horizontal_ points to a destroyed object and must not be used.
    Eng().StepFrames(1);
    HostBridge::SendMessage("AdEmpty", "ReceiveRewardFromAndroid", "Reward");
    Eng().StepFrames(1);
    // The panel must take its handler out of the callback when it goes; one left behind would run
    // on the destroyed chest when the video ends.
    EXPECT_EQ(ads_->RewardVideoEndCallback.Count(), 0u);
}

TEST_F(ChestTest, RewardButtonKeysAndAnUnlockThatOutlivesARestart) {
    Start();
    EXPECT_EQ(buttons_[0]->key, "First");
    auto* guid = test::AddPlainButton(nullptr, "GuidLock")->gameObject().AddComponent<game::ADButton>();
    EXPECT_TRUE(
        std::regex_match(guid->key, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    RectTransform* input = test::AddPlainButton(nullptr, "InputLock")->gameObject().GetComponent<RectTransform>();
    // The object is switched off before the component is added, so the kind of key and the key can
    // be set before it becomes active. On an active object the key is made at once, as the
    // generated one above shows, and would take the place of the typed one.
    input->gameObject().SetActive(false);
    auto* keyed = input->gameObject().AddComponent<game::ADButton>();
    keyed->adKeyType = game::AdKeyType::Input;
    keyed->key = "UnlockSkin";
    input->gameObject().SetActive(true);
    EXPECT_EQ(keyed->key, "UnlockSkin");

    // Without advertisements the offer pays at once; the next frame hides the button.
    buttons_[1]->gameObject().GetComponent<Button>()->Press();
    EXPECT_TRUE(log_.Contains("解锁"));
    Eng().StepFrames(1);
    EXPECT_FALSE(buttons_[1]->gameObject().activeSelf());

    // The next run builds the button afresh and hides it from the store's file.
    game::PlayerPrefs::Reload();
    // StartScene runs the builder that Start left in extra_, so the same three buttons are made
    // again; the list is emptied so that index 1 means the new button.
    buttons_.clear();
    StartScene();
    Eng().StepFrames(1);
    EXPECT_FALSE(buttons_[1]->gameObject().activeSelf());
    EXPECT_TRUE(buttons_[0]->gameObject().activeSelf());
}

TEST_F(ChestTest, ThePlayFieldsHandOverReachesTheManager) {
    Start([](AdModuleManager& m) { m.showChestOnlyOnce = true; });
    // The links carry the buttons as plain components, so the manager has to find the ADButton in
    // each of them again. The last check, where the first button disappears, shows that it did.
    std::vector<Ref<Component>> handed(buttons_.begin(), buttons_.end());
    game::PlayfieldLinks::Call(game::PlayfieldLinks::AddChestPanelReward, handed, std::string("恭喜你解锁新功能"));
    game::PlayfieldLinks::Call(game::PlayfieldLinks::ShowChestPanel, 0.5f);
    EXPECT_EQ(horizontal_->rewardString, "恭喜你解锁新功能");
    Eng().StepSeconds(0.6, 0.02);
    EXPECT_TRUE(horizontal_->gameObject().activeSelf());
    // The reward is called directly, without filling the bar, because this test is about the list
    // having arrived and not about the opening.
    horizontal_->videoRewardAction();
    EXPECT_FALSE(buttons_[0]->gameObject().activeSelf());
}

}  // namespace
}  // namespace adstest
