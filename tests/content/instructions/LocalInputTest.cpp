// The local player through a real input system: keys, game-controller buttons and sticks, and
// the mouse as the touch screen, all fed through SDL's event queue; the pointer state set
// directly where a test needs finer positions than whole pixels.
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputModule.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/ModalPanel.h"
#include "tests/content/instructions/ExecutorFixture.h"

namespace test {
namespace {

using game::FruitState;
using game::InstructionState;

class LocalInput : public ExecutorTest {
protected:
    void SetUp() override {
        UseInputSystem();
        LoadReady();
    }
    // A move that would run for a while, to see local input take over from it.
    game::InputController::ActiveRef StartApiMove() {
        Send(R"({"OpCode":1,"Arguments":[-3,0.1]})");
        return RunningMove();
    }
    int Popups() { return game::PopupController::Instance()->ActivePopupsCount(); }
};

// --- the named actions ---

enum class Effect { MoveLeft, MoveRight, Drops, UsesAbility, Pauses };

struct Binding {
    const char* name;
    SDL_Event press;
    Effect effect;
};

SDL_Event KeyEvent(SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    return e;
}
SDL_Event PadButton(SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = 7;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}
SDL_Event PadStickX(Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 7;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = value;
    return e;
}
// The event that lets go of what `press` pressed.
SDL_Event Release(SDL_Event e) {
    if (e.type == SDL_KEYDOWN)
        e.type = SDL_KEYUP;
    else if (e.type == SDL_CONTROLLERBUTTONDOWN)
        e.type = SDL_CONTROLLERBUTTONUP;
    else
        e.caxis.value = 0;
    return e;
}

class Bindings : public LocalInput, public ::testing::WithParamInterface<Binding> {};

TEST_P(Bindings, ActionCancelsTheApiMoveThenActs) {
    const Binding& b = GetParam();
    charge_->SetValue(charge_->MaximumEnergy);
    auto move = StartApiMove();
    ASSERT_TRUE(move);
    Push(b.press);
    Step();
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    switch (b.effect) {
        case Effect::MoveLeft:
            EXPECT_FLOAT_EQ(player_->VelocityFactor, -1.0f);
            break;
        case Effect::MoveRight:
            EXPECT_FLOAT_EQ(player_->VelocityFactor, 1.0f);
            break;
        case Effect::Drops:
            EXPECT_EQ(out_.dropSounds, 1);
            break;
        case Effect::UsesAbility:
            EXPECT_EQ(charge_->TargetValue, 0);
            break;
        case Effect::Pauses:
            EXPECT_EQ(Popups(), 1);
            break;
    }
    if (b.effect != Effect::Drops) {
        EXPECT_EQ(out_.dropSounds, 0);
    }
    if (b.effect != Effect::UsesAbility) {
        EXPECT_EQ(charge_->TargetValue, charge_->MaximumEnergy);
    }
    if (b.effect != Effect::Pauses) {
        EXPECT_EQ(Popups(), 0);
    }

    // Letting go: a released move stops the dropper; the buttons do nothing more.
    Push(Release(b.press));
    Step();
    EXPECT_FLOAT_EQ(player_->VelocityFactor, 0.0f);
    float stood = player_->Position();
    if (b.effect != Effect::Pauses) {
        Step(5);
        EXPECT_FLOAT_EQ(player_->Position(), stood);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Executor, Bindings,
    ::testing::Values(Binding{"RightArrow", KeyEvent(SDL_SCANCODE_RIGHT), Effect::MoveRight},
                      Binding{"LeftArrow", KeyEvent(SDL_SCANCODE_LEFT), Effect::MoveLeft},
                      Binding{"A", KeyEvent(SDL_SCANCODE_A), Effect::MoveLeft},
                      Binding{"D", KeyEvent(SDL_SCANCODE_D), Effect::MoveRight},
                      Binding{"PadLeft", PadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Effect::MoveLeft},
                      Binding{"PadRight", PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), Effect::MoveRight},
                      Binding{"StickRight", PadStickX(32767), Effect::MoveRight},
                      Binding{"StickLeft", PadStickX(-32767), Effect::MoveLeft},
                      Binding{"Space", KeyEvent(SDL_SCANCODE_SPACE), Effect::Drops},
                      Binding{"PadSouth", PadButton(SDL_CONTROLLER_BUTTON_A), Effect::Drops},
                      Binding{"E", KeyEvent(SDL_SCANCODE_E), Effect::UsesAbility},
                      Binding{"Shift", KeyEvent(SDL_SCANCODE_LSHIFT), Effect::UsesAbility},
                      Binding{"PadWest", PadButton(SDL_CONTROLLER_BUTTON_X), Effect::UsesAbility},
                      Binding{"Escape", KeyEvent(SDL_SCANCODE_ESCAPE), Effect::Pauses},
                      Binding{"PadStart", PadButton(SDL_CONTROLLER_BUTTON_START), Effect::Pauses}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalInput, HalfPushedStickDrivesAtPartSpeed) {
    Push(PadStickX(16384));
    Step();
    EXPECT_GT(player_->VelocityFactor, 0.3f);
    EXPECT_LT(player_->VelocityFactor, 0.6f);
}

TEST_F(LocalInput, WhileAPopupIsOpenNoActionActs) {
    charge_->SetValue(charge_->MaximumEnergy);
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    ASSERT_EQ(Popups(), 1);
    auto move = StartApiMove();
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_SPACE, SDL_SCANCODE_E, SDL_SCANCODE_RIGHT}) {
        Key(key, false);
        Step();
        Key(key, true);
        Step();
    }
    EXPECT_EQ(move->State, InstructionState::Active);
    EXPECT_EQ(Popups(), 1);
    EXPECT_EQ(player_->FruitState, FruitState::Available);
    EXPECT_EQ(charge_->TargetValue, charge_->MaximumEnergy);
}

// --- pointer control ---

struct Press {
    const char* name;
    float from, to;  // screen x of the press and of the release
    bool drops;
};

class Presses : public LocalInput, public ::testing::WithParamInterface<Press> {};

TEST_P(Presses, DropOnReleaseOnlyForAPressOutsideTheMasks) {
    SetPointerControl(true, true);
    const Press& p = GetParam();
    MouseMove(p.from);
    MouseButton(true, p.from);
    Step();
    EXPECT_EQ(player_->FruitState, FruitState::Available) << "never on the press";
    MouseMove(p.to);
    Step();
    MouseButton(false, p.to);
    Step();
    EXPECT_EQ(out_.dropSounds, p.drops ? 1 : 0);
    EXPECT_FALSE(input_->MouseIsDown);
}

INSTANTIATE_TEST_SUITE_P(Executor, Presses,
                         ::testing::Values(Press{"InThePlayField", ScreenX(0.5f), ScreenX(0.5f), true},
                                           Press{"InTheLeftMask", 100, 100, false},
                                           Press{"InTheRightMask", 1800, 1800, false},
                                           Press{"SlidingIntoAMask", ScreenX(-1), 100, true},
                                           Press{"SlidingOutOfAMaskCountsFromThere", 100, ScreenX(0), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalInput, APressOnAControlOverThePlayFieldIsTheControlsAndDropsNothing) {
    SetPointerControl(true, true);
    // A button in the middle of the field, as the reward chest's panel puts one there.
    Scene& scene = engine_.scenes().ActiveScene();
    if (!engine::EventSystem::current()) scene.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    engine::RectTransform* canvas = engine::CreateUiObject("Canvas", nullptr);
    canvas->gameObject().AddComponent<engine::Canvas>();
    canvas->gameObject().AddComponent<engine::GraphicRaycaster>();
    engine::RectTransform* rt = engine::CreateUiObject("Button", &canvas->transform());
    rt->SetAnchored({0.5f, 0.5f}, {0, 0}, {400, 200});
    rt->gameObject().AddComponent<engine::Image>();
    rt->gameObject().AddComponent<engine::Button>();
    Step();
    MouseMove(960);
    MouseButton(true, 960);
    Step();
    EXPECT_FALSE(input_->MouseIsDown);
    MouseButton(false, 960);
    Step();
    EXPECT_EQ(out_.dropSounds, 0);
}

TEST_F(LocalInput, PressInAMaskIsLoggedWithTheLeftMasksLocalPoint) {
    SetPointerControl(true, true);
    log_.Clear();
    // The left mask spans 0 ... 576 of the 1920 canvas units, its pivot in its centre.
    MouseButton(true, 100, 540);
    Step();
    EXPECT_TRUE(log_.Contains("打印UI坐标(-188.00, 0.00)"));
    EXPECT_TRUE(log_.Contains("外侧不允许点击"));
    log_.Clear();
    MouseButton(false, 100, 540);
    MouseButton(true, ScreenX(0), 300);
    Step();
    EXPECT_TRUE(log_.Contains("打印UI坐标(672.00, -240.00)"));
    EXPECT_FALSE(log_.Contains("外侧不允许点击"));
    Step();
    EXPECT_EQ(log_.Count("打印UI坐标(672.00, -240.00)"), 2u) << "every frame of a press";
}

TEST_F(LocalInput, PauseWhileTheFingerIsDownForgetsThePress) {
    SetPointerControl(true, true);
    MouseButton(true, ScreenX(0));
    Step();
    ASSERT_TRUE(input_->MouseIsDown);
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    ASSERT_EQ(Popups(), 1);
    EXPECT_FALSE(input_->MouseIsDown);
    MouseButton(false, ScreenX(0));
    Step();
    game::PopupController::Instance()->SetActive(false, pause_);
    Step(3);
    EXPECT_EQ(player_->FruitState, FruitState::Available);
}

TEST_F(LocalInput, DragMovesTheDropperByTheFingersMovementBeyondTheThreshold) {
    SetPointerControl(true, true);
    Send(R"({"OpCode":1,"Arguments":[1,1]})");
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 100));
    const float stood = player_->Position();
    auto* touch = engine::Touchscreen::current();

    touch->Set(true, {ScreenX(0), 540});
    Step();
    auto move = StartApiMove();
    // Movements of at most 0.001 world units a frame neither move nor cancel.
    touch->Set(true, {ScreenX(0) + 0.1f, 540});
    Step();
    EXPECT_EQ(move->State, InstructionState::Active);
    touch->Set(true, {ScreenX(0) + 0.2f, 540});
    Step();
    EXPECT_EQ(move->State, InstructionState::Active);
    EXPECT_NEAR(input_->MousePosition, 0.2f / kPixelsPerUnit, 1e-5f);

    // The finger's movement is added to wherever the dropper stands: here where the API move
    // had taken it, one more physics step at 0.1 of 7 units a second included.
    const float before = player_->Position();
    EXPECT_LT(before, stood);
    touch->Set(true, {ScreenX(0.5f), 540});
    Step();
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    EXPECT_NEAR(player_->Position(), before - 0.014f + 0.5f - 0.2f / kPixelsPerUnit, 1e-3f);

    // A drag far beyond the travel is held at the edge.
    touch->Set(true, {ScreenX(4), 540});
    Step();
    EXPECT_FLOAT_EQ(player_->Position(), 3.0f);
}

TEST_F(LocalInput, DragWithoutAPressDoesNothing) {
    SetPointerControl(true, true);
    auto move = StartApiMove();
    MouseMove(ScreenX(2));
    Step(3);
    EXPECT_EQ(move->State, InstructionState::Active);
}

TEST_F(LocalInput, FollowModeTakesTheDropperOnlyWhileThePointerMovesOrIsPressed) {
    SetPointerControl(true, false);
    MouseMove(ScreenX(1.5f));
    Step();
    EXPECT_NEAR(player_->Position(), 1.5f, 0.01f);
    const float followed = player_->Position();

    // A resting pointer leaves an API move running...
    auto move = StartApiMove();
    Step(5);
    EXPECT_EQ(move->State, InstructionState::Active);
    EXPECT_LT(player_->Position(), followed - 0.03f);
    // ...and the arrow keys in charge.
    Push(KeyEvent(SDL_SCANCODE_RIGHT));
    Step(10);
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    EXPECT_GT(player_->Position(), followed + 0.5f);
    Push(Release(KeyEvent(SDL_SCANCODE_RIGHT)));
    Step();

    // Moved, it takes the dropper back and cancels what runs; limited to the travel.
    move = StartApiMove();
    MouseMove(ScreenX(-5));
    Step();
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    EXPECT_FLOAT_EQ(player_->Position(), -3.0f);

    // Held down without moving, it keeps the dropper.
    MouseMove(ScreenX(0.5f));
    Step();
    MouseButton(true, ScreenX(0.5f));
    Step();
    move = StartApiMove();
    Step();
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    EXPECT_NEAR(player_->Position(), 0.5f, 0.01f);
}

TEST_F(LocalInput, FollowModeLeavesTheDropperWhereItIsUntilThePointerFirstMoves) {
    MouseMove(ScreenX(-2));
    Step();
    SetPointerControl(true, false);
    auto move = StartApiMove();
    Step(3);
    EXPECT_EQ(move->State, InstructionState::Active);
}

TEST_F(LocalInput, PointerControlSwitchedOffLeavesInstructionsAlone) {
    SetPointerControl(false, false);
    auto move = StartApiMove();
    MouseMove(ScreenX(1.5f));
    MouseButton(true, ScreenX(1.5f));
    Step();
    MouseButton(false, ScreenX(1.5f));
    Step();
    EXPECT_EQ(move->State, InstructionState::Active);
    EXPECT_EQ(player_->FruitState, FruitState::Available);
}

// --- modal panels ---

// A panel over the field as the reward chest and the advertising dialogs are: a full-screen
// backdrop that takes presses and holds the pointer (ModalPanel), and, for a dialog, a decline
// button that answers Esc. Shown from the start; Hide() takes it away.
class ModalPanels : public LocalInput {
protected:
    void SetUp() override {
        LocalInput::SetUp();
        Scene& scene = engine_.scenes().ActiveScene();
        if (!engine::EventSystem::current()) {
            GameObject* events = scene.CreateObject("EventSystem");
            events->AddComponent<engine::EventSystem>();
            events->AddComponent<engine::InputModule>();
        }
        canvas_ = engine::CreateUiObject("PanelCanvas", nullptr);
        canvas_->gameObject().AddComponent<engine::Canvas>()->sortingOrder = 40;
        canvas_->gameObject().AddComponent<engine::GraphicRaycaster>()->sortingOrder = 40;
        engine::RectTransform* backdrop = engine::CreateUiObject("Backdrop", &canvas_->transform());
        backdrop->Stretch();
        backdrop->gameObject().AddComponent<engine::Image>();
        backdrop->gameObject().AddComponent<game::ModalPanel>();
        engine::RectTransform* no = engine::CreateUiObject("Button_No", &canvas_->transform());
        no->SetAnchored({0.5f, 0.5f}, {0, -300}, {340, 100});
        no->gameObject().AddComponent<engine::Image>();
        decline_ = no->gameObject().AddComponent<engine::Button>();
        decline_->cancels = true;
        decline_->onClick.Add(this, this, [this] {
            ++declined_;
            Hide();
        });
        Step();
    }
    void Hide() { canvas_->gameObject().SetActive(false); }
    // The dialog without a button that answers Esc, as the reward chest is.
    void WithoutCancel() { decline_->gameObject().SetActive(false); }

