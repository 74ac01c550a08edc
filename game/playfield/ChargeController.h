#pragma once
// The energy bar. Merges fill it up to the current character's maximum; the ability empties it.
// The bar shows its fill by sliding a mask, easing towards each new amount in 0.2 seconds.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/SpriteMask.h"

namespace game {

class ChargeController : public engine::Component {
public:
    float Empty = -4.8f;  // local x of the mask when the bar is empty
    float Actual = 0;     // the fraction shown now
    float StartValue = 0;
    float ElapsedTime = 0;
    const float TotalTime = 0.2f;
    int32_t TargetValue = 0;  // the energy amount
    int32_t MaximumEnergy = 0;

    engine::SpriteMask* Mask() const { return mask_.Get(); }
    bool IsFull() const { return TargetValue >= MaximumEnergy; }
    // The target as a fraction of the maximum; a bar without a maximum counts as full.
    float TargetFraction() const;

    void UpdateBar();
    void IncreaseValue(int value);
    void SetValue(int value);
    void SetMaximumEnergy(int value);

    void Start() override;
    void Update() override;

private:
    void RestartAnimation();
    engine::Ref<engine::SpriteMask> mask_;
};

}  // namespace game
