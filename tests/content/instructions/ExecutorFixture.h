#pragma once
// The play field's test scene with the input controller wired in as the game wires it
// (content::AddInputController), plus what the controller talks to: the scene overlay (so that a
// restart really reloads the scene), the popup controller with a pause window, a main camera on
// the virtual 1920 x 1080 screen, a real input system fed through SDL's event queue, and, when
// sockets are enabled, the WebSocket server on a free loopback port.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "content/InputWiring.h"
#include "content/Overlay.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/instructions/InputController.h"
#include "game/instructions/LocalInputActions.h"
#include "game/scenes/OverlayController.h"
#include "game/scenes/PauseWindow.h"
#include "game/scenes/PopupController.h"
#include "game/socket/InstructionReader.h"
#include "game/socket/SocketController.h"
#include "tests/support/Guards.h"
#include "tests/support/PlayfieldFixture.h"

namespace test {

// Camera: centred on the origin, 5 world units above and below, so 108 pixels per unit on the
// 1080-pixel-high screen.
constexpr float kPixelsPerUnit = 108;
inline float ScreenX(float worldX) { return 960 + worldX * kPixelsPerUnit; }

// What the dropper reported at one physics step, seen after the input controller's handler.
struct StepRecord {
    float x = 0;
    game::FruitState hand = game::FruitState::None;
    float velocity = 0;
};

class ExecutorTest : public PlayfieldTest {
protected:
    ExecutorTest() {
        engine::Screen::SetSize(engine::Screen::HeadlessWidth, engine::Screen::HeadlessHeight);
        engine_.scenes().Register("Main", [this](Scene& s) { BuildWithInput(s); });
    }
    ~ExecutorTest() override {
        if (input_system_) engine_.RemoveSystem(input_system_.get());
    }

    void EnableSockets() { std::ofstream(dir_.Path() / "config.json") << R"({"SocketEnabled": true})"; }
    // Devices for local input: an input system takes part in every frame from now on.
    void UseInputSystem() {
        input_system_ = std::make_unique<engine::InputSystem>();
        engine_.AddSystem(input_system_.get());
    }

    void BuildWithInput(Scene& s) {
        Build(s);
        content::AddOverlay(*s.Find("SceneController"));
        s.CreateObject("PopupController")->AddComponent<game::PopupController>();
        pause_ = s.CreateObject("PauseWindow")->AddComponent<game::PauseWindow>();
        GameObject* camera = s.CreateObject("Main Camera");
        camera->tag = "MainCamera";
        camera->AddComponent<Camera>()->orthographicSize = 5;
        if (auto* server = s.CreateObject("SocketController")->AddComponent<game::SocketController>())
            server->ListenPort = 0;
        content::AddInputController(s);
        input_ = s.FindObjectsOfType<game::InputController>(true).front();
        actions_ = s.FindObjectsOfType<game::LocalInputActions>(true).front();
        updates_ = 0;
        player_->OnStep.Add(this, &countTag_, [this](float) { ++updates_; });
    }

    // Loads the scene and waits until the first orb is in the dropper's hand.
    void LoadReady() {
        Load();
        Step(50);
        ASSERT_EQ(player_->FruitState, game::FruitState::Available);
    }

    // Records every physics step's dropper state from now on.
    void Record() {
        player_->OnStep.Add(this, &recordTag_, [this](float location) {
            records_.push_back({location, player_->FruitState, player_->VelocityFactor});
        });
    }

    // A tree as a client sends it, handed to the controller as the server would.
    void Send(const std::string& json) {
        std::optional<game::Instruction> tree = game::ParseInstruction(json);
        ASSERT_TRUE(tree) << json;
        input_->InitializeInstruction(*tree);
    }

    // Steps until `done` holds; false after `frames` frames without it.
    template <class P>
    bool StepUntil(P done, int frames) {
        for (int i = 0; i < frames && !done(); ++i) Step();
        return done();
    }

    std::vector<game::InstructionState> States() const {
        std::vector<game::InstructionState> out;
        for (auto& a : input_->ActiveInstructions) out.push_back(a->State);
        return out;
    }
    game::InputController::ActiveRef RunningMove() const {
        game::InputController::ActiveRef move;
        input_->TryGetInstruction(game::InstructionOpCode::Move, move);
        return move;
    }

    // SDL events, delivered at the start of the next frame as a user's would be.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        Push(e);
    }
    // The mouse at a screen point (lower left origin), as the window reports it (top left).
    static void MouseMove(float x, float y = 540) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(x);
        e.motion.y = static_cast<int>(engine::Screen::height() - y);
        Push(e);
    }
    static void MouseButton(bool down, float x, float y = 540) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(engine::Screen::height() - y);
        Push(e);
    }

    void SetPointerControl(bool enabled, bool drag) {
        Settings().MouseControlEnabled().SetValue(enabled);
        Settings().MouseControlIsDrag().SetValue(drag);
    }

    test::Restore<test::ScreenSize> screen_ = test::KeepScreenSize();
    test::FreshTouchscreen touchscreen_;
    std::unique_ptr<engine::InputSystem> input_system_;
    game::InputController* input_ = nullptr;
    game::LocalInputActions* actions_ = nullptr;
    game::PauseWindow* pause_ = nullptr;
    std::vector<StepRecord> records_;
    // Update events the current scene's dropper raised.
    int updates_ = 0;
    static inline int recordTag_ = 0;
    static inline int countTag_ = 0;
};

}  // namespace test
