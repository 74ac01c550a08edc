// Actions, their phases and values from keys, composites, mouse, game controllers and sticks;
// the touch screen from the mouse and from fingers; window events; events that arrive through
// SDL's own queue.
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/InputAction.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/platform/Screen.h"
#include "tests/support/Guards.h"

using namespace engine;

namespace {
using Phase = InputActionPhase;

// Builds SDL events by hand, passes them to an input system and checks what actions and the touch
// screen report. Feed carries out one frame's input step directly, while the tests of SDL's queue
// push events there and let engine.Step fetch them. A Journal subscribes to an action's three
// phases and collects Seen entries, which Take hands over and clears, so each check covers what
// happened since the last one. The fixture sets the screen to 1920 by 1080, and the expected
// pointer positions are worked out from that size.
struct Seen {
    Phase phase;
    Vec2 value;
    // The phase must match exactly; values may differ by less than 1e-4, which leaves room for
    // rounding.
    bool operator==(const Seen& o) const { return phase == o.phase && Vec2::Distance(value, o.value) < 1e-4f; }
};

// Google Test finds this operator through the namespace of Seen and prints failed comparisons with
// it; the phase appears as its number.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << static_cast<int>(s.phase) << "(" << s.value.x << "," << s.value.y << ")";
}

// Collects every phase an action reports.
struct Journal {
    // The handlers capture this and are registered under this as owner, so a journal must stay
    // where it was made.
    explicit Journal(InputAction& a) : action(a) {
        auto note = [this](const InputAction::CallbackContext& c) { seen.push_back({c.phase, c.ReadValue<Vec2>()}); };
        a.started.Add(this, &tag, note);
        a.performed.Add(this, &tag, note);
        a.canceled.Add(this, &tag, note);
    }
    // Needs the action to be alive still. Declaring the journal after its action ensures that,
    // since locals are destroyed in reverse order.
    ~Journal() {
        action.started.RemoveAll(this);
        action.performed.RemoveAll(this);
        action.canceled.RemoveAll(this);
    }
    std::vector<Seen> Take() { return std::exchange(seen, {}); }
    InputAction& action;
    std::vector<Seen> seen;
    // One tag serves every journal, because the owner pointer already tells their handlers apart.
    static inline int tag = 0;
};

// Sets the scancode and leaves the key symbol at zero, as the actions here are bound by scancode.
SDL_Event Key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// x and y are window pixels with y running down. which names the mouse; SDL_TOUCH_MOUSEID passes
// through the signed type and back to Uint32 unchanged.
SDL_Event MouseButton(int button, bool down, int x, int y, SDL_JoystickID which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.x = x;
    e.button.y = y;
    e.button.which = static_cast<Uint32>(which);
    return e;
}
SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}
// x and y are fractions of the screen from 0 to 1, with y running down, not pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}
// value runs from -1 to 1. The cast cuts off the fraction, so 0.5 becomes 16383 instead of
// 16383.5, which is why stick checks allow a small difference.
SDL_Event PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value * 32767);
    return e;
}
SDL_Event Window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1920, 1080);
        engine.AddSystem(&input);
    }
    // input is declared after engine and destroyed first, so it is taken out of the engine while
    // both exist.
    void TearDown() override { engine.RemoveSystem(&input); }

    // Made when the fixture is constructed, before SetUp changes the size, so it sees the size
    // from before the test.
    test::Restore<test::ScreenSize> screen_ = test::KeepScreenSize();
    test::FreshTouchscreen touchscreen_;

    // Events then the measuring of actions, as one frame's input step does.
    void Feed(std::initializer_list<SDL_Event> events) {
        // Actions are measured once, after all events of the call, so they see the state the
        // events leave behind. Feed does not start a new engine frame: several calls in a row
        // belong to the same frame until engine.Step is called.
        input.BeginFrame();
        for (const SDL_Event& e : events) input.HandleEvent(e);
        input.UpdateActions();
    }
    Engine engine;
    InputSystem input;
};
}  // namespace

