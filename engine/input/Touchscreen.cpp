/*
 * Keeps one touch screen state for the whole process, created on first use.
 */
#include "engine/input/Touchscreen.h"

namespace engine {

Touchscreen* Touchscreen::current() {
    static Touchscreen screen;
    return &screen;
}

}  // namespace engine
