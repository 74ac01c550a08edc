#pragma once
// The screen the game draws on: the window's size in pixels, an offscreen target's size, or in a
// headless run a virtual 1920 x 1080 landscape screen, so that camera fitting and screen-to-world
// conversion behave as on a 16:9 monitor.
namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class Screen {
public:
    static constexpr int HeadlessWidth = 1920;
    static constexpr int HeadlessHeight = 1080;

    static int width();
    static int height();
    // Portrait when taller than wide, landscape otherwise (a desktop window cannot be upside down).
    static ScreenOrientation orientation();

    // Set by the render backend each frame (and by tests). Sizes below 1 are taken as 1.
    static void SetSize(int width, int height);
};

}  // namespace engine
