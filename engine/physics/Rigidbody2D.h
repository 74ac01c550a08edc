#pragma once
// A body simulated by the physics world. Its Box2D body exists while the component is enabled
// on an active object (created when it wakes or is enabled, removed when it is disabled or
// destroyed); the colliders on the same object are its shapes. Values set while there is no body
// are kept and applied when it is made.
//
// The mass is the body's own value, whatever its colliders' sizes: the shapes only spread it
// (centre of mass, rotational inertia).
#include <box2d/box2d.h>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(RigidbodyType2D type);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool value);
    float linearDrag() const { return linearDrag_; }
    void SetLinearDrag(float value);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float value);

    // The body's world position: where the last step left it, or where its transform was moved
    // since (reading it brings a moved transform's body along).
    Vec2 position() const;
    // Moves body and transform at once.
    void SetPosition(Vec2 position);
    float rotation() const;  // degrees
    void SetRotation(float degrees);

    Vec2 velocity() const { return link_.body ? FromB2(link_.body->GetLinearVelocity()) : velocity_; }
    void SetVelocity(Vec2 velocity);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);

    float mass() const { return mass_; }
    void SetMass(float mass);
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);

    // A body that is not simulated touches nothing and does not move, at once.
    bool simulated() const { return simulated_; }
    void SetSimulated(bool value);

    // A resting body sleeps until something changes it; every change made through this
    // component (velocity, gravity, mass, a move, new shapes) wakes it. Setting the velocity it
    // already has changes nothing, and does not.
    bool IsAwake() const;
    void Wake();

    // The Box2D body, or null while there is none.
    b2Body* body() const { return link_.body; }
    // Re-applies the mass after the shapes changed (colliders call this).
    void ApplyMass();

    void OnEnable() override;
    void OnDisable() override;

    // The world is going away before this component: forget the body without touching it.
    void ForgetWorld();

private:
    void CreateBody();
    void DestroyBody();

    detail::BodyLink link_;
    PhysicsWorld* world_ = nullptr;
    Vec2 velocity_;
    float angularVelocity_ = 0;
    RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
    bool freezeRotation_ = false;
    float linearDrag_ = 0;
    float angularDrag_ = 0.05f;
    float mass_ = 1;
    float gravityScale_ = 1;
    bool simulated_ = true;
};

// Read for every orb several times a step: in line, so that the common case costs a compare.
inline Vec2 Rigidbody2D::position() const {
    if (!link_.body) return transform().position();
    // Reading catches the body up with a moved transform; that changes no value a reader sees.
    world_->SyncFromTransform(const_cast<detail::BodyLink&>(link_));
    return FromB2(link_.body->GetPosition());
}

}  // namespace engine