TEST_F(Input, ButtonStartsAndPerformsOnPressAndCancelsOnRelease) {
    InputAction drop("Drop");
    drop.AddKey(SDL_SCANCODE_SPACE).AddKey(SDL_SCANCODE_DOWN);
    Journal j(drop);
    Feed({Key(SDL_SCANCODE_SPACE, true)});
    // A press reports both phases in the same frame with the full value, and the action then rests
    // in Performed until the last key is let go.
    EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Started, {1, 0}}, {Phase::Performed, {1, 0}}}));
    EXPECT_EQ(drop.phase(), Phase::Performed);
    // Held, auto-repeated, or a second key of the same action: nothing new.
    Feed({Key(SDL_SCANCODE_SPACE, true, true), Key(SDL_SCANCODE_DOWN, true)});
    EXPECT_TRUE(j.Take().empty());
    Feed({Key(SDL_SCANCODE_SPACE, false)});
    EXPECT_TRUE(j.Take().empty());  // the other key still holds it
    Feed({Key(SDL_SCANCODE_DOWN, false)});
    EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Canceled, {0, 0}}}));
    EXPECT_EQ(drop.phase(), Phase::Waiting);
    EXPECT_FLOAT_EQ(drop.ReadValue<float>(), 0.0f);
}

TEST_F(Input, MoveCompositeReportsEveryChangeOfItsValue) {
    InputAction move("Move", InputActionType::Value);
    move.AddComposite(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT).AddComposite(SDL_SCANCODE_A, SDL_SCANCODE_D);
    Journal j(move);
    struct Step {
        SDL_Event event;
        std::vector<Seen> expected;
    };
    // The rows build on each other, as keys stay down from one to the next. After the third row
    // Left gives -1; D then gives 1 in the other composite, equally strong, so -1 stays. Letting
    // go of Left leaves D's 1, reported as Performed alone, because the value went from -1 to 1
    // without resting at zero and the action never stopped.
    const Step steps[] = {
        {Key(SDL_SCANCODE_RIGHT, true), {{Phase::Started, {1, 0}}, {Phase::Performed, {1, 0}}}},
        {Key(SDL_SCANCODE_LEFT, true), {{Phase::Canceled, {0, 0}}}},  // both arrows: no drive
        {Key(SDL_SCANCODE_RIGHT, false), {{Phase::Started, {-1, 0}}, {Phase::Performed, {-1, 0}}}},
        {Key(SDL_SCANCODE_D, true), {}},  // the arrow composite and A/D tie; the value stays
        {Key(SDL_SCANCODE_LEFT, false), {{Phase::Performed, {1, 0}}}},
        {Key(SDL_SCANCODE_D, false), {{Phase::Canceled, {0, 0}}}},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        Feed({s.event});
        EXPECT_EQ(j.Take(), s.expected);
    }
}

