// Sprite masks, lines and text as they come out of the offscreen backend.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "tests/support/RenderTestSupport.h"

using namespace engine;

namespace {
constexpr Color Red{1, 0, 0, 1};
constexpr Color Blue{0, 0, 1, 1};
constexpr Color White{1, 1, 1, 1};

// A 6 x 2 bar centred at the origin and a 2 x 2 rectangle mask at x = mx.
class Masks : public OffscreenStage {
protected:
    // 96 x 32 pixels at 16 to the unit give the bar x from -3 to 3 and y from -1 to 1. The mask
    // covers x from -3 to -1, so the tests can read (-2, 0) as a point under the mask and (2, 0)
    // as a point of the bar away from it.
    void SetUp() override {
        OffscreenStage::SetUp();
        bar = Make("bar", {0, 0})->AddComponent<SpriteRenderer>();
        bar->sprite = SolidSprite(96, 32, 16, Red);
        bar->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
        maskObject = Make("mask", {-2, 0});
        mask = maskObject->AddComponent<SpriteMask>();
        mask->rectSize = {2, 2};
    }
    SpriteRenderer* bar = nullptr;
    GameObject* maskObject = nullptr;
    SpriteMask* mask = nullptr;
};
}  // namespace

TEST_F(Masks, InsideAndOutsideInteractions) {
    struct Case {
        SpriteMaskInteraction interaction;
        Color atMask, awayFromMask;
    };
    const Case cases[] = {
        {SpriteMaskInteraction::VisibleInsideMask, Red, Background},
        {SpriteMaskInteraction::VisibleOutsideMask, Background, Red},
        {SpriteMaskInteraction::None, Red, Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.interaction));
        bar->maskInteraction = c.interaction;
        Frame();
        EXPECT_TRUE(ColorIs(At({-2, 0}), c.atMask));
        EXPECT_TRUE(ColorIs(At({2, 0}), c.awayFromMask));
        EXPECT_TRUE(ColorIs(At({-2, 1.5f}), Background));  // outside the bar itself
    }
}

TEST_F(Masks, SlidingTheMaskRevealsAnotherPart) {
    Frame();
    EXPECT_TRUE(ColorIs(At({-2, 0}), Red));
    EXPECT_TRUE(ColorIs(At({2, 0}), Background));
    maskObject->transform().SetLocalPosition({2, 0, 0});
    Frame();
    EXPECT_TRUE(ColorIs(At({-2, 0}), Background));
    EXPECT_TRUE(ColorIs(At({2, 0}), Red));
    // Moving the bar under a still mask counts too.
    bar->transform().SetLocalPosition({3, 0, 0});
    Frame();
    // The bar now reaches from x = 0 to 6 and the mask still from 1 to 3: 1.5 lies in both, 4.5
    // only in the bar.
    EXPECT_TRUE(ColorIs(At({1.5f, 0}), Red));
    EXPECT_TRUE(ColorIs(At({4.5f, 0}), Background));
}

TEST_F(Masks, MasksThatAreOffOrOutOfRangeDoNotCount) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing and take
        // the mask as their argument.
        void (*change)(SpriteMask*);
        Color atMask;
    };
    const Case cases[] = {
        {"disabled mask hides everything inside-only", [](SpriteMask* m) { m->SetEnabled(false); }, Background},
        {"inactive mask object", [](SpriteMask* m) { m->gameObject().SetActive(false); }, Background},
        {"range that leaves the bar's order out",
         [](SpriteMask* m) {
             m->isCustomRangeActive = true;
             m->backSortingOrder = 5;
             m->frontSortingOrder = 10;
         },
         Background},
        {"range that holds the bar's order",
         [](SpriteMask* m) {
             // The back order is the lower end of the range and the front order the upper one.
             m->isCustomRangeActive = true;
             m->backSortingOrder = -1;
             m->frontSortingOrder = 0;
         },
         Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(mask);
        Frame();
        EXPECT_TRUE(ColorIs(At({-2, 0}), c.atMask));
        // All the rows work on the same mask, so whatever a row may have changed is put back. The
        // two orders may keep their values, because they are written again by each row that
        // switches the range on.
        mask->SetEnabled(true);
        mask->gameObject().SetActive(true);
        mask->isCustomRangeActive = false;
    }
}

