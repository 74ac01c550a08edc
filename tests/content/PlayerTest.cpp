// The title screen and the play scene's popups played with keys, mouse and window focus, and
// the screenshots of the title, the settings window and the loss window in both languages.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/render/Animator.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/playfield/Links.h"
#include "game/records/Events.h"
#include "game/scenes/LooseWindow.h"
#include "game/scenes/OverlayController.h"
#include "game/settings/SettingsController.h"
#include "game/settings/SettingsWindow.h"
#include "tests/content/PlayerFixture.h"

using namespace menutest;
using game::PopupType;

namespace {

const Locale English{"en", "English"};
const Locale Chinese{"zh-Hans", "简体中文"};

std::string TextOf(GameObject* labelled) {
    auto* t = labelled ? labelled->GetComponentInChildren<Text>() : nullptr;
    return t ? t->text : "<none>";
}

class Player : public PlayerFixture {};

TEST_F(Player, TitleScreenInBothLanguages) {
    Start("Menu");
    EXPECT_EQ(Selected(), Named("Play"));
    EXPECT_EQ(TextOf(Named("Play")), "Play");
    EXPECT_EQ(TextOf(Named("Language")), "Language: English");
    Screenshot("ui-title-en");

    Click(Named("Language"));
    EXPECT_EQ(Localization::SelectedLocale()->code, "zh-Hans");
    EXPECT_EQ(TextOf(Named("Play")), "开始游戏");
    EXPECT_EQ(TextOf(Named("Language")), "语言: 简体中文");
    // Clicking selected the language button; the title menu follows with its focus.
    Settle(0.2);
    Screenshot("ui-title-zh");
    Click(Named("Language"));
    EXPECT_EQ(Localization::SelectedLocale()->code, "en");
}

TEST_F(Player, KeysOpenTheSettingsAndTheMouseCancelsThem) {
    Start("Menu");
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Selected(), Named("HowToPlay", "HomeMenu"));
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Selected(), Named("Settings", "HomeMenu"));
    Key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(Popups().IsActive(PopupType::Settings));
    EXPECT_EQ(Time::timeScale(), 0);
    Settle();
    EXPECT_EQ(Selected(), Named("MasterVolumeSlider"));  // showing selects the window's first entry
    Screenshot("ui-settings-en");

    // Moves stay inside the window while it is open.
    for (int i = 0; i < 12; ++i) Key(SDL_SCANCODE_DOWN);
    EXPECT_TRUE(Within(*Selected(), "SettingsWindow"));

    Click(Named("Cancel", "SettingsWindow"));
    EXPECT_FALSE(Popups().IsActive(PopupType::Settings));
    EXPECT_EQ(Time::timeScale(), 1);
    Frame(2);
    EXPECT_EQ(Selected(), Named("Settings", "HomeMenu"));  // the title menu has its focus back

    Localization::SetSelectedLocale(Chinese);
    Click(Named("Settings", "HomeMenu"));
    Settle();
    Screenshot("ui-settings-zh");
}

TEST_F(Player, DraggingTheVolumeIsHeardAtOnceAndCancelPutsItBack) {
    Start("Menu");
    auto& master = game::SettingsController::Instance()->Settings().MasterVolume();
    ASSERT_FLOAT_EQ(master.Value(), 0.5f);
    Click(Named("Settings", "HomeMenu"));
    Settle();
    GameObject* slider = Named("MasterVolumeSlider");
    ASSERT_NE(slider, nullptr);
    Rect track = Named("Handle Slide Area", "MasterVolumeSlider")->GetComponent<RectTransform>()->ScreenBounds();
    Vec2 from = track.PointAt({0.5f, 0.5f}), to = track.PointAt({0.2f, 0.5f});
    Mouse(from, true);
    Frame();
    MouseMove(to);
    Frame();
    EXPECT_NEAR(master.Value(), 0.2f, 0.01f);
    Mouse(to, false);
    Frame();

    Click(Named("Cancel", "SettingsWindow"));
    EXPECT_FLOAT_EQ(master.Value(), 0.5f);
    EXPECT_FLOAT_EQ(slider->GetComponent<Slider>()->value(), 0.5f);

    // Apply writes the file, even with nothing changed.
    Click(Named("Settings", "HomeMenu"));
    Settle();
    Click(Named("Apply", "SettingsWindow"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "config.json"));
}

