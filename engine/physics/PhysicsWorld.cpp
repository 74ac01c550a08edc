/*
 * Runs the Box2D world and keeps game objects and bodies in step. Each PhysicsStep carries
 * transforms changed by the game into the bodies, simulates, writes moved bodies back into the
 * transforms and then tells the objects about new contacts. BodyLink records join a body to its
 * object and remember the last placement seen on both sides, so each direction copies only what
 * changed. Contacts are queued by the listener during the simulation, while Box2D's world is
 * locked, and handed out once it is done. Worlds register themselves in a list whose newest entry
 * is the current one.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Immortal.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {

std::vector<PhysicsWorld*>& Worlds() {
    static Immortal<std::vector<PhysicsWorld*>> worlds;  // see Immortal.h
    return worlds.get();
}

constexpr float DegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

// The pointer was stored from a Collider2D*, so it must come back as that same type; a fixture
// without user data gives null, which SolidColliders turns down.
Collider2D* ColliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer); }

// The two colliders of a contact between solid shapes; false for a sensor contact.
bool SolidColliders(b2Contact* contact, Collider2D*& a, Collider2D*& b) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    if (fa->IsSensor() || fb->IsSensor()) return false;
    a = ColliderOf(fa);
    b = ColliderOf(fb);
    return a && b;
}

template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
    // Takes out the first match only and keeps the order of the rest, which matters for Worlds,
    // where the last entry is the current world. A value that is not there changes nothing.
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}

}  // namespace

namespace detail {

// Compares the transforms from t up to the root with those recorded by Take. A different parent, a
// shorter or longer chain, or a stamp later than takenAt_ fails: with a snapshot taken at 10, an
// ancestor changed at 12 no longer matches.
bool ChainSnapshot::Walk(const Transform& t) const {
    int i = 0;
    for (const Transform* p = &t; p; p = p->parent(), ++i) {
        if (i >= length_) return false;
        if (chain_[static_cast<size_t>(i)] != p || p->changeStamp() > takenAt_) return false;
    }
    if (i != length_) return false;
    // A match also holds for the present clock value, so that moment is noted without renewing the
    // snapshot.
    matchedAt_ = Transform::ChangeClock();
    return true;
}

void ChainSnapshot::Take(const Transform& t) {
    int i = 0;
    for (const Transform* p = &t; p; p = p->parent(), ++i) {
        if (i >= Depth) {
            // A chain deeper than Depth is not recorded; with -1 as the length, Walk fails at its
            // first step and the owner works its values out anew.
            length_ = -1;
            return;
        }
        chain_[static_cast<size_t>(i)] = p;
    }
    length_ = i;
    takenAt_ = Transform::ChangeClock();
    matchedAt_ = takenAt_;
}

}  // namespace detail

PhysicsWorld::PhysicsWorld(Vec2 gravity) : world_(std::make_unique<b2World>(ToB2(gravity))) {
    world_->SetContactListener(&listener_);
    Worlds().push_back(this);
}

PhysicsWorld::~PhysicsWorld() {
    if (totals_.steps > 0)
        Log::Info("Physics: {0} steps in {1:.6f} s, {2:.6f} s of them inside Box2D's step", totals_.steps,
                  totals_.wallSeconds, totals_.box2dSeconds);
    // Components that outlive the world (a test tearing down in another order) must not reach
    // into it afterwards.
    world_->SetContactListener(nullptr);
    // Loops over copies, so the lists may change while the components let go.
    for (auto* c : std::vector<Collider2D*>(colliders_)) c->ForgetWorld();
    for (auto* r : std::vector<Rigidbody2D*>(rigidbodies_)) r->ForgetWorld();
    // The links belong to others and outlive the bodies, which go with world_; a null body makes a
    // later DestroyBody harmless to Box2D.
    for (auto* link : links_) link->body = nullptr;
    EraseValue(Worlds(), this);
}

bool PhysicsWorld::Renew() {
    // Every link points at a body inside the old b2World, so the world can be replaced only when
    // none is left.
    if (!links_.empty()) return false;
    // Copied first, because the old world is gone once world_ is assigned.
    const b2Vec2 g = world_->GetGravity();
    world_->SetContactListener(nullptr);
    world_ = std::make_unique<b2World>(g);
    world_->SetContactListener(&listener_);
    touching_.clear();
    reports_.clear();
    return true;
}

// With nested worlds the one made last answers; when it is destroyed, the one before it does
// again.
PhysicsWorld* PhysicsWorld::current() { return Worlds().empty() ? nullptr : Worlds().back(); }

Vec2 PhysicsWorld::gravity() const { return FromB2(world_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 gravity) { world_->SetGravity(ToB2(gravity)); }

// Keeps the address of link, so the link must stay where it is until DestroyBody has taken it off
// the list.
b2Body* PhysicsWorld::CreateBody(const b2BodyDef& def, detail::BodyLink& link, GameObject& object) {
    link.body = world_->CreateBody(&def);
    link.object = &object;
    link.syncedPosition = object.transform().position();
    link.syncedRotation = object.transform().rotation();
    link.chain.Take(object.transform());
    // Reads the starting placement back from the body, so WriteTransforms sees no movement until
    // the simulation causes some.
    link.bodyPosition = link.body->GetPosition();
    link.bodyAngle = link.body->GetAngle();
    links_.push_back(&link);
    return link.body;
}

void PhysicsWorld::DestroyBody(detail::BodyLink& link) {
    EraseValue(links_, &link);
    // Box2D ends the body's contacts here and so calls EndContact, which reads the colliders'
    // fixture lists; they must still be there, and Collider2D::Detach clears its own only
    // afterwards.
    if (link.body) world_->DestroyBody(link.body);
    link.body = nullptr;
}

void PhysicsWorld::SyncMovedTransform(detail::BodyLink& link) {
    const Transform& t = link.object->transform();
    link.chain.Take(t);
    Vec2 p = t.position();
    float r = t.rotation();
    // The chain can change without moving the object in the world, by a new scale for instance;
    // the body then keeps its placement and may go on sleeping.
    if (p == link.syncedPosition && r == link.syncedRotation) return;
    link.body->SetTransform(ToB2(p), r / DegreesPerRadian);
    // SetTransform does not wake a body, and one moved while asleep would hang where it was put.
    if (link.body->GetType() != b2_staticBody) link.body->SetAwake(true);
    link.syncedPosition = p;
    link.syncedRotation = r;
    // Recorded as the body's known placement, so that WriteTransforms does not take this move for
    // one made by the simulation.
    link.bodyPosition = link.body->GetPosition();
    link.bodyAngle = link.body->GetAngle();
}

void PhysicsWorld::AddRigidbody(Rigidbody2D* body) { rigidbodies_.push_back(body); }
void PhysicsWorld::RemoveRigidbody(Rigidbody2D* body) { EraseValue(rigidbodies_, body); }
void PhysicsWorld::AddCollider(Collider2D* collider) { colliders_.push_back(collider); }
void PhysicsWorld::RemoveCollider(Collider2D* collider) { EraseValue(colliders_, collider); }

void PhysicsWorld::SyncAllFromTransforms() {
    for (auto* link : links_) {
        if (!link->body) continue;
        // Destruction is carried out at the end of the frame, but an object on its way out
        // stops colliding now.
        if (link->object->IsDestroyRequested()) {
            // WriteTransforms skips disabled bodies, so the object also stays where it is from now
            // on.
            if (link->body->IsEnabled()) link->body->SetEnabled(false);
            continue;
        }
        SyncFromTransform(*link);
    }
}

void PhysicsWorld::WriteTransforms() {
    // Most bodies share a parent (the orbs all sit under one object); its inverse placement is
    // worked out once, and again only after a body that carries it moved.
    const Transform* parent = nullptr;
    Affine2 toParent;
    float parentRotation = 0;
    bool cached = false;
    for (auto* link : links_) {
        b2Body* body = link->body;
        if (!body || body->GetType() == b2_staticBody || !body->IsEnabled()) continue;
        b2Vec2 p = body->GetPosition();
        float a = body->GetAngle();
        // Exact comparison: a body at rest keeps the same values and costs no transform write.
        if (p == link->bodyPosition && a == link->bodyAngle) continue;
        Transform& t = link->object->transform();
        if (!cached || t.parent() != parent) {
            parent = t.parent();
            // An object at the root has no parent, and the identity map leaves its world position
            // as the local one.
            toParent = parent ? parent->localToWorldMatrix().Inverse() : Affine2{};
            parentRotation = parent ? parent->rotation() : 0;
            cached = true;
        }
        // Under an unrotated, unscaled parent at (2,0), a body at (5,1) gets local position (3,1);
        // the object's z is left alone.
        Vec2 local = toParent.Apply(FromB2(p));
        t.SetLocalPosition({local.x, local.y, t.localPosition().z});
        // Degrees relative to the parent: a body at 90 under a parent at 30 is written as 60.
        t.SetLocalRotation(a * DegreesPerRadian - parentRotation);
        link->syncedPosition = FromB2(p);
        link->syncedRotation = a * DegreesPerRadian;
        link->bodyPosition = p;
        link->bodyAngle = a;
        // Taken after the two writes, so they do not count as a move by the game; otherwise the
        // next sync could push a slightly rounded placement back and wake the body.
        link->chain.Take(t);
        if (parent && parent->IsChildOf(t)) cached = false;
    }
}

void PhysicsWorld::PhysicsStep(float dt) {
    auto now = std::chrono::steady_clock::now();
    if (totals_.steps++ == 0) firstStep_ = now;
    // Runs from the start of the first step to the start of this one, time between steps included:
    // steps begun at 0, 0.02 and 0.04 s give 0.04.
    totals_.wallSeconds = std::chrono::duration<double>(now - firstStep_).count();
    SyncAllFromTransforms();
    world_->Step(dt, velocityIterations, positionIterations);
    // Box2D's profile is in milliseconds.
    totals_.box2dSeconds += world_->GetProfile().step / 1000.0;
    WriteTransforms();
    // Comes last, so handlers find the transforms as this step left them and may change bodies,
    // which Box2D forbids during Step.
    DeliverReports();
}

// Gives (a, b) and (b, a) the same key, since a contact may name its two fixtures in either order.
std::pair<const void*, const void*> PhysicsWorld::PairKey(const Collider2D* a, const Collider2D* b) {
    const void* x = a;
    const void* y = b;
    return x < y ? std::pair{x, y} : std::pair{y, x};
}

void PhysicsWorld::Listener::BeginContact(b2Contact* contact) {
    Collider2D *ca, *cb;
    if (!SolidColliders(contact, ca, cb)) return;
    // Two colliders of one shape each touch through this one contact only; the count is kept
    // for colliders made of several shapes.
    if (ca->fixtures().size() > 1 || cb->fixtures().size() > 1)
        if (owner_.touching_[PairKey(ca, cb)]++ > 0) return;
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();

    Report r;
    r.objectA = &ca->gameObject();
    r.objectB = &cb->gameObject();
    // Tags and velocities are taken now, before the solver answers this contact; by delivery the
    // velocities will have changed.
    r.tagA = ca->gameObject().tag;
    r.tagB = cb->gameObject().tag;
    r.velocityA = FromB2(fa->GetBody()->GetLinearVelocity());
    r.velocityB = FromB2(fb->GetBody()->GetLinearVelocity());
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    int points = contact->GetManifold()->pointCount;
    if (points > 0) {
        b2Vec2 sum{0, 0};
        for (int i = 0; i < points; ++i) sum += manifold.points[i];
        // The mean of the contact points: (1,0) and (3,0) give (2,0).
        r.point = FromB2(sum) * (1.0f / static_cast<float>(points));
    } else {
        r.point = FromB2(fa->GetBody()->GetPosition());
    }
    owner_.reports_.push_back(std::move(r));
}

void PhysicsWorld::Listener::EndContact(b2Contact* contact) {
    Collider2D *ca, *cb;
    if (!SolidColliders(contact, ca, cb)) return;
    // The same test as in BeginContact, since such pairs were never counted.
    if (ca->fixtures().size() <= 1 && cb->fixtures().size() <= 1) return;
    auto it = owner_.touching_.find(PairKey(ca, cb));
    if (it == owner_.touching_.end()) return;
    // The entry goes with the pair's last contact, so a later touch is reported afresh.
    if (--it->second <= 0) owner_.touching_.erase(it);
}

void PhysicsWorld::DeliverReports() {
    if (reports_.empty()) return;
    // Leaves reports_ empty for the next step, and both vectors keep their storage.
    delivering_.swap(reports_);
    for (Report& r : delivering_) {
        GameObject* a = r.objectA.Get();
        GameObject* b = r.objectB.Get();
        if (!a || !b) continue;
        // Each side hears the other's velocity relative to its own: with A at (1,0) and B at
        // (-2,0), A gets (-3,0) and B gets (3,0).
        Deliver(*a, Collision2D{b, r.tagB, r.velocityB - r.velocityA, r.point});
        Deliver(*b, Collision2D{a, r.tagA, r.velocityA - r.velocityB, r.point});
    }
    delivering_.clear();
}

void PhysicsWorld::Deliver(GameObject& to, const Collision2D& collision) {
    // Checked for each delivery, because an earlier handler may have switched the object off.
    if (!to.activeInHierarchy()) return;
    // A handler may add components to its object; the ones present at delivery hear it.
    size_t mark = scratch_.size();
    for (auto& c : to.Components()) scratch_.push_back(c.get());
    // scratch_ works as a stack: a delivery started inside a handler appends above this one's
    // entries and cuts back to its own mark. The loop goes by index because such growth can move
    // the storage.
    for (size_t i = mark; i < scratch_.size(); ++i) {
        Component* c = scratch_[i];
        if (c->EngineState().awoken) c->OnCollisionEnter2D(collision);
    }
    scratch_.resize(mark);
}

}  // namespace engine
