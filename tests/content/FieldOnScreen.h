#pragma once
// Where the play field's parts land on the screen: the screen rectangle (pixels, lower left
// origin) of each named object's picture, through the main camera. Tests of screen shapes check
// that the jar, its floor and the panels are inside the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/PlayField.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace test {

struct ScreenBox {
    float left = 0, bottom = 0, right = 0, top = 0;
};

// What must always be seen: the jar ("Jar": its walls from the floor's underside to the rim),
// the score's panel, the next orb's panel, the energy bar's track, the wheel and the
// dropper's character.
inline const std::vector<std::string>& FieldParts() {
    static const std::vector<std::string> parts{"Jar", "ScorePanel", "NextPanel", "Track", "CombinationWheel",
                                                "Character"};
    return parts;
}

inline ScreenBox BoxOfWorld(const engine::Camera& camera, const std::vector<engine::Vec2>& corners) {
    ScreenBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (engine::Vec2 c : corners) {
        engine::Vec3 p = camera.WorldToScreenPoint({c.x, c.y, 0});
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    return box;
}

// The screen box of "Jar", or of the first sprite renderer on an object of that name (or on its
// child); the object must exist and draw a picture.
inline ::testing::AssertionResult BoxOf(const std::string& name, ScreenBox& box) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return ::testing::AssertionFailure() << "no camera";
    if (name == "Jar") {
        using L = content::PlayFieldLayout;
        const float x = L::InnerHalfWidth + L::WallThickness, bottom = L::FloorY - L::WallThickness;
        box = BoxOfWorld(*camera, {{-x, bottom}, {x, L::RimY}});
        return ::testing::AssertionSuccess();
    }
    for (auto* r : engine::Engine::Current().scenes().FindObjectsOfType<engine::SpriteRenderer>()) {
        if (r->gameObject().name != name && !(r->gameObject().transform().parent() &&
                                               r->gameObject().transform().parent()->gameObject().name == name))
            continue;
        if (!r->sprite) continue;
        engine::Vec2 o = r->sprite->origin(), s = r->sprite->size();
        const engine::Transform& t = r->gameObject().transform();
        box = BoxOfWorld(*camera, {t.TransformPoint(o), t.TransformPoint(o + engine::Vec2{s.x, 0}),
                                   t.TransformPoint(o + s), t.TransformPoint(o + engine::Vec2{0, s.y})});
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no picture named " << name;
}

// Whether the named picture lies inside the screen (a pixel of rounding allowed).
inline ::testing::AssertionResult OnScreen(const std::string& name) {
    ScreenBox b;
    if (auto found = BoxOf(name, b); !found) return found;
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    if (b.left >= -1 && b.bottom >= -1 && b.right <= w + 1 && b.top <= h + 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " spans x " << b.left << " ... " << b.right << ", y " << b.bottom
                                         << " ... " << b.top << " on a " << w << " x " << h << " screen";
}

}  // namespace test