TEST_F(Input, TwoDimensionalCompositeIsNormalisedOnDiagonals) {
    InputAction move("Move", InputActionType::Value);
    // The order is left, right, down, up. D and W together give (1, 1), whose length is 1.414, so
    // each part becomes 0.7071.
    move.AddComposite(SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_S, SDL_SCANCODE_W);
    Feed({Key(SDL_SCANCODE_D, true), Key(SDL_SCANCODE_W, true)});
    Vec2 v = move.ReadValue<Vec2>();
    EXPECT_NEAR(v.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(v.y, 0.7071f, 1e-3f);
}

TEST_F(Input, SticksHaveADeadZonePointUpAndTheStrongestBindingWins) {
    InputAction move("Move", InputActionType::Value);
    move.AddGamepadStick(InputBinding::Stick::Left).AddComposite(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT);
    Journal j(move);
    struct Case {
        float x, y;
        Vec2 expected;
    };
    // The range between the dead zones, 0.125 to 0.925, is 0.8 wide and is stretched to 0 to 1: an
    // input of 0.5 gives 0.375 / 0.8 = 0.469, and 0.95 lies beyond the end and gives 1. SDL
    // reports up as negative y, so -1 comes out as 1.
    const Case cases[] = {
        {0.1f, 0.0f, {0, 0}},   // resting wobble
        {0.0f, -1.0f, {0, 1}},  // pushed away from the player is up
        {0.5f, 0.0f, {(0.5f - 0.125f) / 0.8f, 0}},
        {0.95f, 0.0f, {1, 0}},  // past the outer dead zone: full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Both axes are sent for each case, since a stick axis keeps its last value until another
        // event changes it.
        Feed({PadAxis(3, SDL_CONTROLLER_AXIS_LEFTX, c.x), PadAxis(3, SDL_CONTROLLER_AXIS_LEFTY, c.y)});
        Vec2 v = move.ReadValue<Vec2>();
        EXPECT_NEAR(v.x, c.expected.x, 2e-3f);
        EXPECT_NEAR(v.y, c.expected.y, 2e-3f);
    }
    // Half a stick to the right, full key to the left: the key is stronger.
    Feed({PadAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 0.5f), PadAxis(3, SDL_CONTROLLER_AXIS_LEFTY, 0),
          Key(SDL_SCANCODE_LEFT, true)});
    // The stick gives about 0.47 and the key -1. The stronger one replaces the other; adding them
    // would give about -0.53.
    EXPECT_EQ(move.ReadValue<Vec2>(), (Vec2{-1, 0}));
}

TEST_F(Input, MouseAndControllerButtonsAndControllerRemoval) {
    InputAction drop("Drop");
    drop.AddMouseButton(SDL_BUTTON_RIGHT).AddGamepadButton(SDL_CONTROLLER_BUTTON_A);
    InputAction ability("Ability");
    // true stands for the right trigger, the axis fed below.
    ability.AddGamepadTrigger(true);
    Journal j(drop);
    Feed({MouseButton(SDL_BUTTON_RIGHT, true, 10, 10)});
    EXPECT_EQ(j.Take().size(), 2u);
    Feed({MouseButton(SDL_BUTTON_RIGHT, false, 10, 10)});
    EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Canceled, {0, 0}}}));

    Feed({PadButton(7, SDL_CONTROLLER_BUTTON_A, true), PadAxis(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f)});
    EXPECT_EQ(drop.phase(), Phase::Performed);
    EXPECT_EQ(ability.phase(), Phase::Performed);
    // Drops the press reports, so that the check after the removal sees the cancel alone.
    j.Take();
    // A trigger only half pressed is not a press.
    Feed({PadAxis(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.4f)});
    EXPECT_EQ(ability.phase(), Phase::Waiting);

    // Unplugging a controller lets go of everything it held.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // Must be the id used for the button and trigger above. Button A is still down, with no
    // release event sent, so the cancel can come from nothing but the removal.
    removed.cdevice.which = 7;
    Feed({removed});
    EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Canceled, {0, 0}}}));
}

TEST_F(Input, DisabledActionsAreSilentAndDisablingAnActiveOneCancelsIt) {
    InputAction pause("Pause");
    pause.AddKey(SDL_SCANCODE_ESCAPE);
    Journal j(pause);
    Feed({Key(SDL_SCANCODE_ESCAPE, true)});
    j.Take();
    // The cancel is reported inside this call, without waiting for the next input step.
    pause.Disable();
    EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Canceled, {0, 0}}}));
    EXPECT_EQ(pause.phase(), Phase::Disabled);
    Feed({Key(SDL_SCANCODE_ESCAPE, false)});
    // Leaves the key down while the action is disabled. Key state is followed all the same, which
    // is why an empty Feed after Enable is enough to report a press.
    Feed({Key(SDL_SCANCODE_ESCAPE, true)});
    // A disabled action ignores injected values as well as keys.
    pause.Inject({1, 0});
    EXPECT_TRUE(j.Take().empty());
    // Enabled again while the key is held: it reports the press anew.
    pause.Enable();
    Feed({});
    EXPECT_EQ(j.Take().size(), 2u);
}

