#pragma once
// A small offscreen stage for drawing tests: an engine, a 320 x 180 software target and a main
// camera of half-height 5 at the origin, so one world unit is 18 pixels.
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"

namespace engine {

inline std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Colour channels (not alpha) within a tolerance.
inline ::testing::AssertionResult ColorIs(Color actual, Color expected, float tolerance = 0.03f) {
    bool near = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
                std::abs(actual.b - expected.b) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual << ", expected " << expected;
}

// A w x h picture of one colour (straight colour in; cairo premultiplies).
inline std::shared_ptr<Sprite> SolidSprite(int w, int h, float ppu, Color c, Vec2 pivot = {0.5f, 0.5f}) {
    return Sprite::Draw(
        w, h, ppu,
        [c](cairo_t* cr, int, int) {
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_paint(cr);
        },
        pivot);
}

class OffscreenStage : public ::testing::Test {
protected:
    static constexpr int W = 320, H = 180;
    static constexpr Color Background{0, 0, 0, 1};

    OffscreenStage() : render(RenderOptions{RenderMode::Offscreen, "test", W, H}) {}

    void SetUp() override {
        ASSERT_TRUE(render.ok());
        engine.AddSystem(&render);
        GameObject* cam = CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->backgroundColor = Background;
    }
    void TearDown() override { engine.RemoveSystem(&render); }

    // The colour drawn at a world point in the last frame.
    Color At(Vec2 world) const {
        Vec2 p = camera->WorldToPixels(W, H).Apply(world);
        return render.PixelAt(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
    GameObject* Make(const char* name, Vec2 at, Transform* parent = nullptr) {
        GameObject* g = CreateGameObject(name, parent);
        g->transform().SetLocalPosition(at);
        return g;
    }
    void Frame() { engine.Step(1.0 / 60.0); }

    Engine engine;
    RenderSystem render;
    Camera* camera = nullptr;
};

}  // namespace engine
