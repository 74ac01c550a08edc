#include "game/playfield/ScalePolygonCollider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace game {

std::vector<engine::Vec2> ScalePolygonCollider::ScalePath(float scale) const {
    std::vector<engine::Vec2> out;
    out.reserve(Path.size());
    for (size_t i = 0, n = Path.size(); i < n; ++i) {
        engine::Vec2 d = Path[(i + 1) % n] - Path[i];
        // The outward normal of the edge that leaves the point; a zero-length edge has none.
        engine::Vec2 normal = engine::Vec2(d.y, -d.x).Normalized();
        out.push_back(Path[i] + normal * scale);
    }
    return out;
}

void ScalePolygonCollider::Awake() {
    auto* collider = gameObject().GetComponent<engine::PolygonCollider2D>();
    if (!collider) return;
    Path = collider->GetPath(0);
    collider->SetPath(0, ScalePath(Scale));
}

}  // namespace game