TEST_F(Input, HandlersMayRemoveActionsWhileActionsAreMeasured) {
    InputAction killer("Killer");
    killer.AddKey(SDL_SCANCODE_X);
    auto doomed = std::make_unique<InputAction>("Doomed");
    doomed->AddKey(SDL_SCANCODE_X);
    int doomedSeen = 0;
    doomed->performed.Add(&doomedSeen, &doomedSeen, [&](const InputAction::CallbackContext&) { ++doomedSeen; });
    // Destroys another action from within the loop that measures them, so that loop must cope with
    // its list shrinking under it.
    killer.performed.Add(&killer, &killer, [&](const InputAction::CallbackContext&) { doomed.reset(); });
    // The killer was made first, so it reports first and the doomed action is gone before its
    // turn comes.
    Feed({Key(SDL_SCANCODE_X, true)});
    EXPECT_EQ(doomedSeen, 0);
    EXPECT_EQ(doomed, nullptr);
    // A destroyed action can no longer be found by name, while the one that destroyed it stays
    // registered.
    EXPECT_EQ(InputAction::Find("Doomed"), nullptr);
    EXPECT_EQ(InputAction::Find("Killer"), &killer);
}

TEST_F(Input, AnActionMayBeDestroyedByItsOwnHandler) {
    // A scene change in a start handler can take the action's owner with it.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        auto action = std::make_unique<InputAction>("Pause");
        action->AddKey(SDL_SCANCODE_P);
        int performedSeen = 0;
        // The reset destroys the action together with the event that is calling this handler, so
        // nothing of the action may be touched once the handler returns.
        auto kill = [&](const InputAction::CallbackContext&) { action.reset(); };
        if (which == 0)
            action->started.Add(&kill, &kill, kill);
        else
            action->canceled.Add(&kill, &kill, kill);
        // Counts whether the action goes on after its handler. Destroyed in started, it must not
        // report performed: 0. Destroyed in canceled, it has performed once at the press: 1.
        action->performed.Add(&performedSeen, &performedSeen,
                              [&](const InputAction::CallbackContext&) { ++performedSeen; });
        Feed({Key(SDL_SCANCODE_P, true)});
        Feed({Key(SDL_SCANCODE_P, false)});
        EXPECT_EQ(action, nullptr);
        EXPECT_EQ(performedSeen, which == 0 ? 0 : 1);
    }
}

TEST_F(Input, MouseIsTheTouchScreenWithScreenPointsRunningUp) {
    Touchscreen& t = *Touchscreen::current();
    Feed({MouseMove(100, 200)});
    // SDL counts y down from the top and screen points count up from the bottom, so y 200 becomes
    // 1080 - 200 = 880.
    EXPECT_EQ(t.position.ReadValue(), (Vec2{100, 1080 - 200}));
    EXPECT_EQ(t.press.ReadValue(), 0.0f);

    engine.Step();  // a new frame: press and release are measured against the last one
    Feed({MouseButton(SDL_BUTTON_LEFT, true, 300, 1080)});
    EXPECT_EQ(t.press.ReadValue(), 1.0f);
    EXPECT_TRUE(t.press.wasPressedThisFrame());
    // A button event carries its own position, so the pointer jumps to the click without a move
    // event; y 1080 is the bottom edge and becomes 0.
    EXPECT_EQ(t.position.ReadValue(), (Vec2{300, 0}));
    Feed({MouseMove(320, 1000)});
    EXPECT_EQ(t.position.ReadValue(), (Vec2{320, 80}));
    EXPECT_EQ(t.press.ReadValue(), 1.0f);  // a drag keeps the press

    engine.Step();
    EXPECT_FALSE(t.press.wasPressedThisFrame());
    // Comes with position 0, 0 and the other button, and must not end the press.
    Feed({MouseButton(SDL_BUTTON_RIGHT, false, 0, 0)});
    EXPECT_EQ(t.press.ReadValue(), 1.0f);  // only the left button is the finger
    Feed({MouseButton(SDL_BUTTON_LEFT, false, 320, 1000)});
    EXPECT_EQ(t.press.ReadValue(), 0.0f);
    EXPECT_TRUE(t.press.wasReleasedThisFrame());
}

