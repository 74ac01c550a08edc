// The real scenes in offscreen frames of every common shape: the play field's jar, floor and
// panels inside the picture with the camera fitted to the shape, backgrounds that cover it
// unstretched, popups that fit the screen and keep a readable size, the title screen's parts
// inside the picture and round; screenshots of each for the build's screenshots folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/content/FieldOnScreen.h"
#include "tests/content/RealScenes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/scenes/CameraScaler.h"
#include "game/scenes/PopupController.h"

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
        return ::testing::AssertionFailure() << "(" << r.x << ", " << r.y << ") + " << r.width << " x " << r.height
                                             << " outside " << w << " x " << h;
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
        EXPECT_NEAR(camera->orthographicSize * aspect, game::CameraScaler::DesignHalfWidth, 0.01f);
    }
    for (const std::string& part : test::FieldParts()) EXPECT_TRUE(test::OnScreen(part)) << part;

    // The background covers the whole picture: no corner shows the clear colour.
    camera->backgroundColor = Color{1, 0, 1, 1};
    Screenshot("field");
    ExpectCornersDrawn(camera->backgroundColor);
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
}

TEST_P(ScreenShapes, TitleScreenFitsAndStaysRound) {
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
TEST_P(ScreenShapes, DecorationsKeepClearOfTheTitleAndThePicker) {
    Load("Menu");
    auto letters = [&](const char* name) {
        RectTransform* rect = Named(name);
        auto* text = rect->gameObject().GetComponent<Text>();
        Rect box = rect->ScreenBounds();
        float scale = box.height / rect->size().y;
        Vec2 ink = text->PreferredSize() * scale;
        return Rect{box.center().x - ink.x / 2, box.center().y - ink.y / 2, ink.x, ink.y};
    };
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
    };
    RectTransform* card =
        Named("CharacterSelect")->transform().Find("Panel")->gameObject().GetComponent<RectTransform>();
    const Rect keepClear[] = {letters("Title"), letters("Subtitle"), card->ScreenBounds()};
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

INSTANTIATE_TEST_SUITE_P(Screens, ScreenShapes,
                         ::testing::Values(Shape{1920, 1080}, Shape{1280, 720}, Shape{2560, 1080}, Shape{1080, 1920},
                                           Shape{1024, 768}),
                         [](const auto& info) { return info.param.Name(); });

}  // namespace