TEST_F(Masks, SpriteShapedMaskFollowsItsRotationAndScale) {
    // A round mask of diameter 1, scaled to 2 and turned: a circle stays a circle, so what shows
    // is a disc of radius 1 around the mask.
    mask->sprite = Sprite::Draw(32, 32, 32, [](cairo_t* cr, int w, int) {
        cairo_arc(cr, w / 2.0, w / 2.0, w / 2.0, 0, 6.2831853);
        cairo_fill(cr);
    });
    // The rectangle from SetUp is still set to 2 x 2, so the checks below also show that the
    // sprite's shape is used in its place.
    maskObject->transform().SetLocalScale({2, 2});
    maskObject->transform().SetLocalRotation(45);
    Frame();
    EXPECT_TRUE(ColorIs(At({-2, 0}), Red));
    // This point is 0.8 away from the mask's centre on both axes, a distance of 1.13 and so beyond
    // the radius of 1. The next one is 0.9 away on one axis only and falls inside.
    EXPECT_TRUE(ColorIs(At({-2.8f, 0.8f}), Background));  // inside the 2 x 2 box, outside the disc
    EXPECT_TRUE(ColorIs(At({-2.9f, 0}), Red));
}

TEST_F(Masks, TwoMasksShowTheirUnion) {
    auto* second = Make("mask2", {2, 0})->AddComponent<SpriteMask>();
    // The second mask reaches from x = 1.5 to 2.5 and the first from -3 to -1. The origin is in
    // the bar but under neither, so it must stay bare.
    second->rectSize = {1, 1};
    Frame();
    EXPECT_TRUE(ColorIs(At({-2, 0}), Red));
    EXPECT_TRUE(ColorIs(At({2, 0}), Red));
    EXPECT_TRUE(ColorIs(At({0, 0}), Background));
}

using Lines = OffscreenStage;

TEST_F(Lines, WidthAndColourRunFromStartToEnd) {
    auto* line = CreateGameObject("line")->AddComponent<LineRenderer>();
    line->positions = {{-6, -3, 0}, {6, -3, 0}};
    line->startWidth = line->endWidth = 1;
    line->startColor = Red;
    line->endColor = Blue;
    Frame();
    // 0.1 of 12 units is under 1 % of the way, so the end colours are met well within the
    // tolerance. Halfway along, red and blue are mixed in equal parts.
    EXPECT_TRUE(ColorIs(At({-5.9f, -3}), Red, 0.05f));
    EXPECT_TRUE(ColorIs(At({5.9f, -3}), Blue, 0.05f));
    EXPECT_TRUE(ColorIs(At({0, -3}), (Color{0.5f, 0, 0.5f, 1}), 0.05f));
    // A width of 1 is 0.5 to each side of the line: 0.4 off the middle is still inside, 0.6 is
    // not.
    EXPECT_TRUE(ColorIs(At({0, -3.4f}), (Color{0.5f, 0, 0.5f, 1}), 0.05f));
    EXPECT_TRUE(ColorIs(At({0, -3.6f}), Background));

    // The drop line: opaque white fading to transparent, width narrowing to a point.
    line->startColor = White;
    // Only the alpha differs between the two ends, so the line fades without changing its hue; at
    // half alpha over the black background white reads as 0.5 grey.
    line->endColor = White.WithAlpha(0);
    line->startWidth = 1;
    line->endWidth = 0;
    Frame();
    EXPECT_TRUE(ColorIs(At({-5.9f, -3}), White, 0.05f));
    EXPECT_TRUE(ColorIs(At({0, -3}), (Color{0.5f, 0.5f, 0.5f, 1}), 0.06f));
    EXPECT_TRUE(ColorIs(At({-5.9f, -3.4f}), White, 0.05f));
    // At x = 5 the line has 1/12 of its width left, about 0.04 to each side, so 0.4 off the middle
    // is bare. Near the start the same offset is still covered.
    EXPECT_TRUE(ColorIs(At({5, -3.4f}), Background));
}