TEST_F(Input, FingersFeedTheTouchScreenAndOnlyTheFirstFingerCounts) {
    Touchscreen& t = *Touchscreen::current();
    Feed({Finger(SDL_FINGERDOWN, 11, 0.25f, 0.5f)});
    EXPECT_EQ(t.press.ReadValue(), 1.0f);
    // A quarter of 1920 is 480, and half of 1080 is 540.
    EXPECT_EQ(t.position.ReadValue(), (Vec2{480, 540}));
    // Mouse events SDL makes from that touch are not a second pointer.
    Feed({MouseMove(5, 5, SDL_TOUCH_MOUSEID),
          MouseButton(SDL_BUTTON_LEFT, false, 5, 5, static_cast<SDL_JoystickID>(SDL_TOUCH_MOUSEID))});
    EXPECT_EQ(t.position.ReadValue(), (Vec2{480, 540}));
    EXPECT_EQ(t.press.ReadValue(), 1.0f);
    // A second finger neither moves nor lifts the pointer.
    Feed({Finger(SDL_FINGERDOWN, 12, 0.9f, 0.9f), Finger(SDL_FINGERUP, 12, 0.9f, 0.9f)});
    EXPECT_EQ(t.position.ReadValue(), (Vec2{480, 540}));
    EXPECT_EQ(t.press.ReadValue(), 1.0f);
    Feed({Finger(SDL_FINGERMOTION, 11, 0.5f, 0.0f), Finger(SDL_FINGERUP, 11, 0.5f, 0.0f)});
    // The release keeps the finger's last point: half of 1920 is 960, and y 0 is the top edge,
    // which is 1080 counted from below.
    EXPECT_EQ(t.position.ReadValue(), (Vec2{960, 1080}));
    EXPECT_EQ(t.press.ReadValue(), 0.0f);
    // Once it lifted, the next finger down takes over.
    Feed({Finger(SDL_FINGERDOWN, 12, 0.0f, 1.0f)});
    EXPECT_EQ(t.position.ReadValue(), (Vec2{0, 0}));
}

