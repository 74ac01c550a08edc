#pragma once
// Where the play field's interface stands on a screen of any shape, from 9:21 upright to 21:9.
// The camera's fit is the camera scaler's; this only moves the interface's own parts within the
// view it leaves: the score and next boxes, the energy bar with its special orb and "ready"
// label, the combination wheel (world objects under the interface object), and the reward tools
// (buttons of a canvas). Three arrangements, the first that fits:
//   Columns  the side columns beside the jar hold everything: score, energy bar and the tools
//            beside it on the left; next and wheel on the right (16:9, wider, 16:10, 4:3).
//   ToolRow  the columns hold the bar and the wheel; the tools stand in a row in the band above
//            the dropper (squarish screens, where the columns are too narrow for the tools).
//   Band     upright: the band between the top row (score, pause, next) and the dropper holds a
//            level energy bar over the wheel and the stacked tools, the jar's surroundings read
//            as one column.
// It refits whenever the screen, the camera or the interface object moved.
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/RectTransform.h"
#include "game/playfield/ChargeController.h"

namespace content {

class FieldLayout : public engine::Component {
public:
    enum class Arrangement { Columns, ToolRow, Band };

    // The object the camera scaler places; the parts below are its children.
    engine::Ref<engine::GameObject> Interface;
    engine::Ref<engine::GameObject> ScoreBox, NextBox, Wheel;
    // The energy bar's group: the bar itself (turned upright or lying), its special orb and label.
    engine::Ref<engine::GameObject> Meter, Bar, SpecialOrb, ReadyLabel;
    // Canvas buttons, top to bottom (or left to right in a row).
    std::vector<engine::Ref<engine::RectTransform>> Tools;
    // The pause button; its place is its own (by the screen's orientation), the rest keeps clear.
    engine::Ref<engine::RectTransform> Pause;

    Arrangement Current() const { return current_; }
    void Refit();

    void Start() override { Refit(); }
    void Update() override;

private:
    Arrangement current_ = Arrangement::Columns;
    std::array<float, 6> fittedFor_{};
};

// The full energy bar's signal: a glow around the track that breathes, and a short "ready"
// label over the bar, while the ability can be used.
class ReadySignal : public engine::Component {
public:
    engine::Ref<game::ChargeController> Charge;
    engine::Ref<engine::SpriteRenderer> Glow;
    engine::Ref<engine::TextRenderer> Label;

    bool Shown() const { return shown_; }
    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;

private:
    bool shown_ = false;
    float phase_ = 0;
};

// The glow drawn around a bar of that length and thickness (world units), reaching
// ReadyGlowSpread beyond it on every side.
inline constexpr float ReadyGlowSpread = 0.32f;
std::shared_ptr<engine::Sprite> ReadyGlow(float length, float thickness);

}  // namespace content
