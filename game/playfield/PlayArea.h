#pragma once
// The region of the container in which orbs must stay. It keeps the orbs in play, times how
// long each has been outside the region, and ends the game once one has been outside for a
// second in all. It also offers the operations on all orbs in play.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/Collider2D.h"
#include "game/records/Events.h"
#include "game/records/Records.h"

namespace game {

class FruitCollision;

struct ActiveFruit {
    engine::Ref<FruitCollision> Fruit;
    float InvalidTime = 0;  // seconds outside the region, summed over physics steps

    // The point that must stay inside: on the orb's vertical axis, 0.6 of its radius above its
    // centre.
    engine::Vec2 GetLowestRequired() const;
};

class PlayArea : public engine::Component {
public:
    std::vector<ActiveFruit> ActiveFruits;
    const float LooseTime = 1.0f;
    engine::Event<const LooseEvent&> OnLooseEvent;
    bool IsLost = false;

    // The region: the collider on this object.
    engine::Collider2D* Area() const;

    void AddFruit(FruitCollision* fruit);
    void RemoveFruit(FruitCollision* fruit);
    std::vector<OrbRef> GetAll() const;
    void Shuffle();
    void Loose();

    void FixedUpdate() override;

private:
    mutable engine::Ref<engine::Collider2D> area_;  // found once: the region is read every step
};

}  // namespace game
