/*
 * Each UI test gets its own engine and renderer: SetUp registers the render system, sets the
 * screen size, then builds an event system and a canvas with a raycaster. The object helpers stack
 * up: MakeButton calls Panel, Panel calls Box, and Box falls back to the canvas as parent. Tests
 * change the tree, call Frame to let the engine work, and turn canvas points into pointer
 * positions with Screen. Derived fixtures call this SetUp first, since the helpers need
 * canvasRect_.
 */
#pragma once
// A live engine with a 1920 x 1080 canvas on a 1280 x 720 offscreen screen (scale 2/3), and
// helpers that build UI objects the way scene data does.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/Guards.h"

namespace uitest {

using namespace engine;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RenderOptions options;
        options.mode = RenderMode::Offscreen;
        options.width = 1280;
        options.height = 720;
        render_ = std::make_unique<RenderSystem>(options);
        engine_.AddSystem(render_.get());
        ASSERT_TRUE(render_->ok());
        Screen::SetSize(1280, 720);
        GameObject* es = CreateGameObject("EventSystem");
        events_ = es->AddComponent<EventSystem>();
        canvasRect_ = CreateUiObject("Canvas", nullptr);
        canvas_ = canvasRect_->gameObject().AddComponent<Canvas>();
        layer_ = canvasRect_->gameObject().AddComponent<GraphicRaycaster>();
    }
    // The engine was handed a raw pointer, and render_, declared after engine_, is destroyed
    // before it, so the system has to be taken out here.
    void TearDown() override { engine_.RemoveSystem(render_.get()); }

    // Initialised when the fixture is constructed, so the size it keeps is the one from before
    // SetUp calls SetSize.
    test::Restore<test::ScreenSize> screen_ = test::KeepScreenSize();

    // A rectangle pinned at a canvas point (canvas units, lower left origin) with a size.
    RectTransform* Box(const std::string& name, Transform* parent, Vec2 center, Vec2 size) {
        RectTransform* rt = CreateUiObject(name, parent ? parent : &canvasRect_->transform());
        rt->SetAnchored({0, 0}, center, size);
        // Under an explicit parent the point counts from the parent's centre: {0, -300} in a layer
        // stretched over the canvas lands at canvas point {960, 240}.
        if (parent) rt->SetAnchored({0.5f, 0.5f}, center, size);
        return rt;
    }
    Image* Panel(const std::string& name, Transform* parent, Vec2 center, Vec2 size, Color color) {
        Image* img = Box(name, parent, center, size)->gameObject().AddComponent<Image>();
        img->color = color;
        return img;
    }
    Button* MakeButton(const std::string& name, Transform* parent, Vec2 center, Vec2 size = {200, 80}) {
        Image* img = Panel(name, parent, center, size, Color::Hex(0x5B8DEF));
        Button* b = img->gameObject().AddComponent<Button>();
        b->targetGraphic = img;
        return b;
    }
    // Canvas point -> screen point at the fixture's scale.
    static Vec2 Screen(Vec2 canvasPoint) { return canvasPoint * (2.0f / 3.0f); }

    void Frame(int n = 1) { engine_.StepFrames(n); }

    Engine engine_;
    std::unique_ptr<RenderSystem> render_;
    EventSystem* events_ = nullptr;
    RectTransform* canvasRect_ = nullptr;
    Canvas* canvas_ = nullptr;
    GraphicRaycaster* layer_ = nullptr;
};

}  // namespace uitest
