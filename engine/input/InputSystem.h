#pragma once
// Reads SDL's events at the start of each frame (the engine's BeginFrame hook): keyboard, mouse,
// touch and game controllers update the device state, the touch screen follows the pointer, and
// then every enabled input action is measured and raises its phases. A window's close request
// quits the engine; the window losing or gaining focus is announced through FocusChanged.
#include <map>
#include <set>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {

// What the input devices hold right now.
class InputDevices {
public:
    bool KeyDown(SDL_Scancode key) const { return keys_.count(key) != 0; }
    bool MouseDown(int button) const { return mouse_.count(button) != 0; }
    bool GamepadDown(SDL_GameControllerButton button) const;
    // Axis value in -1..1 (sticks: y up) or 0..1 (triggers), the strongest over all controllers.
    float GamepadAxis(SDL_GameControllerAxis axis) const;

    void SetKey(SDL_Scancode key, bool down);
    // The key counts as up from now on, also in this frame (a press taken by the window, such as
    // Alt+Enter for fullscreen, that nothing else may see). Its release changes nothing.
    void ConsumeKey(SDL_Scancode key);
    void SetMouse(int button, bool down);
    void SetGamepadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down);
    void SetGamepadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, float value);
    void ForgetGamepad(SDL_JoystickID pad);
    // The mouse wheel's turn in this frame, in notches (y up, away from the player; x right).
    Vec2 Wheel() const { return wheel_; }
    void AddWheel(Vec2 notches) { wheel_ += notches; }
    // Everything released (focus lost: keys let go elsewhere never report their release here).
    void ReleaseAll();
    // The start of a frame's events: releases held back from the previous frame take effect.
    // A key or mouse button that goes down and up within one frame's events stays down for that
    // frame, so a tap shorter than a frame is still seen once.
    void BeginFrame();

private:
    std::set<SDL_Scancode> keys_;
    std::set<int> mouse_;
    std::set<SDL_Scancode> keysDownThisFrame_, keysReleasedLate_;
    std::set<int> mouseDownThisFrame_, mouseReleasedLate_;
    Vec2 wheel_;
    std::map<SDL_JoystickID, std::set<SDL_GameControllerButton>> padButtons_;
    std::map<SDL_JoystickID, std::map<SDL_GameControllerAxis, float>> padAxes_;
};

class InputSystem : public System {
public:
    // Starts SDL's event and game-controller subsystems (not video; the window is the render
    // system's).
    InputSystem();
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    static InputSystem* current();

    void BeginFrame() override;
    // Takes one event as if SDL had delivered it (the frame's pump calls this for each event).
    void HandleEvent(const SDL_Event& event);
    // Measures every action against the device state.
    void UpdateActions();

    const InputDevices& devices() const { return devices_; }
    InputDevices& devices() { return devices_; }

    // Raised for every key that goes down (not for its auto-repeats), before the frame's actions
    // are measured: the application's own keys (fullscreen) listen here.
    Event<const SDL_KeyboardEvent&> KeyPressed;

    // Raised with true when the window gains focus and false when it loses it, also without
    // an input system (then never).
    static Event<bool>& FocusChanged();

    // Stick values inside this radius read as zero; above the upper one as full.
    static constexpr float StickDeadZoneMin = 0.125f;
    static constexpr float StickDeadZoneMax = 0.925f;

private:
    // The parts of HandleEvent for the kinds of event that take more than a line or two.
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleMouseButton(const SDL_MouseButtonEvent& event);
    void HandleFinger(const SDL_TouchFingerEvent& event);
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    void AddWheel(const SDL_MouseWheelEvent& wheel);
    Vec2 PointerToScreen(SDL_Window* window, float x, float y) const;

    InputDevices devices_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    bool eventsInitialised_ = false;
    bool controllersInitialised_ = false;
    SDL_FingerID primaryFinger_ = -1;
    // A press of the touch screen that began and ended within one frame: it ends at the next.
    bool touchReleasedLate_ = false;
    InputSystem* previous_ = nullptr;
};

}  // namespace engine
