// What the offscreen backend draws where: placement through the camera and the transform chain,
// order, visibility, tint and blending of premultiplied pictures.
#include <gtest/gtest.h>

#include "engine/render/ScreenFill.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/RenderTestSupport.h"

using namespace engine;

namespace {
constexpr Color Red{1, 0, 0, 1};
constexpr Color Blue{0, 0, 1, 1};
constexpr Color Green{0, 1, 0, 1};
constexpr Color White{1, 1, 1, 1};

// 2 x 1 world units: red on the left half, blue on the right.
std::shared_ptr<Sprite> Halves() {
    return Sprite::Draw(32, 16, 16, [](cairo_t* cr, int w, int h) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, w / 2.0, h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
        cairo_fill(cr);
    });
}

class Draw : public OffscreenStage {
protected:
    SpriteRenderer* Square(const char* name, Vec2 at, Color c, int order = 0, float side = 1) {
        auto* r = Make(name, at)->AddComponent<SpriteRenderer>();
        r->sprite = SolidSprite(16, 16, 16 / side, c);
        r->sortingOrder = order;
        return r;
    }
};
}  // namespace

TEST_F(Draw, SpriteLandsWhereTheCameraLooksAndBackgroundElsewhere) {
    Square("a", {-4, 2}, Red);
    Frame();
    EXPECT_TRUE(ColorIs(At({-4, 2}), Red));
    EXPECT_TRUE(ColorIs(At({-4.4f, 2.4f}), Red));
    EXPECT_TRUE(ColorIs(At({-3.3f, 2}), Background));
    EXPECT_TRUE(ColorIs(At({4, -2}), Background));

    // Moving the camera moves the picture the other way on screen.
    camera->transform().SetPosition({-4, 2, -10});
    camera->backgroundColor = White;
    Frame();
    EXPECT_TRUE(ColorIs(render.PixelAt(W / 2, H / 2), Red));
    EXPECT_TRUE(ColorIs(render.PixelAt(5, 5), White));
}

TEST_F(Draw, SortingOrderDecidesThenCreationOrder) {
    Square("front", {0, 0}, Red, 5);
    Square("back", {0, 0}, Blue, 1);
    Frame();
    EXPECT_TRUE(ColorIs(At({0, 0}), Red));

    // Equal orders: the one created later is drawn later, on top.
    Square("first", {3, 0}, Blue, 0);
    Square("second", {3, 0}, Green, 0);
    Frame();
    EXPECT_TRUE(ColorIs(At({3, 0}), Green));
}

TEST_F(Draw, OnlyEnabledRenderersOnActiveLiveObjectsDraw) {
    struct Case {
        const char* what;
        void (*hide)(SpriteRenderer*);
    };
    const Case cases[] = {
        {"disabled renderer", [](SpriteRenderer* r) { r->SetEnabled(false); }},
        {"inactive object", [](SpriteRenderer* r) { r->gameObject().SetActive(false); }},
        {"inactive parent",
         [](SpriteRenderer* r) {
             GameObject* parent = CreateGameObject("parent");
             r->transform().SetParent(&parent->transform());
             parent->SetActive(false);
         }},
        {"object being destroyed", [](SpriteRenderer* r) { Destroy(&r->gameObject()); }},
        {"renderer being destroyed", [](SpriteRenderer* r) { Destroy(r); }},
        {"no sprite", [](SpriteRenderer* r) { r->sprite = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRenderer* r = Square("r", {0, 0}, Red);
        Ref<GameObject> holder = &r->gameObject();
        c.hide(r);
        // Rendering runs before the end-of-frame destruction, so a doomed object would still be seen.
        Frame();
        EXPECT_TRUE(ColorIs(At({0, 0}), Background));
        if (holder) Destroy(holder.Get());  // the renderer or its object may be gone by now
        Frame();
    }
}

TEST_F(Draw, PlacementFollowsTheWholeTransformChain) {
    // A 2 x 1 picture (red left half, blue right half) on a child one unit to the right of a
    // parent that is turned 90 degrees and scaled by 2: the child sits 2 units above the parent
    // and the picture stands upright, red at the bottom, 4 units tall and 2 wide.
    GameObject* parent = Make("parent", {1, -1});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2});
    auto* r = Make("child", {1, 0}, &parent->transform())->AddComponent<SpriteRenderer>();
    r->sprite = Halves();
    Frame();
    EXPECT_TRUE(ColorIs(At({1, 1 - 1.5f}), Red));
    EXPECT_TRUE(ColorIs(At({1, 1 + 1.5f}), Blue));
    EXPECT_TRUE(ColorIs(At({1.8f, 0}), Red));  // 2 units wide
    EXPECT_TRUE(ColorIs(At({2.3f, 0}), Background));
    EXPECT_TRUE(ColorIs(At({1, 1 + 2.3f}), Background));  // 4 units tall

    r->flipX = true;  // mirrored about the pivot: blue now at the bottom
    Frame();
    EXPECT_TRUE(ColorIs(At({1, 1 - 1.5f}), Blue));
    EXPECT_TRUE(ColorIs(At({1, 1 + 1.5f}), Red));
}

