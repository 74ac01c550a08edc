// A small scene with every kind of renderer, drawn offscreen to a PNG that a person looks at
// (render-demo.png in the build folder), and the same scene in a real window.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "tests/support/RenderTestSupport.h"

using namespace engine;

namespace {
constexpr double Pi = std::numbers::pi;

// A round, friendly orb: fill, soft shadow lower right, highlight upper left, a darker outline
// of about 6 % of the radius, and a face.
std::shared_ptr<Sprite> Orb(uint32_t rgb, int pixels) {
    Color c = Color::Hex(rgb);
    // The pixels per unit equal the width in pixels, so an orb is one world unit across at any
    // resolution and its object's scale is its diameter.
    return Sprite::Draw(pixels, pixels, static_cast<float>(pixels), [c](cairo_t* cr, int w, int) {
        double r = w / 2.0, line = r * 0.06, body = r - line;
        cairo_translate(cr, r, r);
        cairo_arc(cr, 0, 0, body, 0, 2 * Pi);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        // Filling with preserve keeps the circle as the current path. The shadow, the highlight
        // and the outline reuse it, and the plain stroke at the end clears it before the face is
        // drawn.
        cairo_fill_preserve(cr);
        // Cairo's y grows downwards, so a positive offset on both axes puts the shadow's centre at
        // the lower right. It has faded out at 0.7 of the body's radius.
        cairo_pattern_t* shade = cairo_pattern_create_radial(body * 0.45, body * 0.45, 0, 0, 0, body);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.18);
        cairo_pattern_add_color_stop_rgba(shade, 0.7, 0, 0, 0, 0);
        cairo_set_source(cr, shade);
        cairo_fill_preserve(cr);
        // The context holds its own reference to the pattern it uses as source, so this releases
        // only ours.
        cairo_pattern_destroy(shade);
        cairo_pattern_t* shine =
            cairo_pattern_create_radial(-body * 0.4, -body * 0.45, 0, -body * 0.4, -body * 0.45, body * 0.6);
        cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.75);
        cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
        cairo_set_source(cr, shine);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(shine);
        cairo_set_line_width(cr, 2 * line);
        cairo_set_source_rgb(cr, c.r * 0.6, c.g * 0.6, c.b * 0.6);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.15, 0.2);
        for (double side : {-1.0, 1.0}) {
            cairo_arc(cr, side * body * 0.3, -body * 0.1, body * 0.09, 0, 2 * Pi);
            // Each eye is filled before the next one is begun; in a shared path cairo would join
            // the two arcs with a straight line.
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, body * 0.07);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Angles turn from the right towards the bottom here, so 27 to 153 degrees is the lower
        // part of the circle, a smile.
        cairo_arc(cr, 0, body * 0.12, body * 0.22, 0.15 * Pi, 0.85 * Pi);
        cairo_stroke(cr);
    });
}

// The outline is two half circles of radius h / 2. Cairo joins the end of the right one to the
// start of the left one along the bottom, and closing the path adds the top edge. The width must
// be at least the height. 240 x 40 pixels at 60 to the unit give a bar of 4 x 0.67 units.
std::shared_ptr<Sprite> RoundedBar(int w, int h, float ppu, Color c) {
    return Sprite::Draw(w, h, ppu, [c](cairo_t* cr, int w, int h) {
        double r = h / 2.0;
        cairo_new_sub_path(cr);
        cairo_arc(cr, w - r, r, r, -Pi / 2, Pi / 2);
        cairo_arc(cr, r, r, r, Pi / 2, 3 * Pi / 2);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_fill(cr);
    });
}

// Pointers into the built scene for the caller to look at later; the struct itself frees nothing.
struct Demo {
    GameObject* bigOrb = nullptr;
    GameObject* barMask = nullptr;
    ParticleSystem* sparks = nullptr;
};

