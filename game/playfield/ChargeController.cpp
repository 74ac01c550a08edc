/*
 * Keeps an energy amount and slides a mask to show it. A changed amount or maximum restarts the
 * easing from the fraction now shown, and each frame's update moves the bar on until the time is
 * up.
 */
#include "game/playfield/ChargeController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace game {

float ChargeController::TargetFraction() const {
    if (MaximumEnergy <= 0) return 1.0f;
    return static_cast<float>(TargetValue) / static_cast<float>(MaximumEnergy);
}

void ChargeController::Start() {
    mask_ = gameObject().GetComponentInChildren<engine::SpriteMask>();
    UpdateBar();
}

void ChargeController::Update() {
    if (ElapsedTime >= TotalTime) return;
    ElapsedTime = std::min(ElapsedTime + engine::Time::deltaTime(), TotalTime);
    float t = ElapsedTime / TotalTime;
    // Starts slowly and reaches the target at the end: halfway through, 0.5 * sin(pi / 4) covers
    // about 0.35 of the way.
    float factor = std::clamp(t * std::sin(t * std::numbers::pi_v<float> / 2), 0.0f, 1.0f);
    Actual = StartValue + (TargetFraction() - StartValue) * factor;
    UpdateBar();
}

void ChargeController::UpdateBar() {
    if (auto* mask = mask_.Get()) mask->transform().SetLocalPosition({(1 - Actual) * Empty, 0, 0});
}

void ChargeController::RestartAnimation() {
    StartValue = Actual;
    ElapsedTime = 0;
}

void ChargeController::IncreaseValue(int value) {
    int next = std::min(MaximumEnergy, std::max(0, TargetValue + value));
    if (next == TargetValue) return;
    TargetValue = next;
    RestartAnimation();
}

void ChargeController::SetValue(int value) {
    int next = std::min(MaximumEnergy, std::max(0, value));
    if (next == TargetValue) return;
    TargetValue = next;
    RestartAnimation();
}

void ChargeController::SetMaximumEnergy(int value) {
    MaximumEnergy = value;
    if (value < TargetValue) TargetValue = value;
    // Restarts even when the amount stays, because a new maximum alone changes the fraction to
    // show.
    RestartAnimation();
}

}  // namespace game
