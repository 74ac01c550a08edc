/*
 * Holds the screen size in two integers that start at the headless size; SetSize replaces them,
 * and the orientation is worked out from them at each call.
 */
#include "engine/platform/Screen.h"

#include <algorithm>

namespace engine {
namespace {
int screenWidth = Screen::HeadlessWidth;
int screenHeight = Screen::HeadlessHeight;
}  // namespace

int Screen::width() { return screenWidth; }
int Screen::height() { return screenHeight; }

ScreenOrientation Screen::orientation() {
    return screenHeight > screenWidth ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void Screen::SetSize(int width, int height) {
    screenWidth = std::max(1, width);
    screenHeight = std::max(1, height);
}

}  // namespace engine
