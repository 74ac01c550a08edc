// The popup controller with real windows in real scenes: the list of open popups and its
// focus, exclusions, game time, scene changes, the platform overlay's pause, and the tutorial.
#include <set>

#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/scenes/NativeAdvertising.h"
#include "tests/support/PopupFixture.h"

using namespace popuptest;

namespace {

using PopupFlow = PopupFixture;

// Copies the open windows in list order, so that one comparison checks both which are open and
// their order. The pointers are good only until the scene is unloaded.
std::vector<PopupWindow*> Open() {
    std::vector<PopupWindow*> out;
    for (auto& w : PopupController::Instance()->ActivePopups) out.push_back(w.Get());
    return out;
}

TEST_F(PopupFlow, SettingsOpenedFromPauseGiveTheFocusBackAndTimeRunsOnlyAfterContinue) {
    Start("Main");
    auto* pause = static_cast<PauseWindow*>(Popups().Pause());
    auto* settings = Popups().Settings();
    // The windows exist in the scene before they are shown, so they can be fetched while closed.
    ASSERT_TRUE(pause && settings);

    Popups().Show({PopupType::Pause});
    EXPECT_EQ(Time::timeScale(), 0);
    pause->Settings();
    // The newest popup goes to the end of the list and has the focus; the pause window stays open
    // below it.
    EXPECT_EQ(Open(), (std::vector<PopupWindow*>{pause, settings}));
    EXPECT_EQ(Popups().Focus(), settings);
    EXPECT_EQ(Time::timeScale(), 0);
    Settle();
    EXPECT_TRUE(settings->IsPrimary());
    EXPECT_FALSE(pause->IsPrimary());

    Popups().Hide({PopupType::Settings});
    EXPECT_EQ(Open(), (std::vector<PopupWindow*>{pause}));
    EXPECT_EQ(Popups().Focus(), pause);
    // Time stays stopped because one popup is still open; it restarts only when the list is empty.
    EXPECT_EQ(Time::timeScale(), 0);

    pause->ContinueGame();
    EXPECT_TRUE(Open().empty());
    EXPECT_EQ(Popups().Focus(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(log_.Contains("Time scale: 1"));
    EXPECT_TRUE(log_.Contains("Time scale: 0"));
}

TEST_F(PopupFlow, HidingAKindThatIsNotOpenStillSetsTimeAndLogs) {
    Start("Menu");
    // A value that is neither 0 nor 1, so the 1 below must have been written by Hide.
    Time::SetTimeScale(0.5f);
    log_.Clear();
    Popups().Hide({PopupType::Credits});
    EXPECT_EQ(CountLines(), (std::vector<std::string>{"Active Popups: 0"}));
    EXPECT_EQ(Time::timeScale(), 1);
    // A kind without a window in this scene is handled the same way.
    Popups().Hide({PopupType::Pause});
    // The log isn't cleared in between, so two lines mean one for each Hide.
    EXPECT_EQ(CountLines().size(), 2u);
}

TEST_F(PopupFlow, ShowingAnOpenWindowAgainChangesNothingButStillApplies) {
    Start("Menu");
    Popups().Show({PopupType::Credits});
    Time::SetTimeScale(1);  // something else restarted time meanwhile
    log_.Clear();
    Popups().Show({PopupType::Credits});
    EXPECT_EQ(Popups().ActivePopupsCount(), 1);
    // The list didn't change, yet Show stops time again: the time scale is set from the number of
    // open popups on each call, not only when that number changes.
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(CountLines(), (std::vector<std::string>{"Active Popups: 1"}));
}

TEST_F(PopupFlow, AnExcludedPopupIsRefusedWithoutAWord) {
    Start("Main");
    Popups().Show({PopupType::Loose});
    Time::SetTimeScale(0.25f);  // to see that nothing touches it
    log_.Clear();
    Popups().Show({PopupType::Pause});
    // The open loss window keeps the pause window out: no list entry, no enabled window, no log
    // line and no change of time.
    EXPECT_EQ(Open(), (std::vector<PopupWindow*>{Popups().Loose()}));
    EXPECT_FALSE(Popups().Pause()->IsEnabled());
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(Time::timeScale(), 0.25f);
    // Closing is never refused.
    Popups().Hide({PopupType::Pause});
    EXPECT_EQ(CountLines().size(), 1u);
}

TEST_F(PopupFlow, ASceneChangeClosesEveryPopupInOrder) {
    Start("Menu");
    // Entering Main from another scene can open the tutorial, which would spoil the final count of
    // 0.
    NoTutorial();
    Popups().Show({PopupType::Settings, PopupType::Credits});
    ASSERT_EQ(Popups().ActivePopupsCount(), 2);
    log_.Clear();
    Load("Main");
    // The popups are closed one at a time, each with its own log line: from 2 open to 1, then to
    // 0.
    EXPECT_EQ(CountLines(), (std::vector<std::string>{"Active Popups: 1", "Active Popups: 0"}));
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(engine_.scenes().ActiveSceneName(), "Main");
}

TEST_F(PopupFlow, NoPopupIsPrimaryWhileTheOverlayFades) {
    Start("Main");
    Popups().Show({PopupType::Pause});
    Settle();
    PopupWindow* pause = Popups().Pause();
    EXPECT_TRUE(pause->IsPrimary());
    SceneController::Instance()->LoadScene("Main");
    ASSERT_TRUE(SceneController::Instance()->IsTransition());
    // Being primary takes more than the focus: during the transition the window keeps its focus
    // but isn't primary, so menus leave the selection alone.
    EXPECT_FALSE(pause->IsPrimary());
    EXPECT_TRUE(pause->IsFocus());
}

TEST_F(PopupFlow, ShowingAndHidingDriveTheWindowsLayersAndAnimators) {
    Start("Menu");
    PopupWindow* credits = Popups().Credits();
    // An inner layer that happens to be switched off as a whole still follows the window.
    RectTransform* inner = CreateUiObject("Inner", &credits->transform());
    // Added after the window was built, so the window has to find its inner layers when it is
    // shown or hidden, inactive ones included.
    auto* innerLayer = inner->gameObject().AddComponent<GraphicRaycaster>();
    inner->gameObject().SetActive(false);
    auto* animator = credits->gameObject().GetComponent<Animator>();
    auto* layer = credits->gameObject().GetComponent<GraphicRaycaster>();

    Popups().Show({PopupType::Credits});
    // No frame runs between Show and these checks: layers, the animator flag and the selection
    // switch at once, and only the fade takes time.
    EXPECT_TRUE(credits->IsEnabled());
    EXPECT_TRUE(layer->enabled());
    EXPECT_TRUE(innerLayer->enabled());
    EXPECT_TRUE(animator->GetBool("IsVisible"));
    ASSERT_FALSE(credits->Selectables.empty());
    EXPECT_EQ(Selected(), &credits->Selectables.front()->gameObject());  // showing selects the first entry

    Popups().Hide({PopupType::Credits});
    EXPECT_FALSE(credits->IsEnabled());
    EXPECT_FALSE(layer->enabled());
    EXPECT_FALSE(innerLayer->enabled());
    EXPECT_FALSE(animator->GetBool("IsVisible"));
    // SetActive reports whether it changed anything, so a repeated hide gives false.
    EXPECT_FALSE(credits->SetActive(false));  // already hidden
}

TEST_F(PopupFlow, TheFadeRunsOnRealTimeWhileGameTimeStands) {
    Start("Menu");
    PopupWindow* credits = Popups().Credits();
    auto* group = credits->gameObject().GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->alpha, 0);
    Popups().Show({PopupType::Credits});
    ASSERT_EQ(Time::timeScale(), 0);
    // Two frames land in the middle of the fade. Were it driven by game time, which stands at 0,
    // alpha would still be 0 here.
    engine_.StepFrames(2);
    EXPECT_GT(group->alpha, 0);
    EXPECT_LT(group->alpha, 1);
    // The window grows while it fades in, and both have to end at exactly 1.
    EXPECT_LT(credits->transform().localScale().x, 1);
    Settle();
    EXPECT_EQ(group->alpha, 1);
    EXPECT_EQ(credits->transform().localScale().x, 1);
}

TEST_F(PopupFlow, AKindOutsideTheTableIsNotSupported) {
    Start("Menu");
    // Values past either end of the table throw, while a known kind without a window in this scene
    // gives null. Callers have to handle the two apart.
    EXPECT_THROW(Popups().GetPopUp(static_cast<PopupType>(5)), NotSupportedError);
    EXPECT_THROW(Popups().GetPopUp(static_cast<PopupType>(-1)), NotSupportedError);
    EXPECT_EQ(Popups().GetPopUp(PopupType::Pause), nullptr);  // a kind this scene has no window of
    EXPECT_FALSE(Popups().IsActive(PopupType::Pause));
}

TEST_F(PopupFlow, AWindowThatIsGoneNoLongerCountsAsOpen) {
    Start("Menu");
    Popups().Show({PopupType::Credits});
    // Unloaded without the scene controller (no scene-change close): the entry is dropped.
    engine_.scenes().LoadScene("Menu");
    // Checked before any call that could tidy the list, so the count itself must leave out windows
    // that were destroyed.
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);
    Popups().Hide({PopupType::Credits});
    EXPECT_TRUE(Popups().ActivePopups.empty());
    EXPECT_EQ(Popups().Focus(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PopupFlow, TearDownStartsTimeAgain) {
    Start("Main");
    Popups().Show({PopupType::Pause});
    ASSERT_EQ(Time::timeScale(), 0);
    // Destroyed while a popup is open and time stands. Nothing else would start time again, since
    // the list goes with the controller.
    Destroy(&Popups().gameObject());
    Settle(1);
    // Instance must give null after the destruction, not a dangling pointer.
    EXPECT_EQ(PopupController::Instance(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PopupFlow, ThePlatformOverlayPausesOnlyThePlayScene) {
    Start("Menu");
    NoTutorial();
    // Losing the focus in the title scene opens nothing.
    InputSystem::FocusChanged().Invoke(false);
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);

    Load("Main");
    InputSystem::FocusChanged().Invoke(false);  // the overlay opens
    // Losing the focus is enough to pause; the player need not come back first.
    EXPECT_EQ(Open(), (std::vector<PopupWindow*>{Popups().Pause()}));
    InputSystem::FocusChanged().Invoke(true);  // and closes: still one pause
    EXPECT_EQ(Popups().ActivePopupsCount(), 1);

    // Closing it with the pause already gone opens it again.
    static_cast<PauseWindow*>(Popups().Pause())->ContinueGame();
    InputSystem::FocusChanged().Invoke(true);
    EXPECT_EQ(Popups().ActivePopupsCount(), 1);
    // Exactly one watcher: the copy the reloaded scene brought along took no part.
    EXPECT_EQ(InputSystem::FocusChanged().Count(), 1u);
}

TEST_F(PopupFlow, TheWindowsFirstFocusIsNoOverlayClosing) {
    Start("Main");
    // No loss of focus came before this gain, so it opens nothing. In the test above the same
    // event opened the pause window after an earlier loss.
    InputSystem::FocusChanged().Invoke(true);  // the window appears and takes the focus
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);
    InputSystem::FocusChanged().Invoke(false);
    EXPECT_TRUE(Popups().IsActive(PopupType::Pause));
}

TEST_F(PopupFlow, TheTutorialOpensWhenThePlaySceneIsEnteredFromAnother) {
    struct Case {
        const char* first;
        const char* then;  // null: no scene change
        bool tutorialSetting;
        bool shown;
    };
    // The tutorial needs all three: a scene change, from a different scene, with the setting on.
    // Each row that expects false lacks just one of them.
    const Case cases[] = {
        {"Main", nullptr, true, false},  // the scene the run starts in
        {"Menu", "Main", true, true},
        {"Main", "Main", true, false},  // a restart
        {"Menu", "Main", false, false},
    };
    for (const Case& c : cases) {
        // A new engine for each row, so that the scene history and popups of one row can't reach
        // the next.
        Engine local;
        local.scenes().Register("Menu", [](Scene& s) { AddPersistent(s); });
        local.scenes().Register("Main", [](Scene& s) {
            AddPersistent(s);
            auto* tutorial = AddWindow<TutorialWindow>(&AddCanvas()->transform(), "Tutorial");
            // Reads the setting each time it is asked, so a value set after the scene was built
            // still counts.
            tutorial->TutorialEnabled = [] {
                return SettingsController::Instance()->Settings().TutorialEnabled().Value();
            };
        });
        local.scenes().LoadScene(c.first);
        // Has to follow the first load, which creates the settings controller, and come before the
        // change to the second scene.
        SettingsController::Instance()->Settings().TutorialEnabled().SetValue(c.tutorialSetting);
        local.StepFrames(30);
        if (c.then) {
            SceneController::Instance()->LoadScene(c.then);
            // Covers the fade and the load, so the second scene is up when the popup is checked.
            local.StepFrames(60);
        }
        EXPECT_EQ(PopupController::Instance()->IsActive(PopupType::Tutorial), c.shown)
            << c.first << " -> " << (c.then ? c.then : "-") << " setting " << c.tutorialSetting;
    }
}

TEST_F(PopupFlow, TheLossWindowShowsTheScoresInItsOwnWords) {
    Start("Main");
    auto* loose = static_cast<LooseWindow*>(Popups().Loose());
    auto* score = CreateUiObject("Score", &loose->transform())->gameObject().AddComponent<Text>();
    auto* best = CreateUiObject("Best", &loose->transform())->gameObject().AddComponent<Text>();
    loose->score = score;
    loose->highscore = best;
    // A type local to this test, so the panel can depend only on members with these names and not
    // on one particular event class.
    struct Event {
        int Score;
        int Highscore;
    };
    loose->DisplayLoosePanel(Event{1234, 98765});
    EXPECT_EQ(score->text, "分数: 1234");
    EXPECT_EQ(best->text, "最高分: 98765");
    // A second call replaces the text instead of adding to it, and negative and zero scores are
    // shown as they are.
    loose->DisplayLoosePanel(Event{-5, 0});
    EXPECT_EQ(score->text, "分数: -5");
    EXPECT_EQ(best->text, "最高分: 0");
}

TEST_F(PopupFlow, TheWindowsButtonsChangeScene) {
    Start("Main");
    Popups().Show({PopupType::Loose});
    static_cast<LooseWindow*>(Popups().Loose())->ReturnTitle();
    Settle(60);
    EXPECT_EQ(engine_.scenes().ActiveSceneName(), "Menu");
    // The scene change closed the loss window; the button itself need not hide it first.
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);

    int ads = 0;
    // Installed only now, so the count below covers the way back from the pause window and not the
    // one from the loss window above.
    NativeAdvertising::SetHandler([&](bool show) { ads += show; });
    Load("Main");
    Popups().Show({PopupType::Pause});
    static_cast<PauseWindow*>(Popups().Pause())->ReturnTitle();
    // Time runs again as soon as the button is pressed, before the new scene has loaded.
    EXPECT_EQ(Time::timeScale(), 1);
    Settle(60);
    EXPECT_EQ(engine_.scenes().ActiveSceneName(), "Menu");
    EXPECT_EQ(ads, 1);
    // Removed because it refers to the local counter.
    NativeAdvertising::SetHandler(nullptr);
}

TEST(Credits, NineProjectsWithTheirWebPages) {
    // Equal addresses collapse in the set, so its size counts different pages.
    std::set<std::string_view> urls;
    for (const auto& p : CreditsWindow::Projects) {
        EXPECT_FALSE(p.Name.empty());
        EXPECT_TRUE(p.Url.rfind("https://", 0) == 0 || p.Url.rfind("http://", 0) == 0) << p.Url;
        urls.insert(p.Url);
    }
    EXPECT_EQ(urls.size(), 9u);
}

}  // namespace
