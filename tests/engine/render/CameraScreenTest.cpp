// The camera's conversions, which camera is the main one, the screen each mode reports, and
// saving a frame.
#include <filesystem>

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/Guards.h"
#include "tests/support/RenderTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace engine;

TEST(CameraConversion, ScreenPointsAndWorldPointsTable) {
    // The screen size is set through static calls and so outlives this test's engine. The returned
    // object stays a named local for the whole body, because every row below changes that size.
    auto screen = test::KeepScreenSize();
    Engine engine;
    GameObject* g = CreateGameObject("cam");
    auto* cam = g->AddComponent<Camera>();
    struct Case {
        int w, h;
        Vec2 cameraAt;
        float size;
        Vec2 screen;
        Vec2 world;
    };
    // The half-height in world units is the size, and the half-width is that times the aspect: 5 *
    // 1920 / 1080 = 8.8889. Screen points count upwards from the lower left corner. In the last
    // row, pixel 450 of 600 is 150 above the middle, and 150 / 300 * 2 gives y = 1.
    const Case cases[] = {
        {1920, 1080, {0, 0}, 5, {960, 540}, {0, 0}},
        {1920, 1080, {0, 0}, 5, {0, 0}, {-8.8889f, -5}},      // lower left corner
        {1920, 1080, {0, 0}, 5, {1920, 1080}, {8.8889f, 5}},  // upper right
        {1920, 1080, {1, 2}, 5, {960, 540}, {1, 2}},
        {1080, 1920, {0, 10.75f}, 15.8025f, {540, 0}, {0, 10.75f - 15.8025f}},  // a portrait fit
        {800, 600, {0, 0}, 2, {400, 450}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.screen.x << "," << c.screen.y);
        Screen::SetSize(c.w, c.h);
        g->transform().SetPosition({c.cameraAt.x, c.cameraAt.y, -10});
        cam->orthographicSize = c.size;
        Vec3 w = cam->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-3f);
        EXPECT_NEAR(w.y, c.world.y, 1e-3f);
        // The way back starts from the computed point, not from the table's rounded one, so the
        // rounding of 8.8889 adds no error here.
        Vec3 back = cam->WorldToScreenPoint(w);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
        EXPECT_FLOAT_EQ(cam->aspect(), static_cast<float>(c.w) / static_cast<float>(c.h));
    }
}

TEST(CameraMain, PrefersTheTaggedCameraAndSkipsThoseNotInPlay) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    auto* plain = CreateGameObject("plain")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), plain);
    GameObject* taggedObject = CreateGameObject("tagged");
    taggedObject->tag = "MainCamera";
    auto* tagged = taggedObject->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), plain);
    // Switched on again, so that the next check depends on the inactive object alone.
    tagged->SetEnabled(true);
    taggedObject->SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
    taggedObject->SetActive(true);
    Destroy(taggedObject);
    EXPECT_EQ(Camera::main(), plain);  // being destroyed already counts as gone
    engine.Step();
    EXPECT_EQ(Camera::main(), plain);
}

TEST(ScreenOrientation, FollowsTheShapeOfTheScreen) {
    auto screen = test::KeepScreenSize();
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    Screen::SetSize(1920, 1080);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    Screen::SetSize(0, -5);  // never a zero-sized screen to divide by
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
}

TEST(HeadlessRender, DrawsNothingOpensNothingAndReportsTheVirtualScreen) {
    // The size set next differs from 1920 x 1080, so the size read at the end must have been set
    // afterwards.
    auto screen = test::KeepScreenSize();
    Screen::SetSize(640, 480);
    Engine engine;
    RenderSystem render(RenderOptions{RenderMode::None});
    engine.AddSystem(&render);
    CreateGameObject("cam")->AddComponent<Camera>();
    // A camera and a sprite give the system something it could draw; the empty texture cache below
    // shows that it did not.
    CreateGameObject("s")->AddComponent<SpriteRenderer>()->sprite = SolidSprite(8, 8, 8, {1, 0, 0, 1});
    engine.StepFrames(3);
    EXPECT_TRUE(render.ok());
    EXPECT_EQ(render.window(), nullptr);
    // SDL keeps this state for the whole process, so video left running by an earlier test would
    // fail here too.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(render.CachedTextureCount(), 0u);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_FALSE(render.SavePng(std::filesystem::temp_directory_path() / "never.png"));
}

using Saving = OffscreenStage;

TEST_F(Saving, PngHoldsTheFrameAndAFailedSaveLeavesNothing) {
    test::TempFolder dir;
    auto* r = Make("s", {-4, 0})->AddComponent<SpriteRenderer>();
    r->sprite = SolidSprite(16, 16, 16, {1, 0.5f, 0, 1});
    Frame();
    auto file = dir.Path() / "frame.png";
    ASSERT_TRUE(render.SavePng(file));

    // Read back with cairo, independently of the backend's pixels.
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.string().c_str());
    // Cairo hands back a surface in an error state rather than null when the file can't be read,
    // so the status is what has to be asked.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), W);
    EXPECT_EQ(cairo_image_surface_get_height(png), H);
    Vec2 p = camera->WorldToPixels(W, H).Apply({-4, 0});
    auto* data = cairo_image_surface_get_data(png);
    // The stride counts bytes and may be more than four times the width, so the row and column
    // offsets are added to the byte pointer before the cast.
    uint32_t px = *reinterpret_cast<uint32_t*>(data + static_cast<int>(p.y) * cairo_image_surface_get_stride(png) +
                                               static_cast<int>(p.x) * 4);
    // The top byte is masked off, as only the colour is compared. Green of 0.5 is 127.5 of 255 and
    // is stored as 0x80.
    EXPECT_EQ(px & 0xFFFFFF, 0xFF8000u);
    uint32_t corner = *reinterpret_cast<uint32_t*>(data);
    EXPECT_EQ(corner & 0xFFFFFF, 0u);
    cairo_surface_destroy(png);

    // Capturing starts after the good save, so the one line counted below belongs to the failed
    // one.
    LogCapture log;
    EXPECT_FALSE(render.SavePng(dir.Path() / "missing" / "frame.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // only frame.png
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(Saving, FrameWithoutACameraLooksFromTheOriginAtHalfHeightFive) {
    Destroy(&camera->gameObject());
    Frame();  // the camera is gone after this frame
    auto* r = Make("s", {0, 4.5f})->AddComponent<SpriteRenderer>();
    // Eight pixels at eight to the unit make a sprite one unit high, reaching from y = 4 to y = 5.
    // It touches the upper edge only if the half-height is 5, which is why a row close to the top
    // is read.
    r->sprite = SolidSprite(8, 8, 8, {0, 1, 0, 1});
    Frame();
    EXPECT_TRUE(ColorIs(render.PixelAt(W / 2, 5), {0, 1, 0, 1}));
}
