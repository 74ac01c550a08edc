// Canvas scaling and rectangle layout: where anchors, pivots, sizes and scales put a rectangle
// on the screen, and the screen-point conversion that hit tests and the side masks rely on.
#include <gtest/gtest.h>

#include "engine/ui/RectTransformUtility.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

struct ScaleCase {
    Vec2 screen;
    Canvas::ScreenMatchMode mode;
    float match;
    float expected;
};

class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScale, FollowsTheScreenFromTheReferenceResolution) {
    const ScaleCase& c = GetParam();
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1920, 1080}, c.mode, c.match), c.expected, 1e-4f);
}

using Mode = Canvas::ScreenMatchMode;
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{{1920, 1080}, Mode::Expand, 0, 1.0f},
                                           ScaleCase{{1280, 720}, Mode::Expand, 0, 2.0f / 3.0f},
                                           // A portrait phone: the reference width must still fit.
                                           ScaleCase{{1080, 1920}, Mode::Expand, 0, 1080.0f / 1920.0f},
                                           ScaleCase{{1080, 1920}, Mode::Shrink, 0, 1920.0f / 1080.0f},
                                           // A blend halfway in log space of the ratios 0.5625 and 1.7778 is 1.
                                           ScaleCase{{1080, 1920}, Mode::MatchWidthOrHeight, 0.5f, 1.0f},
                                           ScaleCase{{3840, 1080}, Mode::MatchWidthOrHeight, 1.0f, 1.0f},
                                           ScaleCase{{3840, 1080}, Mode::MatchWidthOrHeight, 0.0f, 2.0f},
                                           // The shorter sides match, whichever way the screen is turned.
                                           ScaleCase{{1080, 1920}, Mode::ShorterSide, 0, 1.0f},
                                           ScaleCase{{720, 1280}, Mode::ShorterSide, 0, 2.0f / 3.0f},
                                           ScaleCase{{2560, 1080}, Mode::ShorterSide, 0, 1.0f},
                                           // A zero-sized screen (a minimised window) must not divide by zero.
                                           ScaleCase{{0, 0}, Mode::Expand, 0, 1.0f}));

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
    Rect expected;  // canvas units, in the 1920 x 1080 canvas
};

class Layout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, PlacesTheRectangleOnTheScreen) {
    const LayoutCase& c = GetParam();
    // A parent panel at canvas (400, 200), 800 x 600, whose lower left corner is the pivot.
    RectTransform* parent = CreateUiObject("Parent", &canvasRect_->transform());
    parent->SetAnchored({0, 0}, {400, 200}, {800, 600}, {0, 0});
    RectTransform* rt = CreateUiObject("Child", &parent->transform());
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    rt->transform().SetLocalScale(c.scale);

    Rect b = rt->ScreenBounds();
    float k = 2.0f / 3.0f;
    EXPECT_NEAR(b.x, c.expected.x * k, 1e-3f) << c.name;
    EXPECT_NEAR(b.y, c.expected.y * k, 1e-3f) << c.name;
    EXPECT_NEAR(b.width, c.expected.width * k, 1e-3f) << c.name;
    EXPECT_NEAR(b.height, c.expected.height * k, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, Layout,
    ::testing::Values(
        LayoutCase{"centred point anchor",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0, 0},
                   {200, 100},
                   {1, 1},
                   {700, 450, 200, 100}},
        LayoutCase{"offset from the centre",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {50, -20},
                   {200, 100},
                   {1, 1},
                   {750, 430, 200, 100}},
        LayoutCase{"top right corner, pivot at its own top right",
                   {1, 1},
                   {1, 1},
                   {1, 1},
                   {-10, -10},
                   {100, 50},
                   {1, 1},
                   {1090, 740, 100, 50}},
        LayoutCase{
            "stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {1, 1}, {420, 220, 760, 560}},
        LayoutCase{"stretched across the bottom strip",
                   {0, 0},
                   {1, 0},
                   {0.5f, 0},
                   {0, 0},
                   {0, 80},
                   {1, 1},
                   {400, 200, 800, 80}},
        LayoutCase{"scaled about its pivot",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0, 0},
                   {200, 100},
                   {0.9f, 0.9f},
                   {710, 455, 180, 90}},
        LayoutCase{
            "scaled about a corner pivot", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}, {2, 2}, {400, 200, 400, 200}}));

