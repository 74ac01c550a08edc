// The publisher's module as a player meets it in the real scenes, on the desktop's simulated
// host with advertising enabled: the chest at the play field's start fills by tapping, its video
// plays as a placeholder and pays by unlocking the shuffle tool for good; a reward button's own
// offer goes through the reward dialog and a video; closing a video early pays nothing; the
// board clearing halves the orbs in the play field's update snapshots; the privacy panel opens
// from the title screen and reads its documents from their start. Screenshots go to the build
// folder's screenshots/.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AndroidHost.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/ADButton.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/AdModuleManager.h"
#include "game/ads/ChestPanel.h"
#include "game/ads/DesktopHost.h"
#include "game/ads/ExtraInfoModule.h"
#include "game/ads/PlayerPrefs.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/scenes/SceneController.h"
#include "tests/content/PlayerFixture.h"

namespace {

using namespace engine;

// The player's fixture with the real scenes (the play field itself, not a stand-in), physics,
// and the simulated host with advertising on.
// A text view's lines as drawn in the last frame (a screenshot draws one).
std::string Shown(const GameObject& view) {
    std::string out;
    for (const std::string& line : view.GetComponent<Text>()->LaidOutLines()) out += line;
    return out;
}

class AdsPlayerTest : public menutest::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The tutorial would stop game time at the start; these tests are about the chest.
        std::ofstream(folder_ / "config.json") << R"({"TutorialEnabled": false})";
        game::DesktopHostOptions options;
        options.enableAd = true;
        options.adSeconds = 3;
        host_ = std::make_shared<game::DesktopHost>(options);
        HostBridge::SetHost(host_);
        engine_.AddSystem(&physics_);
        content::RegisterScenes(engine_.scenes());
    }
    void TearDown() override {
        engine_.RemoveSystem(&physics_);
        PlayerFixture::TearDown();
    }

    void Start(const std::string& scene) {
        engine_.scenes().LoadScene(scene);
        engine_.StepSeconds(1.0);
    }
    void Seconds(double s) { engine_.StepSeconds(s); }

    Nerith::AdModule::ChestPanel* Chest() {
        auto* manager =
            Nerith::AdModule::AdModuleManager::HasInstance() ? Nerith::AdModule::AdModuleManager::Instance() : nullptr;
        return manager ? manager->currentChestPanel.Get() : nullptr;
    }
    GameObject* ShuffleLock() {
        for (auto* b : engine_.scenes().FindObjectsOfType<game::ADButton>(true)) return &b->gameObject();
        return nullptr;
    }

    std::shared_ptr<game::DesktopHost> host_;
    PhysicsWorld physics_;
};