    engine::RectTransform* canvas_ = nullptr;
    engine::Button* decline_ = nullptr;
    int declined_ = 0;
};

TEST_F(ModalPanels, ThePointerBesideTheJarLeavesTheDropperInEitherMode) {
    for (bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "follow");
        SetPointerControl(true, drag);
        const float stood = player_->Position();
        auto move = StartApiMove();
        log_.Clear();
        MouseMove(ScreenX(2.5f));
        MouseButton(true, ScreenX(2.5f));
        Step();
        EXPECT_TRUE(log_.Contains("打印UI坐标(942.00, 0.00)")) << "a press is logged as ever";
        MouseMove(ScreenX(-2.5f));
        Step();
        MouseButton(false, ScreenX(-2.5f));
        Step();
        EXPECT_EQ(move->State, InstructionState::Active) << "the pointer cancelled the API's move";
        EXPECT_EQ(out_.dropSounds, 0);
        EXPECT_FALSE(input_->MouseIsDown);
        EXPECT_LE(player_->Position(), stood) << "only the API's move to the left took it";
        input_->CancelInstructions();
        Step();
    }
}

TEST_F(ModalPanels, APressBeforeThePanelOpenedDropsNothingAndThePointerComesBackAfter) {
    Hide();
    SetPointerControl(true, false);
    MouseMove(ScreenX(0));
    MouseButton(true, ScreenX(0));
    Step();
    ASSERT_TRUE(input_->MouseIsDown);
    canvas_->gameObject().SetActive(true);
    Step();
    MouseButton(false, ScreenX(0));
    Step(3);
    EXPECT_EQ(out_.dropSounds, 0);
    EXPECT_EQ(player_->FruitState, FruitState::Available);

    Hide();
    MouseMove(ScreenX(1.5f));
    Step();
    EXPECT_NEAR(player_->Position(), 1.5f, 0.01f) << "hidden, the panel gives the pointer back";
}