// The scene, on a 16:9 view of half-height 5.
Demo BuildDemo() {
    Demo d;
    GameObject* cam = CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->backgroundColor = Color::Hex(0xFFF1DC);

    // A jar outline and a drop line fading downwards.
    auto* jar = CreateGameObject("Jar")->AddComponent<LineRenderer>();
    // Four points make three segments, so the jar stays open at the top.
    jar->positions = {{-4, 3.5f, 0}, {-4, -4, 0}, {4, -4, 0}, {4, 3.5f, 0}};
    jar->SetWidth(0.15f);
    jar->SetColor(Color::Hex(0x8FB8C9, 0.9f));
    auto* drop = CreateGameObject("Dropline")->AddComponent<LineRenderer>();
    drop->positions = {{1.5f, 3.2f, 0}, {1.5f, -3, 0}};
    drop->SetWidth(0.1f);
    drop->startColor = {1, 1, 1, 1};
    drop->endColor = {1, 1, 1, 0};
    drop->sortingOrder = 1;

    struct OrbAt {
        uint32_t rgb;
        Vec2 at;
        float size;
    };
    const OrbAt orbs[] = {{0xF25F7A, {-3, -3.3f}, 1.2f},
                          {0xFF9F43, {-1.6f, -3.1f}, 1.5f},
                          {0x9B6BE6, {0.3f, -2.9f}, 1.9f},
                          {0x3EC1D3, {2.6f, -2.6f}, 2.5f},
                          {0xFFD54A, {-2.2f, -1.6f}, 1.6f}};
    for (const OrbAt& o : orbs) {
        GameObject* g = CreateGameObject("Orb");
        g->transform().SetPosition(o.at);
        // The sprite is one unit wide, so the size in the table is the orb's diameter in world
        // units.
        g->transform().SetLocalScale({o.size, o.size});
        auto* r = g->AddComponent<SpriteRenderer>();
        r->sprite = Orb(o.rgb, 128);
        r->sortingOrder = 2;
        d.bigOrb = g;
    }
    // The held orb, turned a little, flipped.
    GameObject* held = CreateGameObject("Held");
    held->transform().SetPosition({1.5f, 3.6f, 0});
    held->transform().SetLocalRotation(-20);
    auto* hr = held->AddComponent<SpriteRenderer>();
    hr->sprite = Orb(0x7BD88F, 96);
    hr->flipX = true;
    hr->sortingOrder = 3;

    // An energy bar shown through a mask that has slid to 60 %.
    auto* back = CreateGameObject("BarBack")->AddComponent<SpriteRenderer>();
    back->transform().SetPosition({6.5f, 3.5f, 0});
    back->sprite = RoundedBar(240, 40, 60, Color::Hex(0xE8D5C0));
    GameObject* bar = CreateGameObject("Bar");
    bar->transform().SetPosition({6.5f, 3.5f, 0});
    auto* fill = bar->AddComponent<SpriteRenderer>();
    fill->sprite = RoundedBar(240, 40, 60, Color::Hex(0x5B8DEF));
    fill->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    fill->sortingOrder = 1;
    d.barMask = CreateGameObject("Mask", &bar->transform());
    // The mask is a child of the bar, so this is relative to the bar's centre. (1 - 0.6) * -4 is
    // -1.6, which makes the 4 wide mask reach from -3.6 to 0.4. The bar reaches from -2 to 2, so
    // 2.4 of its 4 units show, which is 60 %.
    d.barMask->transform().SetLocalPosition({(1 - 0.6f) * -4.0f, 0, 0});
    d.barMask->AddComponent<SpriteMask>()->rectSize = {4, 1};

    // Text, Latin and Chinese.
    GameObject* title = CreateGameObject("Title");
    title->transform().SetPosition({6.5f, 1.6f, 0});
    auto* t = title->AddComponent<TextRenderer>();
    t->text = "Score 1234";
    t->fontSize = 0.7f;
    t->color = Color::Hex(0x5A3E36);
    GameObject* zh = CreateGameObject("Chinese");
    zh->transform().SetPosition({6.5f, 0.5f, 0});
    auto* tz = zh->AddComponent<TextRenderer>();
    tz->text = "合并 中文";
    tz->fontSize = 0.8f;
    tz->color = Color::Hex(0xC2185B);

    // A burst of sparks in the gold of the top orb.
    GameObject* fx = CreateGameObject("Sparks");
    // The object is off while its settings are written and is switched on last, so it enters play
    // with all of them in place.
    fx->SetActive(false);
    fx->transform().SetPosition({-6.5f, 0, 0});
    d.sparks = fx->AddComponent<ParticleSystem>();
    d.sparks->burstCount = 60;
    d.sparks->rateOverTime = 0;
    d.sparks->looping = false;
    d.sparks->startSpeed = MinMax(1.5f, 3.5f);
    d.sparks->startSize = MinMax(0.15f, 0.35f);
    // Even the shortest life is longer than the half second that the offscreen test steps, so
    // sparks are still there when the picture is taken.
    d.sparks->startLifetime = MinMax(1.5f, 2.0f);
    d.sparks->gravityModifier = 0.2f;
    d.sparks->startColor = Color::Hex(0xFFC23A);
    d.sparks->sortingOrder = 5;
    fx->SetActive(true);
    return d;
}