TEST_F(Player, TheLossWindowInBothLanguages) {
    Start("Main");
    game::PlayfieldLinks::Call(game::PlayfieldLinks::OpenLoosePopup);  // what the play area calls
    auto* loose = static_cast<game::LooseWindow*>(Popups().Loose());
    ASSERT_NE(loose, nullptr);
    game::LooseEvent e;
    e.Score = 1280;
    e.Highscore = 4096;
    loose->DisplayLoosePanel(e);
    EXPECT_TRUE(Popups().IsActive(PopupType::Loose));
    Settle();
    // Every text in the player's language, also when it changes while the window is open.
    EXPECT_EQ(loose->score->text, "Score: 1280");
    EXPECT_EQ(loose->highscore->text, "Best: 4096");
    Screenshot("ui-loose-en");
    Localization::SetSelectedLocale(Chinese);
    Frame();
    EXPECT_EQ(loose->score->text, "分数: 1280");
    EXPECT_EQ(loose->highscore->text, "最高分: 4096");
    Screenshot("ui-loose-zh");

    // Losing the window's focus now opens no pause over the loss.
    FocusChange(false);
    EXPECT_FALSE(Popups().IsActive(PopupType::Pause));

    Click(Named("ReturnTitle", "LooseWindow"));
    // While the scene changes, the overlay covers the popups too.
    auto* overlay = game::SceneController::Instance()->Overlay();
    auto* fade = overlay->gameObject().GetComponent<Animator>();
    for (int i = 0; i < 60 && fade->CurrentState() != "Visible"; ++i) Frame();
    ASSERT_EQ(fade->CurrentState(), "Visible");
    Screenshot("ui-covered");
    Color middle = PixelAt({Width / 2.0f, Height / 2.0f});
    EXPECT_NEAR(middle.r, Color::Hex(0x2B1D3A).r, 0.03f);
    EXPECT_NEAR(middle.b, Color::Hex(0x2B1D3A).b, 0.03f);
    Settle(1.2);
    EXPECT_EQ(engine_.scenes().ActiveSceneName(), "Menu");
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Player, LosingFocusPausesAndSettingsOpenFromThePause) {
    Start("Main");
    FocusChange(false);
    ASSERT_TRUE(Popups().IsActive(PopupType::Pause));
    FocusChange(true);
    Settle();
    EXPECT_EQ(Selected(), Named("Continue"));
    Key(SDL_SCANCODE_DOWN);
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Selected(), Named("Settings", "PauseWindow"));
    Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(Popups().ActivePopupsCount(), 2);
    EXPECT_EQ(Popups().Focus(), Popups().Settings());
    EXPECT_EQ(Time::timeScale(), 0);
    Settle();
    // The play scene offers the socket switch greyed out.
    auto* settings = static_cast<game::SettingsWindow*>(Popups().Settings());
    EXPECT_FALSE(settings->SocketEnabled->interactable());

    Click(Named("Cancel", "SettingsWindow"));
    EXPECT_EQ(Popups().Focus(), Popups().Pause());
    EXPECT_EQ(Time::timeScale(), 0);
    Frame(2);
    EXPECT_EQ(Selected(), Named("Settings", "PauseWindow"));  // the pause menu's focus is back
    Key(SDL_SCANCODE_UP);
    Key(SDL_SCANCODE_UP);
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Player, ThePauseButtonAndTheTutorialOnTheWayIn) {
    Start("Menu");
    Click(Named("Play"));
    Settle(1.5);
    ASSERT_EQ(engine_.scenes().ActiveSceneName(), "Main");
    // Entering from the title opens the tutorial while the setting is on.
    ASSERT_TRUE(Popups().IsActive(PopupType::Tutorial));
    EXPECT_FALSE(TextOf(Named("Text", "TutorialWindow")).empty());
    Screenshot("ui-tutorial-en");
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);

    Click(Named("PauseButton"));
    EXPECT_TRUE(Popups().IsActive(PopupType::Pause));
    // While the pause is open its backdrop covers the button.
    Click(Named("PauseButton"));
    EXPECT_EQ(Popups().ActivePopupsCount(), 1);
}

TEST_F(Player, TheTutorialOpensFromTheTitleAndCanBeDismissedForGood) {
    Start("Menu");
    // Back on the title after a game, it does not open by itself.
    EXPECT_FALSE(Popups().IsActive(PopupType::Tutorial));
    Click(Named("HowToPlay", "HomeMenu"));
    Settle();
    ASSERT_TRUE(Popups().IsActive(PopupType::Tutorial));
    // The mouse is shown beside the keys.
    EXPECT_EQ(TextOf(Named("MouseCaption", "TutorialWindow")), "Move the mouse, click to drop");
    // Its caption says how the pointer drops in the mode the settings choose, also when the
    // choice changes while the tutorial is open, in either language.
    auto& settings = game::SettingsController::Instance()->Settings();
    settings.MouseControlIsDrag().SetValue(true);
    Frame();
    EXPECT_EQ(TextOf(Named("MouseCaption", "TutorialWindow")), "Drag, let go to drop");
    Screenshot("ui-tutorial-drag-en");
    Localization::SetSelectedLocale(Chinese);
    Frame();
    EXPECT_EQ(TextOf(Named("MouseCaption", "TutorialWindow")), "按住左右拖动，松开投下");
    Screenshot("ui-tutorial-drag-zh");
    settings.MouseControlIsDrag().SetValue(false);
    Frame();
    EXPECT_EQ(TextOf(Named("MouseCaption", "TutorialWindow")), "移动鼠标，点击投下");
    Screenshot("ui-tutorial-zh");
    Localization::SetSelectedLocale(English);

    Click(Named("NeverAgain", "TutorialWindow"));
    EXPECT_FALSE(Popups().IsActive(PopupType::Tutorial));
    EXPECT_FALSE(settings.TutorialEnabled().Value());
    // Kept in the file; the other settings' unsaved changes stay unsaved.
    std::ifstream in(folder_ / "config.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"TutorialEnabled\": false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"MouseControlEnabled\": false"), std::string::npos) << text;
    EXPECT_TRUE(settings.MouseControlEnabled().Value());

    // Entering the game no longer shows it; the title's button still does.
    Click(Named("Play"));
    Settle(1.5);
    ASSERT_EQ(engine_.scenes().ActiveSceneName(), "Main");
    EXPECT_FALSE(Popups().IsActive(PopupType::Tutorial));
}

}  // namespace