TEST_F(Draw, TurnedPicturesKeepTheirOrientation) {
    // The halves picture turned about its centre.
    auto halves = Halves();
    for (float degrees : {0.0f, 30.0f, 90.0f, 180.0f, 270.0f, -45.0f}) {
        SCOPED_TRACE(degrees);
        GameObject* g = Make("turned", {0, 0});
        g->transform().SetLocalRotation(degrees);
        g->AddComponent<SpriteRenderer>()->sprite = halves;
        Frame();
        float r = degrees * 3.14159265f / 180.0f;
        Vec2 left{-0.5f * std::cos(r), -0.5f * std::sin(r)};
        EXPECT_TRUE(ColorIs(At(left), Red));
        EXPECT_TRUE(ColorIs(At(-left), Blue));
        Destroy(g);
        Frame();
    }
}

TEST_F(Draw, PivotIsWhereTheObjectStands) {
    auto* r = Make("a", {0, 0})->AddComponent<SpriteRenderer>();
    r->sprite = SolidSprite(16, 16, 16, Red, {0, 0});  // lower left corner at the position
    Frame();
    EXPECT_TRUE(ColorIs(At({0.5f, 0.5f}), Red));
    EXPECT_TRUE(ColorIs(At({-0.5f, -0.5f}), Background));
}

TEST_F(Draw, TintMultipliesAndPremultipliedPicturesBlendCorrectly) {
    camera->backgroundColor = White;
    struct Case {
        const char* what;
        Color picture;
        Color tint;
        Color expected;  // over white
    };
    const Case cases[] = {
        {"white tinted green", White, Green, Green},
        {"opaque red untinted", Red, White, Red},
        // Cairo stores (0.5, 0, 0, 0.5); shown as straight alpha it would be far too dark.
        {"half transparent red picture", {1, 0, 0, 0.5f}, White, {1, 0.5f, 0.5f, 1}},
        {"red faded by the tint", Red, {1, 1, 1, 0.5f}, {1, 0.5f, 0.5f, 1}},
        {"both halves", {1, 0, 0, 0.5f}, {1, 1, 1, 0.5f}, {1, 0.75f, 0.75f, 1}},
        {"fully faded", Red, {1, 1, 1, 0}, White},
    };
    float x = -7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* r = Make("r", {x, 0})->AddComponent<SpriteRenderer>();
        r->sprite = SolidSprite(16, 16, 16, c.picture);
        r->color = c.tint;
        Frame();
        EXPECT_TRUE(ColorIs(At({x, 0}), c.expected, 0.04f));
        x += 2;
    }
}

TEST_F(Draw, ScreenFillCoversTheWorldWhateverItsOrder) {
    Square("a", {0, 0}, Red, 100);
    auto* fill = CreateGameObject("overlay")->AddComponent<ScreenFill>();
    fill->color = {0, 0, 1, 0.5f};
    fill->sortingOrder = -100;
    Frame();
    EXPECT_TRUE(ColorIs(At({0, 0}), (Color{0.5f, 0, 0.5f, 1})));
    EXPECT_TRUE(ColorIs(render.PixelAt(0, 0), (Color{0, 0, 0.5f, 1})));
    EXPECT_TRUE(ColorIs(render.PixelAt(W - 1, H - 1), (Color{0, 0, 0.5f, 1})));

    fill->color.a = 0;  // a faded-out overlay leaves the picture as it is
    Frame();
    EXPECT_TRUE(ColorIs(At({0, 0}), Red));
}

TEST_F(Draw, TexturesAreMadeOncePerSpriteAndLetGoWithIt) {
    auto shared = SolidSprite(8, 8, 8, Red);
    for (int i = 0; i < 5; ++i)
        Make("r", {static_cast<float>(i) - 2, 0})->AddComponent<SpriteRenderer>()->sprite = shared;
    Frame();
    EXPECT_EQ(render.CachedTextureCount(), 1u);

    auto* other = Make("o", {0, 3})->AddComponent<SpriteRenderer>();
    other->sprite = SolidSprite(8, 8, 8, Blue);
    Frame();
    EXPECT_EQ(render.CachedTextureCount(), 2u);

    other->sprite = nullptr;  // the last owner of the blue picture lets go
    engine.StepFrames(61);
    EXPECT_EQ(render.CachedTextureCount(), 1u);
}