TEST_F(UiFixture, ParentScaleCarriesIntoChildren) {
    // A popup that eases in from 0.9 shrinks its buttons about the popup's pivot.
    RectTransform* popup = Box("Popup", nullptr, {960, 540}, {1000, 600});
    popup->transform().SetLocalScale({0.5f, 0.5f});
    RectTransform* button = CreateUiObject("Button", &popup->transform());
    button->SetAnchored({1, 1}, {0, 0}, {100, 100}, {1, 1});  // top right corner of the popup
    Rect b = button->ScreenBounds();
    float k = 2.0f / 3.0f;
    EXPECT_NEAR(b.xMax(), (960 + 250) * k, 1e-3f);
    EXPECT_NEAR(b.yMax(), (540 + 150) * k, 1e-3f);
    EXPECT_NEAR(b.width, 50 * k, 1e-3f);
}

TEST_F(UiFixture, CanvasFillsTheScreenWhateverItsOwnFieldsSay) {
    canvasRect_->sizeDelta = {5, 5};
    EXPECT_EQ(canvas_->size(), (Vec2{1920, 1080}));
    Rect b = canvasRect_->ScreenBounds();
    EXPECT_NEAR(b.width, 1280, 1e-3f);
    EXPECT_NEAR(b.height, 720, 1e-3f);
    Screen::SetSize(1080, 1920);  // portrait: the reference width fits, the canvas grows tall
    EXPECT_NEAR(canvas_->size().x, 1920, 1e-2f);
    EXPECT_NEAR(canvas_->size().y, 1920.0f * 1920.0f / 1080.0f, 1e-1f);
}

TEST_F(UiFixture, ScreenPointToLocalPointInRectangle) {
    RectTransform* rt = Box("Mask", nullptr, {300, 540}, {200, 400});  // pivot at its centre
    struct Case {
        Vec2 canvasPoint;
        Vec2 local;
        bool inside;
    };
    const Case cases[] = {
        {{300, 540}, {0, 0}, true},                   // the pivot is the origin
        {{200.1f, 340.1f}, {-99.9f, -199.9f}, true},  // just inside the lower left corner
        {{399.9f, 739.9f}, {99.9f, 199.9f}, true},    // just inside the upper right corner
        {{401, 540}, {101, 0}, false},                // just right of it
        {{300, 339}, {0, -201}, false},               // just below it
    };
    for (const Case& c : cases) {
        Vec2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, Screen(c.canvasPoint), local));
        EXPECT_NEAR(local.x, c.local.x, 1e-2f);
        EXPECT_NEAR(local.y, c.local.y, 1e-2f);
        EXPECT_EQ(rt->rect().Contains(local), c.inside) << c.canvasPoint.x << "," << c.canvasPoint.y;
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*rt, Screen(c.canvasPoint)), c.inside);
        // The camera overload answers the same: every canvas is an overlay.
        Vec2 again;
        ASSERT_TRUE(
            RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, Screen(c.canvasPoint), nullptr, again));
        EXPECT_EQ(again, local);
    }
}

TEST_F(UiFixture, ScreenPointIntoACollapsedRectangleFails) {
    RectTransform* rt = Box("Collapsed", nullptr, {300, 540}, {200, 400});
    rt->transform().SetLocalScale({0, 0});
    Vec2 local{7, 7};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {200, 360}, local));
    EXPECT_EQ(local, (Vec2{7, 7}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {200, 360}));
}

TEST_F(UiFixture, OffsetsAndStretchAgree) {
    RectTransform* rt = CreateUiObject("Strip", &canvasRect_->transform());
    rt->Stretch({10, 20}, {30, 40});
    EXPECT_EQ(rt->offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vec2{-30, -40}));
    Rect r = rt->rect();
    EXPECT_NEAR(r.width, 1920 - 40, 1e-3f);
    EXPECT_NEAR(r.height, 1080 - 60, 1e-3f);
}

}  // namespace
