#pragma once
// The 2D physics world: one Box2D world stepped in the engine's physics step (after every
// FixedUpdate of that step), with the bodies kept in step with their objects' transforms.
//
// Each physics step:
//   1. bodies of objects that are being destroyed stop taking part; a transform that was moved
//      since the last step (by code, by a parent) moves its body there
//   2. the Box2D world advances by the fixed step
//   3. every body that moved writes its position and rotation to its object
//   4. the contacts that began during the step are reported to OnCollisionEnter2D of every
//      component of both objects, each with the other object's tag
// Contacts are only collected inside Box2D's callbacks; all game code runs in step 4, when the
// world is unlocked, so it may create, move and remove bodies freely.
//
// Colliders find the world through PhysicsWorld::current(), the most recently created world that
// still exists; the application owns it as one of its systems.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

namespace detail {
// A transform chain (the object first, then each parent) at one moment. While it is the same
// chain and none of its transforms was set since, the object's world placement is as it was,
// and nothing needs recomputing.
class ChainSnapshot {
public:
    // Read for every body several times a step: the common answer is given here, in line.
    bool Matches(const Transform& t) const {
        if (matchedAt_ == Transform::ChangeClock() && length_ > 0 && chain_[0] == &t) return true;
        return Walk(t);
    }
    void Take(const Transform& t);
    void Clear() {
        length_ = -1;
        matchedAt_ = ~uint64_t{0};
    }

private:
    bool Walk(const Transform& t) const;

    static constexpr int Depth = 6;  // deeper chains are recomputed every time
    std::array<const Transform*, Depth> chain_{};
    uint64_t takenAt_ = 0;  // Transform::ChangeClock() when taken
    // Transform::ChangeClock() when the chain was last found to match: while no transform has
    // been touched since, it still does, without a walk (a step reads each body several times).
    mutable uint64_t matchedAt_ = ~uint64_t{0};
    int length_ = -1;
};

// One Box2D body and the object whose transform it follows.
struct BodyLink {
    b2Body* body = nullptr;
    GameObject* object = nullptr;
    ChainSnapshot chain;
    // The object's world placement when body and transform last agreed.
    Vec2 syncedPosition;
    float syncedRotation = 0;  // degrees
    // The body's placement at that moment.
    b2Vec2 bodyPosition{0, 0};
    float bodyAngle = 0;  // radians
};
}  // namespace detail

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(Vec2 gravity = {0, -9.81f});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld* current();

    // Box2D's recommended counts; enough for a settled pile of a hundred round bodies.
    int velocityIterations = 8;
    int positionIterations = 3;

    Vec2 gravity() const;
    void SetGravity(Vec2 gravity);

    void PhysicsStep(float dt) override;

    b2World& world() { return *world_; }
    const b2World& world() const { return *world_; }
    size_t BodyCount() const { return links_.size(); }

    // Makes the Box2D world anew, as it was when this world was made, when no body is left in
    // it: a world that held bodies before keeps traces of them (the broad-phase tree's shape,
    // its free nodes), which order the contacts of the next bodies differently, so the same
    // scene would play a little differently than in a fresh run. False, and nothing changed,
    // while a body exists.
    bool Renew();

    // What this world's steps have cost: how many there were, the wall-clock time from the
    // start of the first to the start of the last, and how much of it Box2D's own step took (by
    // its profile). The world logs them when it ends, so a run can be set against the physics
    // it did (scripts/bench's bot game).
    struct StepTotals {
        uint64_t steps = 0;
        double wallSeconds = 0;
        double box2dSeconds = 0;
    };
    const StepTotals& stepTotals() const { return totals_; }

    // Component bookkeeping (Rigidbody2D and Collider2D call these).
    b2Body* CreateBody(const b2BodyDef& def, detail::BodyLink& link, GameObject& object);
    void DestroyBody(detail::BodyLink& link);
    // Moves the body to its object's transform if the transform moved since the last sync.
    void SyncFromTransform(detail::BodyLink& link) {
        if (!link.body || !link.object || link.chain.Matches(link.object->transform())) return;
        SyncMovedTransform(link);
    }
    void AddRigidbody(Rigidbody2D* body);
    void RemoveRigidbody(Rigidbody2D* body);
    void AddCollider(Collider2D* collider);
    void RemoveCollider(Collider2D* collider);

private:
    struct Report {
        Ref<GameObject> objectA, objectB;
        std::string tagA, tagB;
        Vec2 velocityA, velocityB;
        Vec2 point;
    };
    class Listener : public b2ContactListener {
    public:
        explicit Listener(PhysicsWorld& owner) : owner_(owner) {}
        void BeginContact(b2Contact* contact) override;
        void EndContact(b2Contact* contact) override;

    private:
        PhysicsWorld& owner_;
    };
    struct PairHash {
        size_t operator()(const std::pair<const void*, const void*>& p) const noexcept {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    static std::pair<const void*, const void*> PairKey(const Collider2D* a, const Collider2D* b);

    void SyncMovedTransform(detail::BodyLink& link);
    void SyncAllFromTransforms();
    void WriteTransforms();
    void DeliverReports();
    void Deliver(GameObject& to, const Collision2D& collision);

    std::unique_ptr<b2World> world_;
    Listener listener_{*this};
    std::vector<detail::BodyLink*> links_;
    std::vector<Rigidbody2D*> rigidbodies_;
    std::vector<Collider2D*> colliders_;
    // Touching fixture pairs per collider pair: a collider made of several shapes reports one
    // contact with another collider, when the first of its shapes begins to touch.
    std::unordered_map<std::pair<const void*, const void*>, int, PairHash> touching_;
    std::vector<Report> reports_, delivering_;
    StepTotals totals_;
    std::chrono::steady_clock::time_point firstStep_;
    std::vector<Component*> scratch_;
};

// World <-> Box2D conversions.
inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

}  // namespace engine
