#pragma once
// A shape that limits masked sprite renderers: those with VisibleInsideMask show only where some
// mask covers them, those with VisibleOutsideMask only where none does. The shape is the mask
// sprite's opaque part (alpha above alphaCutoff) or, without a sprite, a rectangle; both follow
// the object's placement. A mask draws nothing itself.
//
// Without a custom range a mask acts on every masked renderer; with one, only on renderers whose
// sortingOrder lies in (backSortingOrder, frontSortingOrder].
#include <memory>
#include <vector>

#include "engine/core/Affine2.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteMask : public Component {
public:
    SpriteMask();
    ~SpriteMask() override;

    std::shared_ptr<Sprite> sprite;
    float alphaCutoff = 0.2f;
    // The rectangle used without a sprite, in the object's space.
    Vec2 rectSize{1, 1};
    Vec2 rectCenter{0, 0};

    bool isCustomRangeActive = false;
    int frontSortingOrder = 0;
    int backSortingOrder = 0;

    bool IsActive() const;  // enabled, active, live and not being destroyed
    bool AffectsOrder(int sortingOrder) const;
    // Whether a world point lies inside the shape.
    bool Contains(Vec2 world) const;
    // The same for a point already in the mask object's space (see WorldToLocal).
    bool ContainsLocal(Vec2 local) const;
    Affine2 WorldToLocal() const;

    // Every mask that exists, in creation order.
    static const std::vector<SpriteMask*>& All();
};

}  // namespace engine
