// The settings window in a running title scene: controls that write unsaved changes, cancel
// and apply, the mouse-control choice, the socket switch that only the title screen offers,
// and the window's scene-change handler.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/scenes/NativeAdvertising.h"
#include "tests/support/PopupFixture.h"

using namespace popuptest;

namespace {

// Puts a config.json in the fixture's folder and keeps the settings window of a started Menu
// scene. A test calls WriteConfig before Open, because the saved values have to be there when the
// scene starts.
class SettingsWindowFlow : public PopupFixture {
protected:
    void WriteConfig(const std::string& text) { std::ofstream(folder_.Path() / "config.json") << text; }
    std::filesystem::path ConfigPath() const { return folder_.Path() / "config.json"; }
    // Reads the file anew on each call. A missing file gives empty text, on which parse throws, so
    // callers make sure that the file exists first.
    nlohmann::json ReadConfig() const {
        std::ifstream in(ConfigPath());
        std::stringstream s;
        s << in.rdbuf();
        return nlohmann::json::parse(s.str());
    }
    // Starts the title scene, finds its window and shows it. It returns void because ASSERT_NE
    // leaves the function with a bare return.
    void Open() {
        Start("Menu");
        window_ = static_cast<SettingsWindow*>(Popups().Settings());
        ASSERT_NE(window_, nullptr);
        Popups().Show({PopupType::Settings});
    }
    // Hands out a reference to the controller's record and not a copy, so an assertion after a
    // click or a Cancel sees the value as it then stands.
    static SettingsValues& Values() { return SettingsController::Instance()->Record(); }
    SettingsWindow* window_ = nullptr;
};

TEST_F(SettingsWindowFlow, StartingTurnsMouseControlOnAndCancelLeavesItAsItWasOpened) {
    WriteConfig(R"({"MouseControlEnabled": false, "MouseControlIsDrag": true})");
    Open();
    EXPECT_TRUE(Values().MouseControlEnabled().Value());
    // The file says false and the value is true, so the start's switch-on counts as an unsaved
    // change.
    EXPECT_TRUE(Values().MouseControlEnabled().HasChange());
    EXPECT_TRUE(window_->MouseControlEnabled->isOn());
    EXPECT_TRUE(window_->MouseDragEnabled->interactable());
    EXPECT_TRUE(window_->MouseDragEnabled->isOn());
    EXPECT_FALSE(window_->MouseFollowEnabled->isOn());

    // Cancel with no change changes nothing: the pointer keeps working.
    window_->Cancel();
    // Cancel goes back to the state at opening, not to the file: the file still says false, the
    // window opened with true, and true stays.
    EXPECT_TRUE(Values().MouseControlEnabled().Value());
    EXPECT_TRUE(window_->MouseControlEnabled->isOn());
    EXPECT_TRUE(window_->MouseDragEnabled->interactable());
    EXPECT_FALSE(Popups().IsActive(PopupType::Settings));

    // Switched off in the window and cancelled, it is on again, as it was when opened.
    Popups().Show({PopupType::Settings});
    window_->MouseControlEnabled->SetIsOn(false);
    // Moves a second control, so that the Cancel below has the drag choice to restore as well as
    // the switch.
    window_->MouseFollowEnabled->SetIsOn(true);
    EXPECT_FALSE(Values().MouseControlEnabled().Value());
    window_->Cancel();
    EXPECT_TRUE(Values().MouseControlEnabled().Value());
    EXPECT_TRUE(Values().MouseControlIsDrag().Value());
    EXPECT_TRUE(window_->MouseDragEnabled->isOn());

    // Applied off, the next opening finds it off, and a Cancel leaves it off.
    Popups().Show({PopupType::Settings});
    window_->MouseControlEnabled->SetIsOn(false);
    window_->Apply();
    Popups().Show({PopupType::Settings});
    window_->Cancel();
    EXPECT_FALSE(Values().MouseControlEnabled().Value());
    // After Apply, off is the saved value and no longer a pending edit, so this Cancel has no
    // older true to return to.
    EXPECT_FALSE(Values().MouseControlEnabled().HasChange());
    EXPECT_FALSE(window_->MouseControlEnabled->isOn());
    EXPECT_FALSE(window_->MouseDragEnabled->interactable());
    EXPECT_EQ(ReadConfig()["MouseControlEnabled"], false);
}

TEST_F(SettingsWindowFlow, CancelPutsTheSavedValuesBackEverywhere) {
    WriteConfig(R"({"MasterVolume": 0.3, "DroplineEnabled": true})");
    Open();
    std::vector<float> heard;
    // Listening begins after Open, so the list holds only what the window's controls and Cancel
    // cause, and not the loading of 0.3.
    Values().MasterVolume().OnModify().Add(this, this, [&](ISettingsValue<float>&, float v) { heard.push_back(v); });
    window_->MasterVolume->SetValue(0.8f);  // the player drags the slider
    window_->DroplineEnabled->SetIsOn(false);
    EXPECT_FLOAT_EQ(Values().MasterVolume().Value(), 0.8f);
    EXPECT_FALSE(Values().DroplineEnabled().Value());

    window_->Cancel();
    EXPECT_FLOAT_EQ(Values().MasterVolume().Value(), 0.3f);
    // The slider itself has to move back too, not just the value behind it.
    EXPECT_FLOAT_EQ(window_->MasterVolume->value(), 0.3f);
    EXPECT_TRUE(window_->DroplineEnabled->isOn());
    // The live preview heard the drag, then the saved value again.
    EXPECT_EQ(heard, (std::vector<float>{0.8f, 0.3f}));
    // Passes with no file or with one that still holds 0.3. The existence check stands first
    // because ReadConfig cannot parse a missing file.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()) && ReadConfig()["MasterVolume"] != 0.3);
}

TEST_F(SettingsWindowFlow, ApplyWritesTheFileEvenWithoutChanges) {
    Open();
    // Neither the start nor the opening writes a file, so the one found below comes from Apply.
    ASSERT_FALSE(std::filesystem::exists(ConfigPath()));
    int ads = 0;
    // A true adds 1 and a false adds 0, so the counter tells how often an advert was asked to show
    // and ignores requests to hide it.
    NativeAdvertising::SetHandler([&](bool show) { ads += show; });
    window_->Apply();
    // The handler refers to the local counter, so it is taken out before that counter goes out of
    // scope.
    NativeAdvertising::SetHandler(nullptr);
    ASSERT_TRUE(std::filesystem::exists(ConfigPath()));
    nlohmann::json saved = ReadConfig();
    // Apply writes all ten settings, not just the changed ones. With no config file at the start,
    // the 0.5 below is the default volume.
    EXPECT_EQ(saved.size(), 10u);
    EXPECT_EQ(saved["MouseControlEnabled"], true);  // the start's change is saved with the rest
    EXPECT_EQ(saved["MasterVolume"], 0.5);
    EXPECT_EQ(ads, 1);
    EXPECT_FALSE(Popups().IsActive(PopupType::Settings));

    // Applying again with nothing changed still writes.
    std::filesystem::remove(ConfigPath());
    Popups().Show({PopupType::Settings});
    window_->Apply();
    EXPECT_TRUE(std::filesystem::exists(ConfigPath()));
}

TEST_F(SettingsWindowFlow, DragAndFollowAreAChoiceOfOneGreyedOutWithoutMouseControl) {
    Open();
    Toggle* drag = window_->MouseDragEnabled.Get();
    Toggle* follow = window_->MouseFollowEnabled.Get();
    int dragEvents = 0, followEvents = 0;
    drag->onValueChanged.Add(this, this, [&](bool) { ++dragEvents; });
    follow->onValueChanged.Add(this, this, [&](bool) { ++followEvents; });
    // Follow has to be on at first, or switching drag on and then follow on would not be two real
    // changes and the counts below would not hold.
    ASSERT_TRUE(follow->isOn());  // the default is follow

    drag->SetIsOn(true);
    EXPECT_TRUE(Values().MouseControlIsDrag().Value());
    EXPECT_FALSE(follow->isOn());
    follow->SetIsOn(true);
    EXPECT_FALSE(Values().MouseControlIsDrag().Value());
    EXPECT_FALSE(drag->isOn());
    // Were the partner set with an event, each counter would reach 2: drag going on and later off,
    // follow going off and later on.
    EXPECT_EQ(dragEvents, 1);  // each toggle's own change only; the other was set silently
    EXPECT_EQ(followEvents, 1);

    // Switching mouse control off greys out both toggles but leaves the choice between them alone,
    // which is why follow is still on at the end.
    window_->MouseControlEnabled->SetIsOn(false);
    EXPECT_FALSE(Values().MouseControlEnabled().Value());
    EXPECT_FALSE(drag->interactable());
    EXPECT_FALSE(follow->interactable());
    window_->MouseControlEnabled->SetIsOn(true);
    EXPECT_TRUE(drag->interactable());
    EXPECT_TRUE(follow->interactable());
    EXPECT_TRUE(follow->isOn());  // as it was
    EXPECT_FALSE(drag->isOn());
}

TEST_F(SettingsWindowFlow, EveryControlWritesItsOwnSetting) {
    Open();
    // Pairs a toggle with a reference to the setting it should write, so reading the setting after
    // the click gives the new value.
    struct Case {
        Toggle* toggle;
        ISettingsValue<bool>& setting;
    };
    const Case cases[] = {
        {window_->TutorialEnabled.Get(), Values().TutorialEnabled()},
        {window_->SocketEnabled.Get(), Values().SocketEnabled()},
        {window_->HighlightEnabled.Get(), Values().HighlightEnabled()},
        {window_->DroplineEnabled.Get(), Values().DroplineEnabled()},
        {window_->HorizontalDropVelocityEnabled.Get(), Values().HorizontalDropVelocityEnabled()},
    };
    for (const Case& c : cases) {
        // Flipping whatever value is there keeps the test independent of the defaults. The
        // toggle's name in the message tells which pair failed.
        bool before = c.setting.Value();
        EXPECT_EQ(c.toggle->isOn(), before) << c.toggle->gameObject().name;
        c.toggle->SetIsOn(!before);
        EXPECT_EQ(c.setting.Value(), !before) << c.toggle->gameObject().name;
    }
    // The two volumes get different numbers, so sliders wired to each other's setting would be
    // noticed.
    window_->MusicVolume->SetValue(0.25f);
    window_->SoundVolume->SetValue(0.75f);
    EXPECT_FLOAT_EQ(Values().MusicVolume().Value(), 0.25f);
    EXPECT_FLOAT_EQ(Values().SoundVolume().Value(), 0.75f);
}

TEST_F(SettingsWindowFlow, TheSocketSwitchIsOfferedOnlyOnTheWayToTheTitle) {
    Open();
    Toggle* socket = window_->SocketEnabled.Get();
    EXPECT_TRUE(socket->interactable());
    // Invoking the event directly runs the window's handler without loading a scene, so even names
    // such as Quit can be tried.
    auto& change = SceneController::Instance()->OnSceneChange;
    struct Case {
        const char* to;
        bool offered;
    };
    // The origin stays Menu, so the target alone decides. The match is exact, as menu in lower
    // case is refused, and the switch goes off, on and off again.
    for (const Case& c : {Case{"Main", false}, Case{"Menu", true}, Case{"menu", false}, Case{"Quit", false}}) {
        change.Invoke("Menu", c.to);
        EXPECT_EQ(socket->interactable(), c.offered) << c.to;
    }
    // The play scene's own window starts with the switch greyed out.
    NoTutorial();
    Load("Main");
    // The window is asked for again after the load, as window_ still points to the one from the
    // first title scene.
    auto* inPlay = static_cast<SettingsWindow*>(Popups().Settings());
    ASSERT_NE(inPlay, nullptr);
    EXPECT_FALSE(inPlay->SocketEnabled->interactable());
    Load("Menu");
    EXPECT_TRUE(static_cast<SettingsWindow*>(Popups().Settings())->SocketEnabled->interactable());
}

TEST_F(SettingsWindowFlow, AWindowThatIsGoneHearsNoMoreSceneChanges) {
    Open();
    auto& change = SceneController::Instance()->OnSceneChange;
    // Taken while the window still listens, so its handler is part of the count.
    size_t before = change.Count();
    Destroy(&window_->gameObject());
    Settle(1);
    // Exactly one handler has gone: the window removed its own and left the others in place.
    EXPECT_EQ(change.Count(), before - 1);
    change.Invoke("Menu", "Main");  // would touch a freed toggle if the handler stayed
}

}  // namespace
