/*
 * Copies each orb's body state into its shared record every physics step and turns new contacts
 * into a bounce or a merge request. The recorded velocity is also what the bounce computes from,
 * so the copy has to run while the orb moves. Merging and removal go through the orb controller,
 * which may be absent.
 */
#include "game/playfield/FruitCollision.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/Links.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/VectorExtensions.h"

namespace game {

void FruitCollision::Start() {
    rigidbody_ = gameObject().GetComponent<engine::Rigidbody2D>();
    collider_ = gameObject().GetComponent<engine::CircleCollider2D>();
}

engine::CircleCollider2D* FruitCollision::LookUpCollider() const {
    return gameObject().GetComponent<engine::CircleCollider2D>();
}

void FruitCollision::FixedUpdate() {
    engine::Rigidbody2D* body = rigidbody_.Get();
    if (!body) return;
    Details->Velocity = VectorExtensions::ToNumerics(body->velocity());
    Details->Location = VectorExtensions::ToNumerics(body->position());
}

void FruitCollision::OnCollisionEnter2D(const engine::Collision2D& collision) {
    Touched = true;
    if (collision.tag == "Wall" || collision.tag == "Ground") {
        Bounce(collision);
    } else if (collision.tag == "Fruit") {
        FruitCollision* other = collision.gameObject ? collision.gameObject->GetComponent<FruitCollision>() : nullptr;
        Merge(other, this);
    }
}

// Each surface damps only the axis it blocks and leaves the other as it was. At a recorded
// velocity of (7, -2) a wall gives volume 0.25 and velocity (-2.1, -2). At (0, -10) the ground
// gives volume 0.15 and velocity (0, 1.5).
void FruitCollision::Bounce(const engine::Collision2D& collision) {
    // The velocity recorded before this step's contact was resolved.
    engine::Vec2 v = Details->Velocity;
    float volume = 0;
    engine::Vec2 bounced = v;
    if (collision.tag == "Wall") {
        volume = std::abs(v.x) * 0.028571429f + 0.05f;
        bounced = {v.x * -0.3f, v.y};
    } else if (collision.tag == "Ground") {
        volume = std::abs(v.y) * 0.01f + 0.05f;
        bounced = {v.x, v.y * -0.15f};
    } else {
        return;
    }
    PlayfieldLinks::Call(PlayfieldLinks::PlayBounceSound, volume);
    engine::Rigidbody2D* body = rigidbody_ ? rigidbody_.Get() : gameObject().GetComponent<engine::Rigidbody2D>();
    if (body) body->SetVelocity(VectorExtensions::ToEngine(bounced));
}

void FruitCollision::Merge(FruitCollision* fruitA, FruitCollision* fruitB) {
    // Levels are not compared here, and fruitA is null when the touched object has no
    // FruitCollision.
    if (!rigidbody_) return;
    if (FruitsController* fruits = Fruits.Get()) fruits->Merge(fruitA, fruitB);
}

OrbRef FruitCollision::DestroyFruit() {
    if (FruitsController* fruits = Fruits.Get()) {
        fruits->RemoveFruit(this);
    } else {
        // Without a controller there is no play area to leave; the orb still goes.
        Details->State = OrbState::Removed;
        engine::Destroy(&gameObject());
    }
    // The record is shared, so the caller can read it after the object has gone.
    return Details;
}

}  // namespace game
