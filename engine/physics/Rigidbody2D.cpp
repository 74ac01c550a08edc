#include "engine/physics/Rigidbody2D.h"

#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"

namespace engine {
namespace {
constexpr float DegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

b2BodyType BodyTypeOf(RigidbodyType2D type) {
    switch (type) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
    }
    // Reached just by a value outside the enumeration.
    return b2_dynamicBody;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    // OnDisable normally removed the body already. The object's other components may be gone by
    // now, so only the body itself is taken away (its shapes go with it).
    if (link_.body && world_) {
        world_->RemoveRigidbody(this);
        world_->DestroyBody(link_);
    }
}

void Rigidbody2D::OnEnable() { CreateBody(); }

void Rigidbody2D::OnDisable() { DestroyBody(); }

// Does nothing if a body exists. Without a world the component stays bodiless, and its setters go
// on storing values for a later attempt.
void Rigidbody2D::CreateBody() {
    if (link_.body) return;
    world_ = PhysicsWorld::current();
    if (!world_) {
        Log::Error("Rigidbody2D on '{0}' has no physics world to live in", gameObject().name);
        return;
    }
    b2BodyDef def;
    def.type = BodyTypeOf(bodyType_);
    const Transform& t = transform();
    def.position = engine::ToB2(Vec2(t.position()));
    def.angle = t.rotation() / DegreesPerRadian;
    def.linearVelocity = engine::ToB2(velocity_);
    def.angularVelocity = angularVelocity_ / DegreesPerRadian;
    def.gravityScale = gravityScale_;
    def.fixedRotation = freezeRotation_;
    def.linearDamping = linearDrag_;
    def.angularDamping = angularDrag_;
    def.enabled = simulated_;
    world_->CreateBody(def, link_, gameObject());
    world_->AddRigidbody(this);
    // Colliders that were enabled before this body existed sit on a static body of their own,
    // or on none; they move onto this one.
    for (auto* c : gameObject().GetComponents<Collider2D>()) {
        if (c->IsAttached()) c->Detach();
        // A collider that is not enabled stays off the body.
        if (c->EngineState().enabledCalled) c->Attach();
    }
    // Comes after the colliders, since each shape added with a density makes Box2D recompute the
    // mass.
    ApplyMass();
}

// The velocities must be read and the colliders detached while the body still exists, because
// Box2D frees the shapes together with it.
void Rigidbody2D::DestroyBody() {
    if (!link_.body || !world_) {
        link_.body = nullptr;
        return;
    }
    velocity_ = FromB2(link_.body->GetLinearVelocity());
    angularVelocity_ = link_.body->GetAngularVelocity() * DegreesPerRadian;
    for (auto* c : gameObject().GetComponents<Collider2D>())
        if (c->attachedBody() == link_.body) c->Detach();
    world_->RemoveRigidbody(this);
    world_->DestroyBody(link_);
    world_ = nullptr;
}

void Rigidbody2D::ForgetWorld() {
    link_.body = nullptr;
    world_ = nullptr;
}

// Sums the shapes' masses, centres and inertias, then scales the result to mass_. Shapes of mass 1
// at x = 0 and mass 3 at x = 4 put the centre at 12 / 4 = 3; with mass_ 2 the summed inertia is
// multiplied by 2 / 4. Box2D gives and takes inertia about the body's origin, so the values add up
// without shifting. Bodies that are not dynamic have no mass to set.
void Rigidbody2D::ApplyMass() {
    b2Body* body = link_.body;
    if (!body || body->GetType() != b2_dynamicBody) return;
    // Spread the body's own mass as the shapes would spread theirs.
    float shapeMass = 0;
    b2Vec2 weighted{0, 0};
    float inertia = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        b2MassData md;
        f->GetMassData(&md);
        shapeMass += md.mass;
        weighted += md.mass * md.center;
        inertia += md.I;
    }
    b2MassData data;
    data.mass = mass_;
    if (shapeMass > 0) {
        data.center = (1.0f / shapeMass) * weighted;
        data.I = inertia * (mass_ / shapeMass);
    } else {
        // No shape has any mass to spread: the centre is the body's origin, and with zero inertia
        // Box2D does not let torques turn the body.
        data.center.SetZero();
        data.I = 0;
    }
    body->SetMassData(&data);
}

// Sets the transform, keeping its z, and syncs at once, so the body is already there when the next
// physics query or step comes.
void Rigidbody2D::SetPosition(Vec2 p) {
    Vec3 old = transform().position();
    transform().SetPosition({p.x, p.y, old.z});
    if (link_.body) world_->SyncFromTransform(link_);
}

float Rigidbody2D::rotation() const {
    if (!link_.body) return transform().rotation();
    world_->SyncFromTransform(const_cast<detail::BodyLink&>(link_));
    return link_.body->GetAngle() * DegreesPerRadian;
}

void Rigidbody2D::SetRotation(float degrees) {
    transform().SetRotation(degrees);
    if (link_.body) world_->SyncFromTransform(link_);
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    velocity_ = v;
    if (!link_.body) return;
    // The velocity the body already has is no change, and leaves a resting body asleep: the
    // dropper sets its velocity in every step, and waking it each time kept it, and any pile
    // that touches it, from ever falling asleep. (A sleeping body's velocity is zero, so any
    // other value still wakes it.)
    const b2Vec2 target = engine::ToB2(v);
    if (link_.body->GetLinearVelocity() == target) return;
    link_.body->SetLinearVelocity(target);
    Wake();
}

float Rigidbody2D::angularVelocity() const {
    return link_.body ? link_.body->GetAngularVelocity() * DegreesPerRadian : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (link_.body) link_.body->SetAngularVelocity(degreesPerSecond / DegreesPerRadian);
}

void Rigidbody2D::SetMass(float mass) {
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(mass > 0)) {
        Log::Warning("Rigidbody2D on '{0}': a mass must be positive, {1} is ignored", gameObject().name, mass);
        return;
    }
    mass_ = mass;
    ApplyMass();
    Wake();
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale_ = scale;
    if (!link_.body) return;
    link_.body->SetGravityScale(scale);
    Wake();
}

void Rigidbody2D::SetSimulated(bool value) {
    simulated_ = value;
    // Switching a Box2D body off or on removes or rebuilds its contacts and its place in the
    // collision search, so an unchanged value is not passed on.
    if (link_.body && link_.body->IsEnabled() != value) link_.body->SetEnabled(value);
    if (value) Wake();
}

// Changing the type makes Box2D take the mass from the shapes again; ApplyMass puts mass_ back if
// the body is now dynamic.
void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    bodyType_ = type;
    if (!link_.body) return;
    link_.body->SetType(BodyTypeOf(type));
    ApplyMass();
}

// Box2D resets the mass data here too, which would lose mass_ without the ApplyMass that follows.
void Rigidbody2D::SetFreezeRotation(bool value) {
    freezeRotation_ = value;
    if (link_.body) link_.body->SetFixedRotation(value);
    ApplyMass();
}

void Rigidbody2D::SetLinearDrag(float value) {
    linearDrag_ = value;
    if (link_.body) link_.body->SetLinearDamping(value);
}

void Rigidbody2D::SetAngularDrag(float value) {
    angularDrag_ = value;
    if (link_.body) link_.body->SetAngularDamping(value);
}

void Rigidbody2D::Wake() {
    if (link_.body && link_.body->GetType() != b2_staticBody) link_.body->SetAwake(true);
}

bool Rigidbody2D::IsAwake() const { return link_.body && link_.body->IsAwake(); }

}  // namespace engine
