/*
 * Turns SDL events into the device state that input actions measure. Each frame BeginFrame first
 * settles what the last frame left over, then drains the SDL queue into InputDevices and the
 * Touchscreen, and finally updates the actions, so they see the state after all of the frame's
 * events. The left mouse button and the first finger both drive the one Touchscreen pointer. A
 * press and release arriving in the same frame would cancel out before anyone looked, so such
 * releases are held back until the next frame begins.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Immortal.h"
#include "engine/core/Log.h"
#include "engine/input/InputAction.h"
#include "engine/input/Touchscreen.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {
InputSystem* currentSystem = nullptr;

// SDL's range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }
}  // namespace

bool InputDevices::GamepadDown(SDL_GameControllerButton button) const {
    for (auto& [pad, buttons] : padButtons_)
        if (buttons.count(button)) return true;
    return false;
}

// The strongest deflection on any pad wins and keeps its sign: 0.3 on one pad and -0.8 on another
// give -0.8. Without a reading the result is 0.
float InputDevices::GamepadAxis(SDL_GameControllerAxis axis) const {
    float best = 0;
    for (auto& [pad, axes] : padAxes_) {
        auto it = axes.find(axis);
        if (it != axes.end() && std::abs(it->second) > std::abs(best)) best = it->second;
    }
    return best;
}

// A key released in the frame it went down stays in keys_ and is only noted in keysReleasedLate_,
// so the actions still see it held once; the next BeginFrame removes it. Pressing it again in the
// same frame withdraws that pending release.
void InputDevices::SetKey(SDL_Scancode key, bool down) {
    if (down) {
        keys_.insert(key);
        keysDownThisFrame_.insert(key);
        keysReleasedLate_.erase(key);
    } else if (keysDownThisFrame_.count(key)) {
        keysReleasedLate_.insert(key);
    } else {
        keys_.erase(key);
    }
}

// Clears the pending release too, so the key reads as up at once and its later key-up event
// changes nothing.
void InputDevices::ConsumeKey(SDL_Scancode key) {
    keys_.erase(key);
    keysDownThisFrame_.erase(key);
    keysReleasedLate_.erase(key);
}

void InputDevices::SetMouse(int button, bool down) {
    if (down) {
        mouse_.insert(button);
        mouseDownThisFrame_.insert(button);
        mouseReleasedLate_.erase(button);
    } else if (mouseDownThisFrame_.count(button)) {
        mouseReleasedLate_.insert(button);
    } else {
        mouse_.erase(button);
    }
}

// Late releases must be applied before their sets are cleared, or those keys and buttons would
// stay held. The wheel restarts at zero because its motion counts for one frame only, while keys
// still held are kept.
void InputDevices::BeginFrame() {
    for (SDL_Scancode key : keysReleasedLate_) keys_.erase(key);
    for (int button : mouseReleasedLate_) mouse_.erase(button);
    keysReleasedLate_.clear();
    mouseReleasedLate_.clear();
    keysDownThisFrame_.clear();
    mouseDownThisFrame_.clear();
    wheel_ = {};
}

void InputDevices::SetGamepadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    if (down)
        padButtons_[pad].insert(button);
    else
        padButtons_[pad].erase(button);
}

void InputDevices::SetGamepadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, float value) {
    padAxes_[pad][axis] = value;
}

// Without this, a button held while the pad is unplugged would read as down for good, since no
// release event would reach this map.
void InputDevices::ForgetGamepad(SDL_JoystickID pad) {
    padButtons_.erase(pad);
    padAxes_.erase(pad);
}

void InputDevices::ReleaseAll() {
    keys_.clear();
    mouse_.clear();
    keysDownThisFrame_.clear();
    keysReleasedLate_.clear();
    mouseDownThisFrame_.clear();
    mouseReleasedLate_.clear();
    padButtons_.clear();
    padAxes_.clear();
}

Event<bool>& InputSystem::FocusChanged() {
    static Immortal<Event<bool>> event;  // see Immortal.h
    return event.get();
}

InputSystem* InputSystem::current() { return currentSystem; }

InputSystem::InputSystem() {
    // Remembers the system that was current, so that the destructor can hand the role back to it.
    previous_ = currentSystem;
    currentSystem = this;
    // SDL counts subsystem starts, so each success is recorded and the destructor undoes only
    // those.
    eventsInitialised_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (!eventsInitialised_) Log::Error("Cannot start SDL events: {0}", SDL_GetError());
    controllersInitialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllersInitialised_) Log::Warning("Game controllers are not available: {0}", SDL_GetError());
    // Touches reach us as touches; the mouse events SDL would make from them are ignored anyway.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (controllersInitialised_)
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

InputSystem::~InputSystem() {
    // Controllers are closed while their subsystem is still running.
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
    controllers_.clear();
    if (controllersInitialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (eventsInitialised_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (currentSystem == this) currentSystem = previous_;
}

void InputSystem::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // A pad can be met twice, in the constructor's scan and again through its device-added event.
    // SDL counts opens, so the extra one is closed and the map keeps a single open per pad.
    if (controllers_.count(id)) {
        SDL_GameControllerClose(pad);
        return;
    }
    controllers_[id] = pad;
}

void InputSystem::BeginFrame() {
    Touchscreen& touch = *Touchscreen::current();
    touch.BeginFrame();
    // Applied after the touchscreen has moved on to the new frame and before new events arrive, so
    // the held-back release belongs to this frame and a new press can still follow it.
    if (touchReleasedLate_) touch.Set(false, touch.position.value);
    touchReleasedLate_ = false;
    devices_.BeginFrame();
    if (eventsInitialised_) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) HandleEvent(event);
    }
    UpdateActions();
}

void InputSystem::UpdateActions() {
    // A handler may create or destroy actions; walk a copy and skip the ones gone meanwhile.
    std::vector<InputAction*> actions = InputAction::All();
    for (InputAction* a : actions) {
        // The list is fetched afresh for each action, and a copied pointer is only compared until
        // it is found there, as a handler may have just destroyed its action.
        const auto& now = InputAction::All();
        if (std::find(now.begin(), now.end(), a) != now.end()) a->Update(devices_);
    }
}

void InputSystem::AddWheel(const SDL_MouseWheelEvent& wheel) {
    if (wheel.which == SDL_TOUCH_MOUSEID) return;
    Vec2 notches{static_cast<float>(wheel.x), static_cast<float>(wheel.y)};
    // A flipped wheel reports reversed signs, so (0, -1) becomes (0, 1) and both settings mean the
    // same.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = notches * -1.0f;
    devices_.AddWheel(notches);
}

// Scales window units to pixels and turns y upwards. In an 800x600 window on a 1600x1200 screen,
// (100, 50) becomes (200, 1200 - 100) = (200, 1100). With no window or a zero size the scale stays
// 1.
Vec2 InputSystem::PointerToScreen(SDL_Window* window, float x, float y) const {
    // Window coordinates may be logical points on a high-density display; the screen is pixels.
    float sx = 1, sy = 1;
    int ww = 0, wh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    if (ww > 0 && wh > 0) {
        sx = static_cast<float>(Screen::width()) / static_cast<float>(ww);
        sy = static_cast<float>(Screen::height()) / static_cast<float>(wh);
    }
    return {x * sx, static_cast<float>(Screen::height()) - y * sy};
}

void InputSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            if (Engine* engine = Engine::TryCurrent()) engine->Quit();
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped so that a held key counts as one press.
            if (e.key.repeat) break;
            devices_.SetKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
            // Raised after the key is recorded and before the actions update, so a handler that
            // consumes the key hides it from them.
            if (e.type == SDL_KEYDOWN) KeyPressed.Invoke(e.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(e.button);
            break;
        case SDL_MOUSEWHEEL:
            AddWheel(e.wheel);
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Touchscreen& touch = *Touchscreen::current();
            // Motion moves the pointer but passes on its present pressed state, so hovering never
            // presses.
            touch.Set(touch.press.pressed,
                      PointerToScreen(SDL_GetWindowFromID(e.motion.windowID), static_cast<float>(e.motion.x),
                                      static_cast<float>(e.motion.y)));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            HandleFinger(e.tfinger);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // Here SDL gives a device index, but the removal event below carries the instance id
            // that keys controllers_.
            if (controllersInitialised_) OpenController(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            devices_.SetGamepadButton(e.cbutton.which, static_cast<SDL_GameControllerButton>(e.cbutton.button),
                                      e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            devices_.SetGamepadAxis(e.caxis.which, static_cast<SDL_GameControllerAxis>(e.caxis.axis),
                                    AxisValue(e.caxis.value));
            break;
        default:
            break;
    }
}

void InputSystem::HandleWindowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_CLOSE) {
        if (Engine* engine = Engine::TryCurrent()) engine->Quit();
    } else if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        FocusChanged().Invoke(true);
    } else if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Whatever is held now is let go elsewhere, where we never hear of it.
        Touchscreen& touch = *Touchscreen::current();
        // Everything is released before the handlers hear of the lost focus. The pointer lifts at
        // its last position, and the primary finger is forgotten so that a later touch can become
        // the pointer.
        devices_.ReleaseAll();
        touch.Set(false, touch.position.value);
        touchReleasedLate_ = false;
        primaryFinger_ = -1;
        FocusChanged().Invoke(false);
    }
}

void InputSystem::HandleMouseButton(const SDL_MouseButtonEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) return;  // made from a touch we handle as such
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // All buttons reach the devices, but only the left one also drives the pointer.
    devices_.SetMouse(e.button, down);
    if (e.button == SDL_BUTTON_LEFT) {
        Touchscreen& touch = *Touchscreen::current();
        Vec2 at = PointerToScreen(SDL_GetWindowFromID(e.windowID), static_cast<float>(e.x), static_cast<float>(e.y));
        // A click within one frame is seen pressed in this frame and released in the next.
        touchReleasedLate_ = !down && touch.press.wasPressedThisFrame();
        touch.Set(down || touchReleasedLate_, at);
    }
}

void InputSystem::HandleFinger(const SDL_TouchFingerEvent& e) {
    // The first finger down is the pointer until it lifts; other fingers are ignored.
    if (e.type == SDL_FINGERDOWN && primaryFinger_ < 0) primaryFinger_ = e.fingerId;
    // If a second finger lands while the first is down, it stays ignored even after the first
    // lifts, because only a new finger-down event claims the pointer.
    if (e.fingerId != primaryFinger_) return;
    Touchscreen& touch = *Touchscreen::current();
    // Finger positions run from 0 to 1 with y down: (0.25, 0.25) on a 1600x1200 screen becomes
    // (400, 900).
    Vec2 at{e.x * static_cast<float>(Screen::width()), (1.0f - e.y) * static_cast<float>(Screen::height())};
    bool down = e.type != SDL_FINGERUP;
    // Motion is neither a press nor a release, so it leaves a pending late release alone.
    if (e.type != SDL_FINGERMOTION) touchReleasedLate_ = !down && touch.press.wasPressedThisFrame();
    touch.Set(down || touchReleasedLate_, at);
    if (!down) primaryFinger_ = -1;
}

void InputSystem::CloseController(SDL_JoystickID id) {
    auto it = controllers_.find(id);
    if (it != controllers_.end()) {
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
    }
    // Runs even when no open controller matches the id, so no state is left behind for it.
    devices_.ForgetGamepad(id);
}

}  // namespace engine
