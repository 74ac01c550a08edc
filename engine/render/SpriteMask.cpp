/*
 * Decides whether a point lies in a mask's shape and whether the mask acts on a given
 * sortingOrder; world points are first taken into the mask object's space.
 */
#include "engine/render/SpriteMask.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Registry.h"

namespace engine {
SpriteMask::SpriteMask() { InstanceList<SpriteMask>::Add(this); }
SpriteMask::~SpriteMask() { InstanceList<SpriteMask>::Remove(this); }
const std::vector<SpriteMask*>& SpriteMask::All() { return InstanceList<SpriteMask>::Items(); }

bool SpriteMask::IsActive() const { return IsInPlay(*this); }

bool SpriteMask::AffectsOrder(int sortingOrder) const {
    if (!isCustomRangeActive) return true;
    // With back 2 and front 5, orders 3, 4 and 5 pass and 2 does not.
    return sortingOrder > backSortingOrder && sortingOrder <= frontSortingOrder;
}

Affine2 SpriteMask::WorldToLocal() const { return transform().localToWorldMatrix().Inverse(); }

bool SpriteMask::ContainsLocal(Vec2 local) const {
    // Outside the picture alpha is 0, so a cutoff of 0 or more rejects those points.
    if (sprite) return sprite->AlphaAtLocal(local) > alphaCutoff;
    Vec2 d = local - rectCenter;
    return std::abs(d.x) <= rectSize.x * 0.5f && std::abs(d.y) <= rectSize.y * 0.5f;
}

bool SpriteMask::Contains(Vec2 world) const { return ContainsLocal(WorldToLocal().Apply(world)); }

}  // namespace engine
