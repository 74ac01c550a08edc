#pragma once
// Keeps the whole play field visible on any screen shape. The field is laid out in world units
// for a 16:9 landscape screen, seen by the main camera at half-height 5. On a screen at least
// that wide the design view stays; on a narrower one (a portrait phone, a tall window) the
// camera's view grows until the design width fits, the camera rises so that the field's bottom
// stays at the bottom of the screen, and the interface objects (score, next orb, energy bar,
// wheel) rise by the height gained, keeping their place below the top of the screen.
//
// It refits when it starts and in every frame in which the screen's pixel size changed.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace game {

class CameraScaler : public engine::Component {
public:
    // The screen size in pixels at the last fit.
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    // Scene data: objects placed above the field.
    std::vector<engine::Ref<engine::GameObject>> Interfaces;

    // The design view's half-height, and its half-width on a 16:9 screen (5 x 16 / 9).
    static constexpr float DesignSize = 5;
    static constexpr float DesignHalfWidth = 8.8889f;
    static constexpr double DesignAspect = 1.777;

    void UpdateCameraSize();

    void Start() override { UpdateCameraSize(); }
    void Update() override;
};

}  // namespace game
