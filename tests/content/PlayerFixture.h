#pragma once
// The game's real title screen and play-scene popups, as the scene data builds them, in an
// offscreen 1280 x 720 frame with the input system reading SDL's queue: tests press keys,
// click the mouse and take the window's focus as a player does, and save screenshots.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include <SDL.h>
#include <gtest/gtest.h>

#include "content/MainPopups.h"
#include "content/MenuScene.h"
#include "content/PopupControllers.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"
#include "tests/support/AdsTestSupport.h"
#include "tests/support/Guards.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"

namespace menutest {

using namespace engine;

class PlayerFixture : public ::testing::Test {
protected:
    static constexpr int Width = 1280, Height = 720;

    void SetUp() override {
        Platform::SetPersistentDataPath(folder_.Path());
        Localization::SetSelectedLocale({"en", "English"});
        RenderOptions options;
        options.mode = RenderMode::Offscreen;
        options.width = Width;
        options.height = Height;
        render_ = std::make_unique<RenderSystem>(options);
        input_ = std::make_unique<InputSystem>();
        // The frame is drawn only for screenshots; the screen's size comes from the target.
        engine_.AddSystem(input_.get());
        engine_.scenes().Register("Menu", [](Scene& s) {
            content::AddPersistentControllers(s);
            content::AddPopupControllers(s);
            content::BuildMenuContent(s);
        });
        engine_.scenes().Register("Main", [](Scene& s) {
            content::AddPersistentControllers(s);
            content::AddPopupControllers(s);
            // A stand-in for the play field behind the popups, so screenshots show them in place.
            RectTransform* field = content::ui::AddCanvas("PlayfieldStandIn", -1);
            content::ui::AddBackground(&field->transform());
            for (auto [level, x, y, d] : {std::tuple{1, -160.0f, -380.0f, 150.0f},
                                          {5, 10.0f, -390.0f, 170.0f},
                                          {4, 190.0f, -350.0f, 230.0f},
                                          {3, -60.0f, -220.0f, 190.0f}})
                content::ui::AddOrb(&field->transform(), level, {x, y}, d);
            content::BuildMainPopups(s);
        });
    }
    void TearDown() override { engine_.RemoveSystem(input_.get()); }

    void Start(const std::string& scene) {
        engine_.scenes().LoadScene(scene);
        Settle();
    }
    // Long enough for the overlay's fade and a popup's ease.
    void Settle(double seconds = 0.6) { engine_.StepSeconds(seconds); }
    void Frame(int n = 1) { engine_.StepFrames(n); }

    static void Key(SDL_Scancode key) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = key;
            SDL_PushEvent(&e);
            Current().StepFrames(1);
        }
    }
    static void Mouse(Vec2 screenPoint, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(screenPoint.x);
        e.button.y = static_cast<int>(static_cast<float>(Height) - screenPoint.y);
        SDL_PushEvent(&e);
    }
    static void MouseMove(Vec2 screenPoint) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(screenPoint.x);
        e.motion.y = static_cast<int>(static_cast<float>(Height) - screenPoint.y);
        SDL_PushEvent(&e);
    }
    // A click at the centre of the named object's rectangle.
    static void Click(GameObject* object) {
        ASSERT_NE(object, nullptr);
        Vec2 at = object->GetComponent<RectTransform>()->ScreenBounds().center();
        Mouse(at, true);
        Current().StepFrames(1);
        Mouse(at, false);
        Current().StepFrames(1);
    }
    static void FocusChange(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
        Current().StepFrames(1);
    }
    static Engine& Current() { return Engine::Current(); }

    // The first active object of that name in the loaded scenes.
    static GameObject* Named(const std::string& name, const std::string& under = {}) {
        for (auto* rt : Current().scenes().FindObjectsOfType<RectTransform>()) {
            GameObject& g = rt->gameObject();
            if (g.name != name) continue;
            if (!under.empty() && !(g.transform().parent() && Within(g, under))) continue;
            return &g;
        }
        return nullptr;
    }
    static bool Within(const GameObject& g, const std::string& ancestor) {
        for (const Transform* t = g.transform().parent(); t; t = t->parent())
            if (t->gameObject().name == ancestor) return true;
        return false;
    }
    static GameObject* Selected() {
        return EventSystem::current() ? EventSystem::current()->currentSelectedGameObject() : nullptr;
    }
    static game::PopupController& Popups() { return *game::PopupController::Instance(); }

    // Draws the current frame and writes it to the build folder's screenshots.
    void Screenshot(const std::string& name) {
        Canvas::RefreshAllDrawOrders();
        render_->DrawFrame();
        EXPECT_TRUE(render_->SavePng(test::ScreenshotPath(name)));
    }
    Color PixelAt(Vec2 screenPoint) const {
        return render_->PixelAt(static_cast<int>(screenPoint.x), Height - 1 - static_cast<int>(screenPoint.y));
    }

    // Global state this fixture changes, put back when it goes (after the engine below).
    test::FreshTouchscreen touchscreen_;
    test::Restore<std::filesystem::path> dataFolder_ = test::KeepDataFolder();
    test::Restore<std::optional<Locale>> locale_ = test::KeepLocale();
    test::TempFolder folder_;
    // The advertising controller of the persistent scene switches the log off and takes the
    // host's callbacks; put back as the test ends.
    test::AdsStateGuard ads_{folder_.Path()};
    LogCapture log_;
    Engine engine_;
    std::unique_ptr<RenderSystem> render_;
    std::unique_ptr<InputSystem> input_;
};

}  // namespace menutest