TEST_F(AdsPlayerTest, TheChestFillsItsVideoPlaysAndPaysAndTheUnlockOutlivesARestart) {
    Start("Main");
    auto* chest = Chest();
    ASSERT_NE(chest, nullptr);
    ASSERT_TRUE(chest->gameObject().activeSelf()) << "the chest shows half a second into the game";
    EXPECT_EQ(chest->gameObject().name, "ChestPanel_H");
    EXPECT_TRUE(game::AdEmpty::Instance()->AdTag) << "the host reported advertisements";
    Screenshot("ads-chest-en");

    GameObject* tap = Named("OpenChest");
    for (int i = 0; i < 40 && !host_->Current(); ++i) Click(tap);
    ASSERT_NE(host_->Current(), nullptr) << "a quarter full asks for the video";
    EXPECT_TRUE(host_->Current()->rewarded);
    EXPECT_EQ(host_->Calls().back(), "ADShowReward:宝箱激励");
    Seconds(1);
    Screenshot("ads-video-en");
    EXPECT_FALSE(chest->chestIsOpen);

    Seconds(2.5);  // the video's three seconds are over: it answers "Reward"
    EXPECT_EQ(host_->Current(), nullptr);
    EXPECT_TRUE(chest->chestIsOpen);
    Seconds(0.6);
    ASSERT_TRUE(chest->TipRewardPanel->activeSelf());
    EXPECT_EQ(chest->TipRewardPanel->transform().Find("RewardText")->gameObject().GetComponent<Text>()->text,
              "恭喜你解锁新功能");
    EXPECT_FALSE(ShuffleLock()->activeSelf()) << "the chest's reward unlocks the shuffle";
    Screenshot("ads-chest-open-en");
    // The rules' text stays theirs; the player reads it in the chosen language.
    EXPECT_EQ(Shown(chest->TipRewardPanel->transform().Find("RewardText")->gameObject()), "You unlocked a new tool!");
    Click(Named("Ok"));
    EXPECT_FALSE(chest->gameObject().activeSelf());

    // The unlock and the chest's one showing are on disk: a new game, from the file, keeps both.
    game::PlayerPrefs::Reload();
    EXPECT_EQ(game::PlayerPrefs::GetInt("ShuffleTool"), 1);
    game::SceneController::Instance()->LoadScene("Main");
    Seconds(2);
    ASSERT_NE(ShuffleLock(), nullptr);
    EXPECT_FALSE(ShuffleLock()->activeInHierarchy());
    EXPECT_FALSE(Chest()->gameObject().activeSelf()) << "the chest shows once per installation";
}

TEST_F(AdsPlayerTest, ARewardButtonOffersAVideoThroughTheDialogAndAnEarlyCloseKeepsItLocked) {
    Start("Main");
    if (auto* chest = Chest()) chest->ClosePanel();
    engine_.StepFrames(2);

    Click(Named("ShuffleLock"));
    GameObject* dialog = Named("RewardDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->transform().Find("Text_Dialog")->gameObject().GetComponent<Text>()->text, "观看视频解锁");
    Screenshot("ads-reward-dialog-en");
    EXPECT_EQ(Shown(dialog->transform().Find("Text_Dialog")->gameObject()), "Watch a video to unlock it.");

    // Watch, then close the video early: nothing is paid, game time runs again.
    Click(Named("Button_Yes"));
    ASSERT_NE(host_->Current(), nullptr);
    EXPECT_EQ(Time::timeScale(), 0);
    Seconds(1);
    Click(Named("Close", "Advertisement"));
    engine_.StepFrames(2);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(ShuffleLock()->activeSelf());

    // The offer is still pending: the next full video pays it.
    Click(Named("ShuffleLock"));
    Click(Named("Button_Yes"));
    Seconds(3.5);
    EXPECT_FALSE(ShuffleLock()->activeSelf());
    EXPECT_EQ(game::PlayerPrefs::GetInt("ShuffleTool"), 1);
}

// Esc (or Back) over an advertising dialog is its "No, thanks", and only that: the pause window
// stays closed, no video plays; the next Esc pauses as ever.
TEST_F(AdsPlayerTest, EscDeclinesTheAdvertisingDialogsWithoutOpeningThePauseWindow) {
    Start("Main");
    if (auto* chest = Chest()) chest->ClosePanel();
    engine_.StepFrames(2);
    auto* ads = game::AdEmpty::Instance();
    ASSERT_NE(ads, nullptr);
    const size_t calls = host_->Calls().size();

    Click(Named("ShuffleLock"));
    ASSERT_NE(Named("RewardDialog"), nullptr);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Named("RewardDialog"), nullptr) << "Esc did not decline the reward";
    EXPECT_EQ(Popups().ActivePopupsCount(), 0) << "the pause window opened in the same press";
    EXPECT_EQ(host_->Current(), nullptr);
    EXPECT_TRUE(ShuffleLock()->activeSelf());

    // The loop dialog's decline shows its interstitial, as the button does.
    ads->ShowLoopDialog();
    engine_.StepFrames(1);
    ASSERT_NE(Named("LoopDialog"), nullptr);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Named("LoopDialog"), nullptr);
    EXPECT_EQ(Popups().ActivePopupsCount(), 0);
    ASSERT_GT(host_->Calls().size(), calls);
    EXPECT_EQ(host_->Calls().back(), "ADShowChaPing");

    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(Popups().IsActive(game::PopupType::Pause));
}

