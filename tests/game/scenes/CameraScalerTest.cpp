// Fitting the camera to the screen's shape: the design view on 16:9 and wider screens, a taller
// view lifted from the field's bottom on narrower ones with the interface objects moved up by the
// height gained; a refit in the frame after the size changes, none while it stays; the version
// text.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/scenes/CameraScaler.h"
#include "game/scenes/VersionText.h"
#include "tests/support/Guards.h"

using namespace engine;

namespace {

struct Shape {
    int width, height;
    float size, cameraY, interfacesY;
};

class CameraFit : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        GameObject* cam = CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        camera_ = cam->AddComponent<Camera>();
        for (const char* name : {"Score", "Next"}) interfaces_.push_back(CreateGameObject(name));
        scaler_ = CreateGameObject("CameraScaler")->AddComponent<game::CameraScaler>();
        for (GameObject* g : interfaces_) scaler_->Interfaces.emplace_back(g);
    }
    void ExpectFit(const Shape& s) {
        EXPECT_NEAR(camera_->orthographicSize, s.size, 0.005f);
        Vec3 at = camera_->transform().position();
        EXPECT_NEAR(at.x, 0, 1e-6f);
        EXPECT_NEAR(at.y, s.cameraY, 0.005f);
        EXPECT_FLOAT_EQ(at.z, -10);
        for (GameObject* g : interfaces_) {
            Vec3 p = g->transform().position();
            EXPECT_FLOAT_EQ(p.x, 0.02f);
            EXPECT_NEAR(p.y, s.interfacesY, 0.005f);
            EXPECT_FLOAT_EQ(p.z, 0.03f);
        }
        EXPECT_EQ(scaler_->ScreenWidth, s.width);
        EXPECT_EQ(scaler_->ScreenHeight, s.height);
    }
    Engine engine_;
    Camera* camera_ = nullptr;
    std::vector<GameObject*> interfaces_;
    game::CameraScaler* scaler_ = nullptr;
};

TEST_P(CameraFit, FitsWhenItStarts) {
    const Shape& s = GetParam();
    auto screen = test::KeepScreenSize();
    Screen::SetSize(s.width, s.height);
    engine_.Step();
    ExpectFit(s);
    if (s.size > 5) {
        // The bottom of the view stays within a small fraction of the field's bottom at -5, and
        // the design width fits.
        EXPECT_NEAR(s.cameraY - s.size, -5, 0.1f);
        EXPECT_NEAR(camera_->orthographicSize * camera_->aspect(), 8.8889f, 0.001f);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraFit,
                         ::testing::Values(Shape{1920, 1080, 5, 0, 1.4f},                   // exactly 16:9
                                           Shape{2560, 1080, 5, 0, 1.4f},                   // wider
                                           Shape{1280, 720, 5, 0, 1.4f},                    // 16:9, smaller
                                           Shape{1080, 1920, 15.8025f, 10.7485f, 23.005f},  // portrait
                                           Shape{1024, 768, 6.6667f, 1.6584f, 4.7333f},     // 4:3
                                           Shape{1777, 1000, 5.0022f, 0.0022f, 1.4044f}));  // just below 16:9

TEST_F(CameraFit, RefitsInTheFrameAfterTheSizeChangesAndNeverWhileItStays) {
    auto screen = test::KeepScreenSize();
    Screen::SetSize(1920, 1080);
    engine_.Step();
    ExpectFit({1920, 1080, 5, 0, 1.4f});

    // Unchanged, nothing is overwritten.
    camera_->orthographicSize = 7;
    interfaces_[0]->transform().SetPosition({3, 3, 0});
    engine_.Step();
    EXPECT_FLOAT_EQ(camera_->orthographicSize, 7);
    EXPECT_FLOAT_EQ(interfaces_[0]->transform().position().y, 3);

    // Turned to portrait, and back: each change refits once, with absolute positions.
    Screen::SetSize(1080, 1920);
    engine_.Step();
    ExpectFit({1080, 1920, 15.8025f, 10.7485f, 23.005f});
    Screen::SetSize(1920, 1080);
    engine_.Step();
    ExpectFit({1920, 1080, 5, 0, 1.4f});
}

TEST(VersionText, ShowsThePlatformTheVersionAndTheBuild) {
    Engine engine;
    RectTransform* rt = CreateUiObject("Version", nullptr);
    auto* text = rt->gameObject().AddComponent<Text>();
    rt->gameObject().AddComponent<game::VersionText>();
    engine.Step();
    EXPECT_EQ(text->text, "OSWin" + Platform::Version() + "_" + Platform::BuildId());
    EXPECT_FALSE(Platform::Version().empty());
}

}  // namespace
