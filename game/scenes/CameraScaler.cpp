/*
 * Compares the screen's pixel size with the last one fitted and, when they differ, works out the
 * view's half-height, then places the main camera and the interface objects to match. ScreenWidth
 * and ScreenHeight are written at the end of a fit, so Update stays idle until the next resize.
 */
#include "game/scenes/CameraScaler.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

namespace game {

void CameraScaler::Update() {
    if (engine::Screen::width() != ScreenWidth || engine::Screen::height() != ScreenHeight) UpdateCameraSize();
}

void CameraScaler::UpdateCameraSize() {
    const int width = engine::Screen::width(), height = engine::Screen::height();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    float size = DesignSize;
    engine::Vec3 cameraAt{0, 0, -10};
    engine::Vec3 interfacesAt{0.02f, 1.4f, 0.03f};
    // DesignAspect lies just under 16 / 9 (1.7778), so an exact 16:9 screen keeps the design view.
    if (static_cast<double>(aspect) < DesignAspect) {
        // At 1080 x 1920 this is 1.7778 x 8.8889, about 15.80; the camera then rises to about
        // 10.75 and the interface objects to about 23.0.
        size = static_cast<float>(height) / static_cast<float>(width) * DesignHalfWidth;
        cameraAt.y = (size - DesignSize) * 0.995f;
        interfacesAt.y = (size - DesignSize) * 2 + 1.4f;
    }
    if (engine::Camera* camera = engine::Camera::main()) {
        camera->orthographicSize = size;
        camera->transform().SetPosition(cameraAt);
    }
    // Absolute places, not offsets: every fit overwrites them.
    for (auto& ref : Interfaces)
        if (engine::GameObject* g = ref.Get()) g->transform().SetPosition(interfacesAt);
    ScreenWidth = width;
    ScreenHeight = height;
}

}  // namespace game