TEST_F(Input, WindowCloseQuitsAndFocusChangesAreAnnouncedAndLetGoOfKeys) {
    InputAction move("Move", InputActionType::Value);
    move.AddComposite(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT);
    std::vector<bool> focus;
    // FocusChanged belongs to the class and outlives this test, while the handler refers to a
    // local vector; it is removed again below before that vector goes away.
    InputSystem::FocusChanged().Add(&focus, &focus, [&](bool f) { focus.push_back(f); });
    // Holds a key and the left mouse button at once, so that the focus loss has both an action and
    // the touch screen to let go of.
    Feed({Key(SDL_SCANCODE_RIGHT, true), MouseButton(SDL_BUTTON_LEFT, true, 5, 5)});
    ASSERT_EQ(move.phase(), Phase::Performed);

    Feed({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ(focus, (std::vector<bool>{false}));
    // The release happens in another window and never reaches us: focus loss lets go.
    EXPECT_EQ(move.phase(), Phase::Waiting);
    EXPECT_EQ(Touchscreen::current()->press.ReadValue(), 0.0f);
    Feed({Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    InputSystem::FocusChanged().RemoveAll(&focus);

    EXPECT_FALSE(engine.QuitRequested());
    // The request is checked just before too, to show that the focus events did not cause it.
    Feed({Window(SDL_WINDOWEVENT_CLOSE)});
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(Input, EventsPushedIntoSdlsQueueArriveInTheFramesInputStep) {
    InputAction drop("Drop");
    drop.AddKey(SDL_SCANCODE_SPACE);
    Journal j(drop);
    SDL_Event down = Key(SDL_SCANCODE_SPACE, true);
    // SDL_PushEvent copies the event and returns 1 when it was queued, 0 when a filter dropped it
    // and a negative number on failure.
    ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
    // No Feed here: the fixture added the input system to the engine, and the step empties SDL's
    // queue through it.
    engine.Step();
    EXPECT_EQ(j.Take().size(), 2u);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    engine.Step();
    EXPECT_TRUE(engine.QuitRequested());
}

// With press and release in one frame, the state after both events would be the same as before
// them and the tap would be lost. The release is held back to the next frame instead, so the first
// step reports started and performed and the second the cancel.
TEST_F(Input, ATapShorterThanAFrameIsSeenForOneFrame) {
    InputAction submit("Submit");
    submit.AddKey(SDL_SCANCODE_RETURN).AddMouseButton(SDL_BUTTON_RIGHT);
    Journal j(submit);
    Touchscreen& t = *Touchscreen::current();
    const std::vector<std::pair<SDL_Event, SDL_Event>> taps = {
        {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, false)},
        {MouseButton(SDL_BUTTON_RIGHT, true, 10, 10), MouseButton(SDL_BUTTON_RIGHT, false, 10, 10)},
    };
    // Takes copies, because SDL_PushEvent wants a pointer to an event that is not const and the
    // list is const.
    for (auto [down, up] : taps) {
        SCOPED_TRACE(down.type);
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
        engine.Step();
        EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Started, {1, 0}}, {Phase::Performed, {1, 0}}}));
        engine.Step();
        EXPECT_EQ(j.Take(), (std::vector<Seen>{{Phase::Canceled, {0, 0}}}));
    }

    // A click of the touch screen: pressed in its frame, released in the next, where it was let go.
    SDL_Event down = MouseButton(SDL_BUTTON_LEFT, true, 300, 80), up = MouseButton(SDL_BUTTON_LEFT, false, 310, 80);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    engine.Step();
    EXPECT_TRUE(t.press.wasPressedThisFrame());
    // The release is held back but its position is not: the pointer is already at x 310 in the
    // frame of the press, with y 1080 - 80 = 1000.
    EXPECT_EQ(t.position.ReadValue(), (Vec2{310, 1000}));
    engine.Step();
    EXPECT_TRUE(t.press.wasReleasedThisFrame());
    // One step further the release is no longer new, and the press must not have come back.
    engine.Step();
    EXPECT_FALSE(t.press.isPressed());
}

TEST(InputWithoutSystem, ActionsCanBeDrivenDirectlyAndTheTouchScreenAlwaysExists) {
    // Headless runs have no input system; handlers are still reachable, e.g. by tests.
    InputAction move("Move", InputActionType::Value);
    std::vector<float> xs;
    move.performed.Add(&xs, &xs, [&](const InputAction::CallbackContext& c) { xs.push_back(c.ReadValue<float>()); });
    // Inject reports within the call, without an input step. For a Value action each changed value
    // is performed, so two calls give two entries; read as a float, the value is its x.
    move.Inject({0.5f, 0});
    move.Inject({-1, 0});
    EXPECT_EQ(xs, (std::vector<float>{0.5f, -1}));
    ASSERT_NE(Touchscreen::current(), nullptr);
    // Stands before Set because the touch screen is reached through a static call and shared with
    // other tests.
    test::FreshTouchscreen touchscreen;
    Touchscreen::current()->Set(true, {4, 5});
    EXPECT_EQ(Touchscreen::current()->position.ReadValue(), (Vec2{4, 5}));
}
