#pragma once
// The "Main" scene's play field: the jar with its walls and floor, the play area's region up to
// the loss line, the orb controller with its catalogue of levels 1 to 11 and their templates,
// the dropper with both characters and their abilities, the preview, the energy bar, the
// combination wheel, the score and the camera that frames them.
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace content {

// Where things stand, in world units. The dropper's travel of -3 ... 3 keeps a level-4 orb
// inside the jar's inner walls at ±3.6.
struct PlayFieldLayout {
    static constexpr float InnerHalfWidth = 3.6f;
    // The design view is 10 units tall (-5 ... 5): the jar's foot and the dropper's character
    // both keep a little room from its edges.
    static constexpr float FloorY = -4.45f;
    static constexpr float RimY = 3.15f;
    static constexpr float WallThickness = 0.3f;
    static constexpr float LossLineY = 2.45f;
    static constexpr float DropperY = 4.0f;
    static constexpr float HandOffset = -0.9f;  // below the dropper: where the held orb sits
    static constexpr float BarLength = 4.8f;    // also the bar's Empty offset
    static constexpr float BarThickness = 0.42f;
    static constexpr float WheelDiameter = 3.2f;
    static constexpr float SpecialOrbDiameter = 0.95f;
    static constexpr float SideColumnX = 6.25f;
    static constexpr engine::Vec2 ScorePanelSize{3.3f, 2.3f};
    static constexpr engine::Vec2 NextPanelSize{2.6f, 2.7f};
    // The interface objects (score, best, next, energy bar, wheel) hang under one object that
    // the camera scaler places at InterfaceAnchor on a 16:9 screen and higher on narrower ones;
    // their places here are where they stand on 16:9, and the field's layout (FieldLayout)
    // moves them for every other shape.
    static constexpr engine::Vec2 InterfaceAnchor{0.02f, 1.4f};
    // Energy needed for each character's ability.
    static constexpr int ZandriEnergy = 40;
    static constexpr int EvilZandriEnergy = 55;
};

// Adds the play field to the scene being built. The persistent controllers (settings first)
// must already be in it; the physics world must be one of the running systems.
void BuildPlayField(engine::Scene& scene);

}  // namespace content
