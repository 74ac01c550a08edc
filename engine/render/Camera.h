#pragma once
// An orthographic camera looking down the z axis from its object's position. orthographicSize is
// half the visible height in world units; the visible width follows the screen's aspect ratio.
//
// Screen points are in pixels with the origin at the lower left of the screen and y up (as the
// pointer's position is reported); the backend's own pixels run from the top left.
#include <vector>

#include "engine/core/Affine2.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    float orthographicSize = 5;
    Color backgroundColor = Color::Hex(0x1E1E28);

    // The enabled, active camera tagged "MainCamera" that was created first; failing that, the
    // first enabled, active camera; null when there is none.
    static Camera* main();
    static const std::vector<Camera*>& All();

    float aspect() const;  // Screen width / height
    // The world point under a screen point (z = 0).
    Vec3 ScreenToWorldPoint(Vec2 screen) const;
    // The screen point of a world point (z = 0).
    Vec3 WorldToScreenPoint(Vec3 world) const;

    // World -> backend pixels (origin top left, y down) for a target of w x h pixels.
    Affine2 WorldToPixels(int w, int h) const;
    // The same for a camera at `position` with half-height `size`; what a frame without any
    // camera uses (the origin, size 5).
    static Affine2 WorldToPixels(Vec2 position, float size, int w, int h);
};

}  // namespace engine
