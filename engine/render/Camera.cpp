/*
 * Chooses the main camera and converts between world units, screen points and the pixels of a
 * target. Both point conversions go through the same world-to-pixel map, one of them through its
 * inverse, so they undo each other in x and y while z comes back as 0. A camera joins a shared
 * instance list when constructed and leaves it when destroyed, and main() searches that list
 * afresh on every call.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Registry.h"

namespace engine {
Camera::Camera() { InstanceList<Camera>::Add(this); }
Camera::~Camera() { InstanceList<Camera>::Remove(this); }
const std::vector<Camera*>& Camera::All() { return InstanceList<Camera>::Items(); }

Camera* Camera::main() {
    Camera* fallback = nullptr;
    for (Camera* c : All()) {
        if (!IsInPlay(*c)) continue;
        if (c->gameObject().CompareTag("MainCamera")) return c;
        // Remembered without stopping, since a tagged camera later in the list still wins.
        if (!fallback) fallback = c;
    }
    return fallback;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

Affine2 Camera::WorldToPixels(Vec2 position, float size, int w, int h) {
    // Pixels per world unit: h = 1000 and size = 5 give 1000 / 10 = 100. The floor keeps a size of
    // zero from dividing by zero.
    float ppu = static_cast<float>(h) / (2.0f * std::max(size, 1e-6f));
    // x: centre of the target plus the offset; y: flipped, since pixels run down.
    return {ppu,
            0,
            0,
            -ppu,
            static_cast<float>(w) * 0.5f - position.x * ppu,
            static_cast<float>(h) * 0.5f + position.y * ppu};
}

Affine2 Camera::WorldToPixels(int w, int h) const {
    return WorldToPixels(transform().position(), orthographicSize, w, h);
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
    int w = Screen::width(), h = Screen::height();
    // Screen points run up from the bottom; the pixel map runs down from the top.
    Vec2 pixel{screen.x, static_cast<float>(h) - screen.y};
    Vec2 world = WorldToPixels(w, h).Inverse().Apply(pixel);
    return {world.x, world.y, 0};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    int h = Screen::height();
    Vec2 pixel = WorldToPixels(Screen::width(), h).Apply(world);
    return {pixel.x, static_cast<float>(h) - pixel.y, 0};
}

}  // namespace engine
