// Pictures: cairo's premultiplied pixels, sizes, pivots and the opacity lookup masks use.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

using namespace engine;

TEST(Sprite, DrawKeepsCairosPremultipliedPixelsRowByRow) {
    // Top row half-transparent red, bottom row opaque blue.
    auto s = Sprite::Draw(3, 2, 2, [](cairo_t* cr, int w, int) {
        cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
        cairo_rectangle(cr, 0, 0, w, 1);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 0, 1, 1);
        cairo_rectangle(cr, 0, 1, w, 1);
        cairo_fill(cr);
    });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->PixelAt(1, 0), 0x80800000u);
    EXPECT_EQ(s->PixelAt(2, 1), 0xFF0000FFu);
    EXPECT_EQ(s->PixelAt(3, 0), 0u);
    EXPECT_EQ(s->PixelAt(-1, 0), 0u);
    EXPECT_FLOAT_EQ(s->size().x, 1.5f);
    EXPECT_FLOAT_EQ(s->size().y, 1.0f);
}

TEST(Sprite, PivotPlacesTheOriginAndOpacityIsLookedUpAroundIt) {
    // 4 x 4 pixels at 4 per unit: one unit square, opaque only in its left column.
    auto draw = [](cairo_t* cr, int, int h) {
        cairo_rectangle(cr, 0, 0, 1, h);
        cairo_fill(cr);
    };
    struct Case {
        Vec2 pivot;
        Vec2 origin;
        Vec2 opaquePoint;  // local point in the left column
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {-0.5f, -0.5f}, {-0.4f, 0}},
        {{0, 0}, {0, 0}, {0.1f, 0.5f}},
        {{1, 1}, {-1, -1}, {-0.9f, -0.5f}},
    };
    for (const Case& c : cases) {
        auto s = Sprite::Draw(4, 4, 4, draw, c.pivot);
        EXPECT_EQ(s->origin(), c.origin);
        EXPECT_FLOAT_EQ(s->AlphaAtLocal(c.opaquePoint), 1.0f);
        EXPECT_FLOAT_EQ(s->AlphaAtLocal(c.opaquePoint + Vec2{0.5f, 0}), 0.0f);
        EXPECT_FLOAT_EQ(s->AlphaAtLocal(c.origin - Vec2{0.01f, 0}), 0.0f);  // just outside
    }
}

TEST(Sprite, RefusesSizesThatAreNotPicturesAndGivesEachSpriteItsOwnId) {
    LogCapture log;
    for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {Sprite::MaximumSide + 1, 1}}) {
        EXPECT_EQ(Sprite::Draw(w, h, 1, nullptr), nullptr);
        EXPECT_EQ(Sprite::FromPixels(w, h, 1, {}), nullptr);
    }
    EXPECT_EQ(log.Lines().size(), 6u);
    auto a = Sprite::FromPixels(1, 1, 1, {0xFFFFFFFFu});
    auto b = Sprite::FromPixels(1, 1, 1, {0xFFFFFFFFu});
    EXPECT_NE(a->id(), b->id());
    // Short pixel lists are padded with transparency rather than read past their end.
    auto c = Sprite::FromPixels(2, 2, 0, {0xFFFFFFFFu});
    EXPECT_EQ(c->pixels().size(), 4u);
    EXPECT_EQ(c->PixelAt(1, 1), 0u);
    EXPECT_FLOAT_EQ(c->pixelsPerUnit(), 1.0f);  // a scale of zero would make it infinite
}