TEST_F(Lines, LocalPointsFollowTheObjectAndBendsKeepTheirWidth) {
    GameObject* g = Make("line", {2, 1});
    auto* line = g->AddComponent<LineRenderer>();
    line->useWorldSpace = false;
    line->SetWidth(0.5f);
    line->SetColor(Red);
    // With the object at (2, 1) these become the world points (2, 1), (5, 1) and (5, 4).
    line->positions = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}};  // an L bent at (3, 0)
    Frame();
    EXPECT_TRUE(ColorIs(At({3.5f, 1}), Red));
    EXPECT_TRUE(ColorIs(At({5, 2.5f}), Red));
    // The line is 0.25 to each side, so the square corner of the bend ends at (5.25, 0.75), just
    // beyond this point. Two separate segments without a join would leave it empty.
    EXPECT_TRUE(ColorIs(At({5.2f, 0.8f}), Red));  // the outer corner of the bend is filled
    EXPECT_TRUE(ColorIs(At({1, 1}), Background));

    line->useWorldSpace = true;  // now the same points are world points
    Frame();
    EXPECT_TRUE(ColorIs(At({1.5f, 0}), Red));
    // The upright part is now at x = 3 and reaches only to 3.25.
    EXPECT_TRUE(ColorIs(At({3.5f, 1}), Background));
}

TEST_F(Lines, DegenerateLinesDrawNothingAndBadIndicesAreRefused) {
    auto* line = CreateGameObject("line")->AddComponent<LineRenderer>();
    line->SetColor(Red);
    line->SetWidth(1);
    // No point, one point, and two equal points: in none of them is there a length from which a
    // direction could be taken. The pixels read below are where those points lie.
    for (auto pts : {std::vector<Vec3>{}, std::vector<Vec3>{{0, 0, 0}}, std::vector<Vec3>{{1, 1, 0}, {1, 1, 0}}}) {
        line->positions = pts;
        Frame();
        EXPECT_TRUE(ColorIs(At({1, 1}), Background));
        EXPECT_TRUE(ColorIs(At({0, 0}), Background));
    }
    LogCapture log;
    line->SetPositionCount(2);
    // With two positions the valid indices are 0 and 1, so this is the first one past the end and
    // the next call the first one below. Each must be logged once and leave the count as it is.
    line->SetPosition(2, {5, 5, 0});
    line->SetPosition(-1, {5, 5, 0});
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(log.Lines().size(), 2u);
    // Reading outside the range gives a zero vector. It comes after the count of log lines, so
    // that count covers only the two writes.
    EXPECT_EQ(line->GetPosition(7), (Vec3{}));
}

TEST(FontChoice, TheChosenFontReallyHasChineseAndLatinGlyphs) {
    ASSERT_FALSE(Font::Path().empty());
    // Asked independently of the engine: fontconfig's own view of that file.
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(Font::Path().c_str()), 0, nullptr, nullptr);
    ASSERT_NE(pattern, nullptr);
    FcCharSet* chars = nullptr;
    // The character set still belongs to the pattern, so it is not freed by itself, and the
    // pattern must live until the loop is done.
    ASSERT_EQ(FcPatternGetCharSet(pattern, FC_CHARSET, 0, &chars), FcResultMatch);
    // The two numbers are the code points of 中 and 文, the characters that the tests below draw.
    for (FcChar32 c : {0x4E2Du, 0x6587u, static_cast<FcChar32>('A'), static_cast<FcChar32>('z')})
        EXPECT_TRUE(FcCharSetHasChar(chars, c)) << c;
    FcPatternDestroy(pattern);
}

TEST(FontChoice, RasterisedTextHasInkAndGrowsWithItsLength) {
    auto one = Font::Rasterize("中", 40);
    auto two = Font::Rasterize("中文", 40);
    ASSERT_TRUE(one && two);
    EXPECT_GT(two->width(), one->width() * 3 / 2);
    int ink = 0;
    // The top byte of a pixel is its alpha; only pixels more than half opaque count as ink, which
    // leaves out the faint edges.
    for (uint32_t p : one->pixels()) ink += (p >> 24) > 128;
    EXPECT_GT(ink, 100);
    EXPECT_EQ(Font::Rasterize("", 40), nullptr);
    // A line is the asked height in world units.
    auto line = Font::Rasterize("Ag", 50, 0.5f);
    // 50 pixels stand for 0.5 units, so a pixel is 0.01 units and a picture 60 pixels high would
    // be 0.6 units. The height is taken from the picture, as a line need not be exactly as high as
    // the size asked for.
    EXPECT_NEAR(line->size().y, 0.5f * line->height() / 50.0f, 1e-4f);
}

