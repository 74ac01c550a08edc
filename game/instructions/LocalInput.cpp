// The local side of the input controller: pointer control by touch (the mouse on a desktop) and
// the handlers of the pause, move, drop and ability actions. No local command works while a
// popup is open, no pointer command while a modal panel (the reward chest, an advertising
// dialog) is shown, and every one cancels the running API instructions before it acts.
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/instructions/InputController.h"
#include "game/playfield/PlayerController.h"
#include "game/scenes/ModalPanel.h"
#include "game/scenes/PopupController.h"
#include "game/settings/SettingsController.h"

namespace game {
namespace {

// The point in the mask's own coordinates; none without a mask (or for a degenerate one).
std::optional<engine::Vec2> LocalPoint(const engine::Ref<engine::Image>& mask, engine::Vec2 screenPoint) {
    engine::Image* image = mask.Get();
    if (!image) return std::nullopt;
    engine::RectTransform* rect = image->rectTransform();
    engine::Vec2 local;
    if (!rect || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint, local))
        return std::nullopt;
    return local;
}

bool Inside(const engine::Ref<engine::Image>& mask, const std::optional<engine::Vec2>& local) {
    return local && mask->rectTransform()->rect().Contains(*local);
}

std::string VectorText(engine::Vec2 v) { return fmt::format("({0:.2f}, {1:.2f})", v.x, v.y); }

}  // namespace

bool InputController::AnyPopupOpen() {
    PopupController* popups = Popups();
    return popups && popups->ActivePopupsCount() > 0;
}

bool InputController::PointerHeld() { return AnyPopupOpen() || ModalPanel::AnyShown(); }

std::optional<float> InputController::WorldX(engine::Vec2 screenPoint) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    return camera->ScreenToWorldPoint(screenPoint).x;
}

// --- pointer control ---

void InputController::UpdatePointer() {
    // Only a run with input devices has a pointer; a headless one never presses or moves it,
    // and following a pointer that is not there would only cancel every instruction.
    if (!engine::InputSystem::current()) return;
    engine::Touchscreen* touch = engine::Touchscreen::current();
    pointerUsed_ = touch->press.ReadValue() > 0 || touch->position.changedThisFrame();
    MouseDropInput(touch->press.ReadValue(), touch->position.ReadValue());
    MouseMoveInput(touch->position.ReadValue());
}

void InputController::MouseDropInput(float pressValue, engine::Vec2 position) {
    if (AnyPopupOpen()) {
        // A press that began before the popup opened is forgotten: its release drops nothing.
        MouseIsDown = false;
        return;
    }
    // A modal panel holds the pointer as a popup does, once the press has been logged as ever:
    // a press on it, or one that began before it showed, drops nothing.
    const bool held = ModalPanel::AnyShown();
    if (pressValue > 0) {
        std::optional<engine::Vec2> left = LocalPoint(maskLeft, position);
        std::optional<engine::Vec2> right = LocalPoint(maskRight, position);
        if (left) engine::Log::Info("打印UI坐标{0}", VectorText(*left));
        if (Inside(maskLeft, left) || Inside(maskRight, right)) {
            engine::Log::Info("外侧不允许点击");
            return;
        }
        if (held) {
            MouseIsDown = false;
            return;
        }
        if (!MouseIsDown) {
            // A press on a control (the reward chest's button, a tool beside the jar) is the
            // control's, not a drop.
            auto* events = engine::EventSystem::current();
            if (events && events->IsPointerOverGameObject(position)) return;
            std::optional<float> x = WorldX(position);
            if (!x) return;
            MousePosition = *x;
        }
        MouseIsDown = true;
    } else if (MouseIsDown) {
        // The drop comes with the release, never with the press.
        MouseIsDown = false;
        if (held) return;
        CancelInstructions();
        if (PlayerController* player = Player.Get()) player->Drop();
    }
}

void InputController::MouseMoveInput(engine::Vec2 mousePosition) {
    // Over the reward chest or a dialog the pointer is the panel's, wherever it points.
    if (PointerHeld()) return;
    SettingsController* settings = Settings();
    if (settings && settings->Settings().MouseControlIsDrag().Value())
        MouseMoveDrag(mousePosition);
    else if (pointerUsed_)
        // Following in every frame would pin the dropper under a resting pointer and cancel
        // every key press and API instruction: the pointer takes over only when it is used.
        MouseMoveFollow(mousePosition);
}

void InputController::MouseMoveFollow(engine::Vec2 mousePosition) {
    std::optional<float> x = WorldX(mousePosition);
    if (!x) return;
    CancelInstructions();
    if (PlayerController* player = Player.Get()) player->SetPosition(*x);
}

void InputController::MouseMoveDrag(engine::Vec2 mousePosition) {
    if (!MouseIsDown) return;
    std::optional<float> x = WorldX(mousePosition);
    if (!x) return;
    float previous = MousePosition;
    MousePosition = *x;
    if (std::fabs(*x - previous) <= DragThreshold) return;
    PlayerController* player = Player.Get();
    if (!player) return;
    float p = player->Position();
    CancelInstructions();
    player->SetPosition(p + (*x - previous));
}

// --- named actions ---

void InputController::PauseInput(const CallbackContext& context) {
    if (!context.performed() || AnyPopupOpen()) return;
    // Esc is also the cancel key: a panel in front that answers it (an advertising dialog's
    // decline) takes the press, and the pause window does not open beneath it.
    if (auto* events = engine::EventSystem::current(); events && events->CanCancel()) return;
    CancelInstructions();
    if (PopupController* popups = Popups()) popups->SetActive(true, std::vector<PopupType>{PopupType::Pause});
}

void InputController::MoveInput(const CallbackContext& context) {
    if (AnyPopupOpen()) return;
    CancelInstructions();
    // Released, the value is 0, which stops the dropper.
    if (PlayerController* player = Player.Get()) player->SetVelocity(context.ReadValue<float>());
}

void InputController::DropInput(const CallbackContext& context) {
    if (!context.performed() || AnyPopupOpen()) return;
    CancelInstructions();
    if (PlayerController* player = Player.Get()) player->Drop();
}

void InputController::AbilityInput(const CallbackContext& context) {
    if (!context.performed() || AnyPopupOpen()) return;
    CancelInstructions();
    if (PlayerController* player = Player.Get()) player->Ability();
}

}  // namespace game