// The keys and the pad keep the popups' rule: a panel that is not a popup leaves them acting.
TEST_F(ModalPanels, TheKeysStillDriveTheDropper) {
    WithoutCancel();
    const float stood = player_->Position();
    Push(KeyEvent(SDL_SCANCODE_RIGHT));
    Step(10);
    Push(Release(KeyEvent(SDL_SCANCODE_RIGHT)));
    Step();
    EXPECT_GT(player_->Position(), stood + 0.5f);
    Push(KeyEvent(SDL_SCANCODE_SPACE));
    Step();
    Push(Release(KeyEvent(SDL_SCANCODE_SPACE)));
    Step();
    EXPECT_EQ(out_.dropSounds, 1);
}

// Esc is both the pause key and the cancel key: over a dialog that answers it, one press
// declines the dialog and nothing else; the next opens the pause window as ever. Without such a
// button in front (the chest), Esc pauses.
TEST_F(ModalPanels, EscDeclinesTheDialogInFrontWithoutOpeningThePauseWindow) {
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step();
    EXPECT_EQ(declined_, 1);
    EXPECT_EQ(Popups(), 0) << "the same press opened the pause window beneath the dialog";
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step();
    EXPECT_EQ(declined_, 1);
    EXPECT_EQ(Popups(), 1);
}

TEST_F(ModalPanels, EscOverAPanelWithoutADeclinePauses) {
    WithoutCancel();
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    EXPECT_EQ(Popups(), 1);
}

// A headless run has no pointer: with pointer control on, nothing follows it and API
// instructions keep running.
TEST_F(ExecutorTest, HeadlessRunHasNoPointerToFollow) {
    LoadReady();
    SetPointerControl(true, false);
    engine::Touchscreen::current()->Set(true, {ScreenX(2), 540});
    Send(R"({"OpCode":1,"Arguments":[-3,0.1]})");
    auto move = RunningMove();
    Step(5);
    EXPECT_EQ(move->State, InstructionState::Active);
    EXPECT_FALSE(input_->MouseIsDown);
}

}  // namespace
}  // namespace test