// While the chest is shown the pointer is the chest's: moved and clicked beside the jar it leaves
// the dropper where it stands; once the chest closes, the pointer takes the dropper again.
TEST_F(AdsPlayerTest, ThePointerBesideTheChestLeavesTheDropper) {
    Start("Main");
    auto* chest = Chest();
    ASSERT_NE(chest, nullptr);
    ASSERT_TRUE(chest->gameObject().activeSelf());
    auto* player = engine_.scenes().FindObjectOfType<game::PlayerController>();
    ASSERT_NE(player, nullptr);
    const float stood = player->Position();
    // Beside the jar, on the chest's dimmed backdrop, left of its frame.
    const Vec2 beside{Width * 0.12f, Height * 0.5f};
    MouseMove(beside);
    engine_.StepFrames(2);
    Mouse(beside, true);
    engine_.StepFrames(1);
    Mouse(beside, false);
    engine_.StepFrames(3);
    EXPECT_FLOAT_EQ(player->Position(), stood) << "the pointer got past the chest";
    EXPECT_TRUE(chest->gameObject().activeSelf());

    chest->ClosePanel();
    engine_.StepFrames(2);
    MouseMove(beside + Vec2{4, 0});
    engine_.StepFrames(2);
    EXPECT_LT(player->Position(), stood - 1) << "the pointer no longer takes the dropper";
}

TEST_F(AdsPlayerTest, ClearingHalfTheBoardHalvesTheOrbsInTheUpdateSnapshots) {
    Random::InitState(7);
    Start("Main");
    if (auto* chest = Chest()) chest->ClosePanel();
    auto* player = engine_.scenes().FindObjectOfType<game::PlayerController>();
    ASSERT_NE(player, nullptr);
    size_t orbs = 0;
    player->OnStep.Add(this, this, [&](float) { orbs = player->GetUpdateState().Orbs.size(); });
    // Drops from across the jar, each left to fall and settle.
    for (float x : {-2.0f, 2.0f, -1.0f, 1.0f, 0.0f, -2.5f}) {
        player->transform().SetPosition({x, player->transform().position().y, 0});
        player->Drop();
        Seconds(1.2);
    }
    Click(Named("CleanHalfTool"));
    ASSERT_NE(host_->Current(), nullptr) << "the clearing asks for a video first";
    // The video stops game time, so the board stands still until it pays.
    size_t before = orbs;
    ASSERT_GE(before, 3u);
    for (int frame = 0; frame < 600 && host_->Current(); ++frame) engine_.StepFrames(1);
    ASSERT_EQ(host_->Current(), nullptr);
    engine_.StepFrames(2);
    EXPECT_EQ(orbs, before / 2);
    player->OnStep.RemoveAll(this);
}

TEST_F(AdsPlayerTest, ThePrivacyPanelOpensFromTheTitleAndReadsEachDocumentFromItsStart) {
    Start("Menu");
    Click(Named("Privacy"));
    auto* privacy = game::ExtraInfoModule::Instance();
    ASSERT_NE(privacy, nullptr);
    ASSERT_TRUE(privacy->extraInfoPanel->activeSelf());
    Screenshot("ads-privacy-menu-en");

    Click(Named("btnPersonalInfo"));
    ASSERT_TRUE(privacy->showInfoPanel->activeSelf());
    EXPECT_EQ(privacy->ContentString().rfind("Personal information collected", 0), 0u);
    EXPECT_NE(privacy->ContentString().find("prefs.json"), std::string::npos);
    engine_.StepFrames(2);
    Screenshot("ads-privacy-reader-en");
    privacy->sbContentScrollbar->SetValue(0);  // scrolled to the end
    engine_.StepFrames(1);
    EXPECT_EQ(privacy->txtContent->text.find("Personal information collected"), std::string::npos);

    Click(Named("Back"));
    Click(Named("btnPermissionList"));
    engine_.StepFrames(1);
    EXPECT_EQ(privacy->txtContent->text.rfind("Permissions", 0), 0u) << "the next document shows from its start";

    Localization::SetSelectedLocale({"zh-Hans", "简体中文"});
    Click(Named("Back"));
    Click(Named("btnInfoList"));
    engine_.StepFrames(2);
    EXPECT_EQ(privacy->ContentString().rfind("第三方共享个人信息清单", 0), 0u);
    Screenshot("ads-privacy-reader-zh");
}