using Text = OffscreenStage;

TEST_F(Text, TextIsDrawnAroundItsPositionInItsColourAndAlignment) {
    struct Case {
        TextAlignment alignment;
        float inkLeftOf, inkRightOf;  // world x beyond which no ink may be
    };
    // The object stays at the origin, so left-aligned text must begin there and right-aligned text
    // end there, each with 0.05 units to spare.
    const Case cases[] = {
        {TextAlignment::Center, -3, 3},
        {TextAlignment::Left, -0.05f, 6},
        {TextAlignment::Right, -6, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        auto* text = CreateGameObject("text")->AddComponent<TextRenderer>();
        text->text = "中文 Text";
        text->fontSize = 1;
        text->color = Red;
        text->alignment = c.alignment;
        Frame();
        float minX = 1e9f, maxX = -1e9f;
        int ink = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Color p = render.PixelAt(x, y);
                if (p.r < 0.5f) continue;
                EXPECT_LT(p.g + p.b, 0.2f);
                // Adding a half takes the middle of the pixel, and the inverse of the camera's
                // mapping turns it back into a world point.
                Vec2 world = camera->WorldToPixels(W, H).Inverse().Apply({x + 0.5f, y + 0.5f});
                EXPECT_LT(std::abs(world.y), 0.7f);
                minX = std::min(minX, world.x);
                maxX = std::max(maxX, world.x);
                ++ink;
            }
        EXPECT_GT(ink, 50);
        EXPECT_GT(minX, c.inkLeftOf);
        EXPECT_LT(maxX, c.inkRightOf);
        EXPECT_GT(maxX - minX, 2.0f);  // nine characters at one unit each are wider than two
        // The text is removed and a frame drawn without it, so that the next case measures only
        // its own ink.
        Destroy(&text->gameObject());
        Frame();
    }
}

TEST_F(Text, LinesBreakAtNewlinesAndEachLineIsAligned) {
    struct Case {
        TextAlignment alignment;
        int edge;  // 0: left edges agree, 1: centres, 2: right edges
    };
    for (const Case& c :
         {Case{TextAlignment::Left, 0}, Case{TextAlignment::Center, 1}, Case{TextAlignment::Right, 2}}) {
        SCOPED_TRACE(c.edge);
        auto* text = CreateGameObject("text")->AddComponent<TextRenderer>();
        // Both lines repeat one letter, two against ten times, so they differ in length alone.
        text->text = "II\nIIIIIIIIII";
        text->fontSize = 1;
        text->alignment = c.alignment;
        Frame();
        // Ink extent of the upper and the lower line, in pixels.
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (render.PixelAt(x, y).r < 0.5f) continue;
                // The two lines are centred together on the object's position, so the break
                // between them falls at half the picture's height.
                int line = y < H / 2 ? 0 : 1;
                lo[line] = std::min(lo[line], static_cast<float>(x));
                hi[line] = std::max(hi[line], static_cast<float>(x));
            }
        // A line without ink would keep its starting values, with lo above hi, and the comparisons
        // below would mean nothing; so the test stops here.
        ASSERT_LT(lo[0], hi[0]);
        ASSERT_LT(lo[1], hi[1]);
        EXPECT_GT(hi[1] - lo[1], 3 * (hi[0] - lo[0]));  // the lower line is much longer
        float edge[2];
        for (int i = 0; i < 2; ++i) edge[i] = c.edge == 0 ? lo[i] : c.edge == 2 ? hi[i] : (lo[i] + hi[i]) / 2;
        EXPECT_NEAR(edge[0], edge[1], 4.0f);
        Destroy(&text->gameObject());
        Frame();
    }
}