// Without the environment variable the picture goes to the system's folder for temporary files.
std::filesystem::path OutputFolder() {
    const char* dir = std::getenv("ORB_BINARY_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}
}  // namespace

TEST(RenderDemoScene, OffscreenPictureHasEveryPieceWhereItBelongs) {
    constexpr int W = 960, H = 540;
    Engine engine;
    RenderSystem render(RenderOptions{RenderMode::Offscreen, "demo", W, H});
    ASSERT_TRUE(render.ok());
    engine.AddSystem(&render);
    Demo d = BuildDemo();
    // Half a second in steps of a sixtieth is about 30 frames, enough for the sparks to spread out
    // from their emitter.
    engine.StepSeconds(0.5, 1.0 / 60.0);
    engine.RemoveSystem(&render);

    auto path = OutputFolder() / "render-demo.png";
    ASSERT_TRUE(render.SavePng(path));
    std::cout << "Demo picture: " << path.string() << "\n";

    // 540 pixels for 10 units make 54 pixels per unit, with the origin at (480, 270). The
    // background point (-7.5, -4.5) therefore falls on pixel (75, 513).
    Affine2 view = Camera::main()->WorldToPixels(W, H);
    auto at = [&](Vec2 world) {
        Vec2 p = view.Apply(world);
        return render.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(ColorIs(at({-7.5f, -4.5f}), Color::Hex(0xFFF1DC)));                      // background
    // The point is off the centre on purpose: it lies left of the mouth, below the highlight and
    // outside the shadow, where the plain fill shows.
    EXPECT_TRUE(ColorIs(at({2.6f - 0.7f, -2.6f - 0.3f}), Color::Hex(0x3EC1D3), 0.12f));  // the teal orb's body
    EXPECT_TRUE(ColorIs(at({-4, 0}), Color::Hex(0x8FB8C9), 0.1f));                       // the jar's wall
    // The bar: filled on its left 60 %, bare on the right.
    EXPECT_TRUE(ColorIs(at({6.5f - 1.5f, 3.5f}), Color::Hex(0x5B8DEF), 0.05f));
    EXPECT_TRUE(ColorIs(at({6.5f + 1.5f, 3.5f}), Color::Hex(0xE8D5C0), 0.05f));
    // Some ink of each text line, and sparks around the emitter.
    auto inkNear = [&](Vec2 centre, float halfW, float halfH, auto isInk) {
        int n = 0;
        // Pixel rows grow downwards and world y upwards, so the corner with the larger y gives the
        // smaller row. With the signs swapped the loops would not run at all.
        Vec2 a = view.Apply({centre.x - halfW, centre.y + halfH}), b = view.Apply({centre.x + halfW, centre.y - halfH});
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) n += isInk(render.PixelAt(x, y));
        return n;
    };
    EXPECT_GT(inkNear({6.5f, 1.6f}, 2, 0.4f, [](Color c) { return c.r < 0.5f && c.g < 0.4f; }), 100);
    EXPECT_GT(inkNear({6.5f, 0.5f}, 2, 0.45f, [](Color c) { return c.r > 0.6f && c.g < 0.3f; }), 100);
    // The background is bright in blue as well (0xDC), so the limit on blue is what tells the gold
    // sparks from it. The jar's wall at x = -4 lies outside the area searched.
    EXPECT_GT(inkNear({-6.5f, 0}, 2, 2, [](Color c) { return c.r > 0.9f && c.g > 0.6f && c.b < 0.5f; }), 50);
    EXPECT_GT(d.sparks->particleCount(), 0);
}

TEST(RenderDemoScene, SameSceneInAWindow) {
    // Under SDL's dummy driver in the test run; under a real display (Xvfb) it shows the window,
    // held open for ORB_DEMO_HOLD_SECONDS so that it can be photographed.
    Engine engine(std::make_unique<WallClock>());
    RenderSystem render(RenderOptions{RenderMode::Windowed, "orbmerge render demo", 960, 540, false});
    ASSERT_TRUE(render.ok()) << SDL_GetError();
    engine.AddSystem(&render);
    BuildDemo();
    double hold = 0;
    // A value that is not a number reads as 0, the same as no value.
    if (const char* s = std::getenv("ORB_DEMO_HOLD_SECONDS")) hold = std::atof(s);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(hold);
    // The body comes before the test of the time, so one frame is drawn even with a hold of 0, and
    // the checks below have something to look at.
    do {
        SDL_PumpEvents();
        engine.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(Screen::width(), 960);
    EXPECT_GT(render.CachedTextureCount(), 3u);
    // Locals are destroyed in reverse order, render before engine, so the system is taken out
    // while both still exist.
    engine.RemoveSystem(&render);
}
