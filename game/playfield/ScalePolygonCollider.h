#pragma once
// Offsets the first outline of its object's polygon collider along its edges' normals when it is
// created (a negative Scale pulls a counter-clockwise outline inwards). Which objects carry it is
// the scenes' choice; this build's jar keeps its walls as drawn, so none does.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class ScalePolygonCollider : public engine::Component {
public:
    float Scale = -0.1f;
    std::vector<engine::Vec2> Path;  // the outline before the offset

    std::vector<engine::Vec2> ScalePath(float scale) const;

    void Awake() override;
};

}  // namespace game