// Keys and pads reach the privacy panel and work inside it: the selection goes into each page
// as it opens and back to the title's menu when the panel closes, and keys never act on the
// menu hidden beneath it.
TEST_F(AdsPlayerTest, KeysOpenThePrivacyPanelMoveInsideItAndReturnToTheMenu) {
    Start("Menu");
    auto* events = EventSystem::current();
    ASSERT_NE(events, nullptr);
    auto selected = [&] {
        GameObject* g = events->currentSelectedGameObject();
        return g ? g->name : std::string("(nothing)");
    };
    // Moves one way, a frame each, until the named control is selected or `limit` moves are made.
    auto moveTo = [&](MoveDirection direction, const std::string& name, int limit) {
        for (int i = 0; i < limit && selected() != name; ++i) {
            events->Navigate(direction);
            engine_.StepFrames(1);
        }
        return selected();
    };
    // Down from the first entry until the privacy button, as a player with a pad would.
    ASSERT_EQ(moveTo(MoveDirection::Down, "Privacy", 12), "Privacy");
    events->Submit();
    engine_.StepFrames(2);
    auto* privacy = game::ExtraInfoModule::Instance();
    ASSERT_NE(privacy, nullptr);
    ASSERT_TRUE(privacy->extraInfoPanel->activeSelf());
    EXPECT_EQ(selected(), "btnPermissionList") << "the panel's first document is selected";
    Screenshot("ads-privacy-keys");

    events->Navigate(MoveDirection::Down);
    engine_.StepFrames(2);
    EXPECT_EQ(selected(), "btnPersonalInfo");
    events->Submit();
    engine_.StepFrames(2);
    ASSERT_TRUE(privacy->showInfoPanel->activeSelf());
    EXPECT_EQ(privacy->ContentString().rfind("Personal information collected", 0), 0u);
    EXPECT_EQ(selected(), "Back");
    // Up reaches the scrollbar, whose keys scroll the document.
    events->Navigate(MoveDirection::Up);
    engine_.StepFrames(1);
    EXPECT_EQ(selected(), "Scrollbar");
    events->Navigate(MoveDirection::Down);
    engine_.StepFrames(1);
    EXPECT_LT(privacy->sbContentScrollbar->value(), 1.0f) << "scrolled down";

    events->Navigate(MoveDirection::Left);
    engine_.StepFrames(1);
    EXPECT_EQ(selected(), "Back");
    events->Submit();
    engine_.StepFrames(2);
    EXPECT_FALSE(privacy->showInfoPanel->activeSelf());
    ASSERT_TRUE(privacy->extraInfoPanel->activeSelf());
    EXPECT_EQ(selected(), "btnPersonalInfo") << "back on the document it came from";

    ASSERT_EQ(moveTo(MoveDirection::Down, "Close", 6), "Close");
    events->Submit();
    engine_.StepFrames(2);
    EXPECT_FALSE(privacy->extraInfoPanel->activeSelf());
    EXPECT_EQ(selected(), "Privacy") << "the menu has the selection again, where it was";
    EXPECT_EQ(engine_.scenes().ActiveSceneName(), "Menu") << "no key reached the menu beneath";
}

}  // namespace
