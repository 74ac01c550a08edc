#pragma once
// Puts the screen's size back when it goes, so a test that changes it cannot leak the change
// into the next one, even when an assertion ends it early.
#include "engine/platform/Screen.h"

namespace test {

class ScreenGuard {
public:
    ScreenGuard() : width_(engine::Screen::width()), height_(engine::Screen::height()) {}
    ScreenGuard(int width, int height) : ScreenGuard() { engine::Screen::SetSize(width, height); }
    ~ScreenGuard() { engine::Screen::SetSize(width_, height_); }
    ScreenGuard(const ScreenGuard&) = delete;
    ScreenGuard& operator=(const ScreenGuard&) = delete;

private:
    int width_, height_;
};

}  // namespace test
