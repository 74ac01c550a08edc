#pragma once
// The shapes of physics bodies. A collider belongs to the Rigidbody2D on its own object; an
// object without one gets a static body of its own that follows its transform. A collider takes
// part only while it is enabled on an active object: switched off, it has no shapes in the world
// and touches nothing. Shapes are built in the object's space from its scale at that moment and
// rebuilt when the collider's geometry changes.
//
// A trigger collider is a sensor: it overlaps without pushing and reports no collisions.
#include <optional>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/Component.h"
#include "engine/physics/Outline.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Rigidbody2D;

class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool value);
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 offset);
    // Surface values, combined per contact as Box2D does (friction: geometric mean;
    // bounciness: the larger).
    float friction() const { return friction_; }
    void SetFriction(float value);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float value);

    // The Rigidbody2D on this object, if there is one.
    Rigidbody2D* attachedRigidbody() const;

    // Whether a world point lies inside the collider's shape (a loop outline counts as the area
    // it encloses). False while the collider is switched off.
    bool OverlapPoint(Vec2 worldPoint) const;

    // OverlapPoint made ready for many points in a row (a region and every orb in it, each
    // step): whether the collider is on, where it stands and its shape are read once. It answers
    // as OverlapPoint would for as long as the collider, its object and their transforms stay as
    // they were when it was made.
    class PointTest {
    public:
        PointTest() = default;  // contains nothing
        bool Contains(Vec2 worldPoint) const {
            if (!collider_) return false;
            Vec2 local = worldToLocal_.Apply(worldPoint) - offset_;
            return box_ ? box_->Contains(local) : collider_->ContainsLocal(local);
        }

    private:
        friend class Collider2D;
        const Collider2D* collider_ = nullptr;  // null while the collider is switched off
        Affine2 worldToLocal_;
        Vec2 offset_;
        const outline::AlignedBox* box_ = nullptr;  // the whole shape, when it is one such box
    };
    PointTest PreparePointTest() const;

    // The shapes this collider has in the world now (empty while switched off).
    const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }

    void OnEnable() override;
    void OnDisable() override;

    // Bookkeeping with the body and the world.
    void Attach();
    void Detach();
    bool IsAttached() const { return body_ != nullptr; }
    b2Body* attachedBody() const { return body_; }
    void ForgetWorld();

protected:
    Collider2D() = default;
    // Adds the collider's shapes to `body` with `def` as the template (density, surface, user
    // data), scaled by `scale`; returns the fixtures made.
    virtual void AddShapes(b2Body& body, b2FixtureDef& def, Vec2 scale, std::vector<b2Fixture*>& out) = 0;
    // Point test in the object's own (unscaled) space, without the offset applied.
    virtual bool ContainsLocal(Vec2 local) const = 0;
    // The box along the axes that is the whole shape, if it is one: its point test is
    // ContainsLocal's answer.
    virtual const outline::AlignedBox* OnlyBox() const { return nullptr; }
    // Rebuilds the shapes after a change of geometry.
    void Rebuild();

private:
    bool isTrigger_ = false;
    Vec2 offset_;
    float friction_ = 0.4f;
    float bounciness_ = 0;

    // The world-to-object map for point tests, kept while the transform chain stays as it was.
    mutable detail::ChainSnapshot pointChain_;
    mutable Affine2 worldToLocal_;

    PhysicsWorld* world_ = nullptr;
    b2Body* body_ = nullptr;    // the body the shapes are on
    detail::BodyLink ownBody_;  // used when there is no Rigidbody2D
    std::vector<b2Fixture*> fixtures_;
};

class CircleCollider2D : public Collider2D {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    void AddShapes(b2Body& body, b2FixtureDef& def, Vec2 scale, std::vector<b2Fixture*>& out) override;
    bool ContainsLocal(Vec2 local) const override;

private:
    float radius_ = 0.5f;
};

// Outlines in the object's space. Solid paths are filled areas (a concave outline is cut into
// convex pieces); loop paths are hollow closed outlines that collide along their edges from
// both sides, for containers.
class PolygonCollider2D : public Collider2D {
public:
    enum class PathMode { Solid, Loop };

    PathMode pathMode() const { return pathMode_; }
    void SetPathMode(PathMode mode);

    int pathCount() const { return static_cast<int>(paths_.size()); }
    const std::vector<Vec2>& GetPath(int index) const;
    // Setting a path past the end adds empty paths up to it.
    void SetPath(int index, std::vector<Vec2> points);
    void SetPaths(std::vector<std::vector<Vec2>> paths);
    // A box of the given size around the offset.
    void SetBox(Vec2 size);

protected:
    void AddShapes(b2Body& body, b2FixtureDef& def, Vec2 scale, std::vector<b2Fixture*>& out) override;
    bool ContainsLocal(Vec2 local) const override;
    const outline::AlignedBox* OnlyBox() const override;

private:
    // Point tests for the paths that are boxes along the axes (the usual regions) compare
    // instead of dividing along every edge; worked out when the paths are set.
    void FindBoxes();

    PathMode pathMode_ = PathMode::Solid;
    std::vector<std::vector<Vec2>> paths_;
    std::vector<std::optional<outline::AlignedBox>> boxes_;  // one per path
};

}  // namespace engine
