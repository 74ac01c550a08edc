// The orbs' colours: every level its own hue, so two levels are never taken for each other,
// and neighbouring levels (the ones that sit together in a jar) far apart.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "content/OrbArt.h"

namespace {

float Hue(engine::Color c) {
    float max = std::max({c.r, c.g, c.b}), min = std::min({c.r, c.g, c.b}), d = max - min;
    if (d <= 0) return 0;
    float h = max == c.r   ? std::fmod((c.g - c.b) / d + 6, 6.0f)
              : max == c.g ? (c.b - c.r) / d + 2
                           : (c.r - c.g) / d + 4;
    return 60 * h;
}

float HueDistance(float a, float b) {
    float d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

TEST(OrbColours, EveryLevelHasAHueOfItsOwn) {
    for (int a = 1; a <= content::art::MaximumLevel; ++a)
        for (int b = a + 1; b <= content::art::MaximumLevel; ++b) {
            float d = HueDistance(Hue(content::art::OrbColor(a)), Hue(content::art::OrbColor(b)));
            EXPECT_GE(d, 20.0f) << "levels " << a << " and " << b;
            if (b == a + 1) {
                EXPECT_GE(d, 30.0f) << "neighbouring levels " << a << " and " << b;
            }
        }
}

}  // namespace
