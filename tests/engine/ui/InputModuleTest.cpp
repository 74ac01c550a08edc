// The UI driven as a player drives it: SDL key, mouse and pad events pushed into SDL's queue,
// read by the input system at the start of each frame and turned by the input module into
// moves, submits and clicks.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/ui/InputModule.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/Guards.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Feeds made-up SDL key, mouse and pad events through the real queue and checks which button ends
// up selected, pressed or clicked. A helper pushes an event, Frame() lets the input system and the
// input module act on it, and the test then reads the selection or clicks_. The fixture stacks
// three buttons in a column with the top one selected, so a single move down lands on Middle, the
// only button whose clicks are counted. Nothing takes effect until the next frame, so each push
// needs one before its result is checked.
class PlayerInput : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        input_ = std::make_unique<InputSystem>();
        engine_.AddSystem(input_.get());
        events_->gameObject().AddComponent<InputModule>();
        top_ = MakeButton("Top", nullptr, {960, 700});
        middle_ = MakeButton("Middle", nullptr, {960, 540});
        bottom_ = MakeButton("Bottom", nullptr, {960, 380});
        middle_->onClick.Add(this, this, [this] { ++clicks_; });
        top_->Select();
        Frame();
    }
    void TearDown() override {
        // The engine was given a raw pointer, so the system is taken out before it is destroyed,
        // and both happen before the base fixture tears down.
        engine_.RemoveSystem(input_.get());
        input_.reset();
        UiFixture::TearDown();
    }
    test::FreshTouchscreen touchscreen_;
    static void Key(SDL_Scancode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        // SDL copies the event into its queue, so a local is enough. A failed ASSERT here leaves
        // only this helper; the calling test runs on.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // A left mouse button event at a canvas point (window pixels run down from the top).
    static void Mouse(Vec2 canvasPoint, bool down) {
        Vec2 s = Screen(canvasPoint);
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(s.x);
        // Canvas (960, 540) is (640, 360) on the 1280 x 720 screen and stays at y 360 when
        // flipped; canvas (200, 100) becomes window (133, 653).
        e.button.y = static_cast<int>(720 - s.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    GameObject* Selected() const { return events_->currentSelectedGameObject(); }

    std::unique_ptr<InputSystem> input_;
    Button *top_, *middle_, *bottom_;
    int clicks_ = 0;
};

TEST_F(PlayerInput, ArrowKeysMoveAndReturnPresses) {
    Key(SDL_SCANCODE_DOWN, true);
    Frame();
    EXPECT_EQ(Selected(), &middle_->gameObject());
    Key(SDL_SCANCODE_DOWN, false);
    Frame();
    EXPECT_EQ(Selected(), &middle_->gameObject());
    Key(SDL_SCANCODE_RETURN, true);
    Frame();
    Frame();  // held: one press, one click
    Key(SDL_SCANCODE_RETURN, false);
    Frame();
    EXPECT_EQ(clicks_, 1);
}

TEST_F(PlayerInput, AHeldKeyRepeatsAfterADelay) {
    Key(SDL_SCANCODE_DOWN, true);
    Frame();
    EXPECT_EQ(Selected(), &middle_->gameObject());
    engine_.StepSeconds(0.3);  // within the repeat delay
    EXPECT_EQ(Selected(), &middle_->gameObject());
    // About 0.5 s held in all. Bottom is the last button, so this shows that repeating has begun,
    // not how fast it goes.
    engine_.StepSeconds(0.2);
    EXPECT_EQ(Selected(), &bottom_->gameObject());
    Key(SDL_SCANCODE_DOWN, false);
    Frame();
}

TEST_F(PlayerInput, AMouseClickPressesTheButtonUnderIt) {
    Mouse({960, 540}, true);
    Frame();
    EXPECT_EQ(Selected(), &middle_->gameObject());
    EXPECT_TRUE(middle_->IsPressed());
    Mouse({960, 540}, false);
    Frame();
    EXPECT_EQ(clicks_, 1);
    // Released elsewhere: no click.
    Mouse({960, 540}, true);
    Frame();
    Mouse({200, 100}, false);
    Frame();
    EXPECT_EQ(clicks_, 1);
}

TEST_F(PlayerInput, APadMovesWithTheDpadAndPressesWithA) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = 7;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    e.cbutton.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Frame();
    // The same struct is changed and pushed again, keeping its pad id, so press and release come
    // from one pad.
    e.type = SDL_CONTROLLERBUTTONUP;
    e.cbutton.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Frame();
    EXPECT_EQ(Selected(), &middle_->gameObject());
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    e.cbutton.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Frame();
    // The press alone clicks; unlike the mouse, no release is needed first.
    EXPECT_EQ(clicks_, 1);
}

}  // namespace
