// The real scenes in offscreen frames of every common shape, from 9:21 upright to 21:9: the play
// field's jar, floor and panels inside the picture with the camera fitted to the shape, every
// control of the field (score, next, energy bar, wheel, tools, pause) whole inside the view and
// apart from the others and from the jar, also after a resize, the full energy bar's signal,
// backgrounds that cover the picture unstretched, popups that fit the screen and keep a readable
// size, the title screen's controls and its character picker whole inside the picture and apart
// in both languages, its decorations round; screenshots of each for the build's screenshots folder.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/FieldLayout.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/playfield/ChargeController.h"
#include "game/scenes/PopupController.h"
#include "tests/content/FieldOnScreen.h"
#include "tests/content/RealScenes.h"

using namespace engine;

namespace {

struct Shape {
    int width, height;
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

class ScreenShapes : public ::testing::TestWithParam<Shape>, public test::RealScenes {
protected:
    ScreenShapes() : RealScenes(GetParam().width, GetParam().height) {}
    void SetUp() override {
        ASSERT_TRUE(render_->ok());
        Localization::SetSelectedLocale({"en", "English"});
    }
    void Screenshot(const std::string& name) { RealScenes::Screenshot(name + "-" + GetParam().Name()); }
    static ::testing::AssertionResult Inside(const Rect& r) {
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        if (r.x >= -1 && r.y >= -1 && r.x + r.width <= w + 1 && r.y + r.height <= h + 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << r.x << ", " << r.y << ") + " << r.width << " x " << r.height << " outside " << w << " x " << h;
    }
    // The picture's colour at the four corners of the screen.
    void ExpectCornersDrawn(Color clear) {
        const int w = GetParam().width, h = GetParam().height;
        for (auto [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}}) {
            Color c = render_->PixelAt(x, y);
            EXPECT_FALSE(std::abs(c.r - clear.r) < 0.02f && std::abs(c.g - clear.g) < 0.02f &&
                         std::abs(c.b - clear.b) < 0.02f)
                << "the clear colour shows at " << x << ", " << y;
        }
    }
};

TEST_P(ScreenShapes, PlayFieldShowsTheWholeJarAndEveryPanel) {
    Load("Main");
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    const float aspect = static_cast<float>(GetParam().width) / static_cast<float>(GetParam().height);
    if (aspect >= 1.777f) {
        EXPECT_FLOAT_EQ(camera->orthographicSize, 5);
    } else {
        // The design width still fits.
        EXPECT_NEAR(camera->orthographicSize * aspect, 8.8889f, 0.01f);
    }
    for (const std::string& part : test::FieldParts()) EXPECT_TRUE(test::OnScreen(part)) << part;

    // The background covers the whole picture: no corner shows the clear colour.
    camera->backgroundColor = Color{1, 0, 1, 1};
    Screenshot("field");
    ExpectCornersDrawn(camera->backgroundColor);
}

TEST_P(ScreenShapes, EveryControlLiesWholeInsideTheViewApartFromTheOthers) {
    Load("Main");
    test::ExpectControlsApart(GetParam().Name());
    // An upright screen uses the band above the jar; the wide ones keep the columns.
    auto* layout = Engine::Current().scenes().FindObjectOfType<content::FieldLayout>();
    ASSERT_NE(layout, nullptr);
    const float aspect = static_cast<float>(GetParam().width) / static_cast<float>(GetParam().height);
    if (aspect <= 0.8f) {
        EXPECT_EQ(layout->Current(), content::FieldLayout::Arrangement::Band);
    }
    if (aspect >= 1.3f) {
        EXPECT_EQ(layout->Current(), content::FieldLayout::Arrangement::Columns);
    }
}

// The tools' labels and the lock's over the shuffle tool read at one size, each on one line, at
// every shape and in both languages, whatever each label's length.
TEST_P(ScreenShapes, TheToolsLabelsShareOneSize) {
    Load("Main");
    for (const Locale& locale : {Locale{"en", "English"}, Locale{"zh-Hans", "简体中文"}}) {
        SCOPED_TRACE(locale.code);
        Localization::SetSelectedLocale(locale);
        engine_.StepSeconds(0.1);
        Screenshot("tools-" + locale.code);
        int size = 0;
        for (const char* name : {"ShuffleToolSlot/ShuffleTool/Label", "ShuffleToolSlot/ShuffleTool/ShuffleLock/Label",
                                 "CleanHalfToolSlot/CleanHalfTool/Label", "CleanLowToolSlot/CleanLowTool/Label"}) {
            SCOPED_TRACE(name);
            Transform* t = Named("Tools")->transform().Find(name);
            ASSERT_NE(t, nullptr);
            auto* label = t->gameObject().GetComponent<Text>();
            EXPECT_EQ(label->LaidOutLines().size(), 1u) << label->text;
            if (size == 0) size = label->LaidOutPixelSize();
            EXPECT_EQ(label->LaidOutPixelSize(), size) << label->text;
        }
        EXPECT_GE(size, 12);
    }
}

// The window can take any shape while a game runs: the layout follows in the next frames, from
// the shape the game started in to this one and back.
TEST_P(ScreenShapes, TheLayoutFollowsAResize) {
    const bool upright = GetParam().height > GetParam().width;
    Screen::SetSize(upright ? 1920 : 1080, upright ? 1080 : 1920);
    Load("Main");
    Screen::SetSize(GetParam().width, GetParam().height);
    engine_.StepSeconds(0.1);
    test::ExpectControlsApart(GetParam().Name() + " after a resize");
}

// A full bar shows its glow and its label in the player's language, inside the view and apart
// from the rest; using the energy takes both away.
TEST_P(ScreenShapes, AFullEnergyBarSaysItIsReady) {
    Load("Main");
    auto* charge = Engine::Current().scenes().FindObjectOfType<game::ChargeController>();
    auto* signal = Engine::Current().scenes().FindObjectOfType<content::ReadySignal>();
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(signal, nullptr);
    EXPECT_FALSE(signal->Shown());
    EXPECT_FALSE(signal->Glow->isActiveAndEnabled());
    EXPECT_FALSE(signal->Label->isActiveAndEnabled());
    charge->SetValue(charge->MaximumEnergy);
    engine_.StepSeconds(0.5);
    EXPECT_TRUE(signal->Shown());
    EXPECT_TRUE(signal->Glow->isActiveAndEnabled());
    EXPECT_TRUE(signal->Label->isActiveAndEnabled());
    EXPECT_EQ(signal->Label->text, "READY!");
    test::ExpectControlsApart(GetParam().Name() + " with a full bar");
    Screenshot("field-ready");
    Localization::SetSelectedLocale({"zh-Hans", "简体中文"});
    engine_.StepSeconds(0.1);
    EXPECT_EQ(signal->Label->text, "技能就绪");
    test::ExpectControlsApart(GetParam().Name() + " with a full bar, in Chinese");
    charge->SetValue(charge->MaximumEnergy - 1);
    engine_.StepSeconds(0.1);
    EXPECT_FALSE(signal->Shown());
    EXPECT_FALSE(signal->Label->isActiveAndEnabled());
}

TEST_P(ScreenShapes, PopupsFitTheScreenAtAReadableSize) {
    Load("Main");
    auto& popups = *game::PopupController::Instance();
    const float shorter = static_cast<float>(std::min(GetParam().width, GetParam().height));
    for (auto [kind, window] : {std::pair{game::PopupType::Pause, "PauseWindow"},
                                {game::PopupType::Settings, "SettingsWindow"},
                                {game::PopupType::Loose, "LooseWindow"}}) {
        SCOPED_TRACE(window);
        popups.SetActive(true, {kind});
        engine_.StepSeconds(0.5);
        RectTransform* root = Named(window);
        ASSERT_NE(root, nullptr);
        RectTransform* panel = root->transform().Find("Fit/Panel")->gameObject().GetComponent<RectTransform>();
        Rect bounds = panel->ScreenBounds();
        EXPECT_TRUE(Inside(bounds));
        // Not a tiny panel: at least half of the shorter side in one direction.
        EXPECT_GT(std::max(bounds.width, bounds.height), 0.5f * shorter);
        if (kind == game::PopupType::Settings) Screenshot("settings");
        popups.CloseAll();
        engine_.StepSeconds(0.3);
    }
    EXPECT_TRUE(Inside(Named("PauseButton")->ScreenBounds()));
    // The reward panels: the chest (either orientation's) and the advertising dialogs.
    for (const char* name : {"ChestPanel_H", "ChestPanel_V", "RewardDialog", "LoopDialog"}) {
        SCOPED_TRACE(name);
        RectTransform* root = nullptr;
        for (auto* rt : Engine::Current().scenes().FindObjectsOfType<RectTransform>(true))
            if (rt->gameObject().name == name) root = rt;
        ASSERT_NE(root, nullptr);
        root->gameObject().SetActive(true);
        engine_.StepSeconds(0.1);
        EXPECT_TRUE(
            Inside(root->transform().Find("Frame")->gameObject().GetComponent<RectTransform>()->ScreenBounds()));
        root->gameObject().SetActive(false);
    }
}

// The title screen at every shape, in both languages.
class TitleShapes : public ScreenShapes {};

TEST_P(TitleShapes, EveryControlAndThePickerLieWholeInsideTheViewApartFromTheOthers) {
    for (const Locale& locale : {Locale{"en", "English"}, Locale{"zh-Hans", "简体中文"}}) {
        SCOPED_TRACE(locale.code);
        Localization::SetSelectedLocale(locale);
        Load("Menu");
        ASSERT_TRUE(Named("Locked")) << "a new player's title screen shows the character still to find";
        test::ExpectTitleApart(GetParam().Name());
        // The picker is shown at a size its texts can be read at.
        RectTransform* card =
            Named("CharacterSelect")->transform().Find("Panel")->gameObject().GetComponent<RectTransform>();
        const float canvasScale = static_cast<float>(std::min(GetParam().width, GetParam().height)) / 1080;
        EXPECT_GE(card->ScreenBounds().width, 0.55f * 400 * canvasScale);
        Screenshot("title-" + locale.code);
    }
}

TEST_P(TitleShapes, TitleScreenFitsAndStaysRound) {
    Load("Menu");
    for (const char* name : {"Title", "Play", "Exit", "VersionText", "Privacy", "CharacterSelect"})
        EXPECT_TRUE(Inside(Named(name)->ScreenBounds())) << name;
    // Decorations stay round and their pictures unstretched.
    Rect orb = Named("Orb")->ScreenBounds();
    EXPECT_NEAR(orb.width, orb.height, 1.0f);
    RectTransform* background = Named("Background");
    auto* image = background->gameObject().GetComponent<Image>();
    Rect area = background->ScreenBounds();
    ASSERT_TRUE(image->sprite);
    EXPECT_NEAR(static_cast<float>(image->sprite->width()) / static_cast<float>(image->sprite->height()),
                area.width / area.height, 0.02f);
    Screenshot("title");
    ExpectCornersDrawn(Color{0, 0, 0, 1});
}

// The orbs that float near the title never lie over its letters or the character picker's card,
// whatever the shape brings them in towards; at the shape the title screen is drawn for, all show.
TEST_P(TitleShapes, DecorationsKeepClearOfTheTitleAndThePicker) {
    Load("Menu");
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
    };
    RectTransform* card =
        Named("CharacterSelect")->transform().Find("Panel")->gameObject().GetComponent<RectTransform>();
    const Rect keepClear[] = {test::Letters("Title"), test::Letters("Subtitle"), card->ScreenBounds()};
    int shown = 0, all = 0;
    for (Transform* t : Named("Decorations")->transform().children()) {
        auto* image = t->gameObject().GetComponent<Image>();
        ++all;
        if (!image->isActiveAndEnabled()) continue;
        ++shown;
        for (const Rect& r : keepClear) EXPECT_FALSE(overlap(image->rectTransform()->ScreenBounds(), r)) << shown;
    }
    EXPECT_EQ(all, 10);
    if (GetParam().width == 1920 && GetParam().height == 1080) {
        EXPECT_EQ(shown, all);
    }
    EXPECT_GE(shown, 6) << "the corners' orbs stay";
}

// From 9:21 upright to 21:9.
const Shape Shapes[] = {{1080, 2520}, {1080, 2340}, {1080, 1920}, {500, 1000}, {1080, 1440}, {1080, 1080}, {1280, 1024},
                        {1024, 768},  {1920, 1200}, {1920, 1080}, {1280, 720}, {2560, 1080}, {2520, 1080}};
INSTANTIATE_TEST_SUITE_P(Screens, ScreenShapes, ::testing::ValuesIn(Shapes),
                         [](const auto& info) { return info.param.Name(); });
INSTANTIATE_TEST_SUITE_P(Screens, TitleShapes, ::testing::ValuesIn(Shapes),
                         [](const auto& info) { return info.param.Name(); });

}  // namespace
