#pragma once
// The component on every orb: keeps the orb's record in step with its body and applies the
// contact rules when its body first touches another one (damped bounce against the container,
// merge against an orb).
#include "engine/core/Component.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/records/Records.h"

namespace game {

class FruitsController;

class FruitCollision : public engine::Component {
public:
    // The scene's orb controller; set by the template.
    engine::Ref<FruitsController> Fruits;
    // The orb's record, shared with the play area and with events.
    OrbRef Details = std::make_shared<Orb>();
    // The orb's body has begun to touch something (the jar, another orb) since it was made.
    bool Touched = false;

    // The body cached at set-up; null before it ran, and such an orb does not merge.
    engine::Rigidbody2D* Rigidbody() const { return rigidbody_.Get(); }
    // The orb's circle collider (looked up until set-up has cached it).
    engine::CircleCollider2D* Collider() const {
        if (engine::CircleCollider2D* c = collider_.Get()) return c;
        return LookUpCollider();
    }

    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

    // Replaces the physics engine's rebound off the container with the game's damped one.
    void Bounce(const engine::Collision2D& collision);
    void Merge(FruitCollision* fruitA, FruitCollision* fruitB);
    // Takes the orb out of play (its object goes at the end of the frame); returns its record.
    OrbRef DestroyFruit();

private:
    engine::CircleCollider2D* LookUpCollider() const;

    engine::Ref<engine::Rigidbody2D> rigidbody_;
    engine::Ref<engine::CircleCollider2D> collider_;
};

}  // namespace game
