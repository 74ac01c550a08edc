#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Outline.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {
constexpr float DegreesPerRadian = 180.0f / std::numbers::pi_v<float>;
}

Collider2D::~Collider2D() {
    // OnDisable normally removed everything; the object's other components may be gone now, so
    // only a body of this collider's own is taken away.
    if (!world_) return;
    world_->RemoveCollider(this);
    if (ownBody_.body) world_->DestroyBody(ownBody_);
}

void Collider2D::OnEnable() { Attach(); }
void Collider2D::OnDisable() { Detach(); }

Rigidbody2D* Collider2D::attachedRigidbody() const { return gameObject().GetComponent<Rigidbody2D>(); }

void Collider2D::Attach() {
    if (body_) return;
    PhysicsWorld* world = PhysicsWorld::current();
    if (!world) {
        Log::Error("Collider on '{0}' has no physics world to live in", gameObject().name);
        return;
    }
    Rigidbody2D* rb = attachedRigidbody();
    if (rb) {
        // A body that does not exist yet takes this collider on when it is made.
        if (!rb->body()) return;
        body_ = rb->body();
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        const Transform& t = transform();
        def.position = ToB2(Vec2(t.position()));
        def.angle = t.rotation() / DegreesPerRadian;
        body_ = world->CreateBody(def, ownBody_, gameObject());
    }
    world_ = world;
    b2FixtureDef def;
    def.density = 1;
    def.friction = friction_;
    def.restitution = bounciness_;
    def.isSensor = isTrigger_;
    // A trigger reports nothing (see the header), so its shapes pair with no other shape: Box2D
    // would otherwise keep a contact with every shape inside it and test that overlap in each
    // step, for a report that is dropped. Point tests are the collider's own geometry.
    if (isTrigger_) def.filter.maskBits = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    AddShapes(*body_, def, transform().lossyScale(), fixtures_);
    world_->AddCollider(this);
    if (rb) {
        rb->ApplyMass();
        rb->Wake();
    }
}

void Collider2D::Detach() {
    if (!body_) return;
    if (world_) {
        if (ownBody_.body) {
            world_->DestroyBody(ownBody_);  // takes the shapes with it
        } else {
            for (b2Fixture* f : fixtures_) body_->DestroyFixture(f);
        }
        world_->RemoveCollider(this);
    }
    fixtures_.clear();
    body_ = nullptr;
    world_ = nullptr;
    if (Rigidbody2D* rb = attachedRigidbody()) rb->ApplyMass();
}

void Collider2D::ForgetWorld() {
    fixtures_.clear();
    body_ = nullptr;
    ownBody_.body = nullptr;
    world_ = nullptr;
}

void Collider2D::Rebuild() {
    if (!body_) return;
    Detach();
    Attach();
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const { return PreparePointTest().Contains(worldPoint); }

Collider2D::PointTest Collider2D::PreparePointTest() const {
    PointTest test;
    if (!isActiveAndEnabled() || gameObject().IsDestroyRequested()) return test;
    if (!pointChain_.Matches(transform())) {
        worldToLocal_ = transform().localToWorldMatrix().Inverse();
        pointChain_.Take(transform());
    }
    test.collider_ = this;
    test.worldToLocal_ = worldToLocal_;
    test.offset_ = offset_;
    test.box_ = OnlyBox();
    return test;
}

void Collider2D::SetTrigger(bool value) {
    if (value == isTrigger_) return;
    isTrigger_ = value;
    Rebuild();
}

void Collider2D::SetOffset(Vec2 offset) {
    if (offset == offset_) return;
    offset_ = offset;
    Rebuild();
}

void Collider2D::SetFriction(float value) {
    friction_ = value;
    for (b2Fixture* f : fixtures_) f->SetFriction(value);
}

void Collider2D::SetBounciness(float value) {
    bounciness_ = value;
    for (b2Fixture* f : fixtures_) f->SetRestitution(value);
}

// --- circle ---

void CircleCollider2D::SetRadius(float radius) {
    if (radius == radius_) return;
    radius_ = radius;
    Rebuild();
}

void CircleCollider2D::AddShapes(b2Body& body, b2FixtureDef& def, Vec2 scale, std::vector<b2Fixture*>& out) {
    b2CircleShape shape;
    shape.m_p = {offset().x * scale.x, offset().y * scale.y};
    shape.m_radius = std::max(radius_ * std::max(std::abs(scale.x), std::abs(scale.y)), b2_linearSlop);
    def.shape = &shape;
    out.push_back(body.CreateFixture(&def));
}

bool CircleCollider2D::ContainsLocal(Vec2 local) const {
    // Compare in world units: a circle stays round under an uneven scale, like its shape.
    Vec2 scale = transform().lossyScale();
    float s = std::max(std::abs(scale.x), std::abs(scale.y));
    Vec2 d{local.x * scale.x, local.y * scale.y};
    float r = radius_ * s;
    return d.SqrMagnitude() <= r * r;
}

// --- polygon ---

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
    static const std::vector<Vec2> none;
    ORB_EXPECTS(index >= 0 && index < pathCount(), "polygon path index out of range");
    if (index < 0 || index >= pathCount()) return none;
    return paths_[static_cast<size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
    ORB_EXPECTS(index >= 0, "negative polygon path index");
    if (index < 0) return;
    if (index >= pathCount()) paths_.resize(static_cast<size_t>(index) + 1);
    paths_[static_cast<size_t>(index)] = std::move(points);
    FindBoxes();
    Rebuild();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vec2>> paths) {
    paths_ = std::move(paths);
    FindBoxes();
    Rebuild();
}

void PolygonCollider2D::FindBoxes() {
    boxes_.assign(paths_.size(), std::nullopt);
    for (size_t i = 0; i < paths_.size(); ++i)
        if (outline::AlignedBox box; outline::AsAlignedBox(paths_[i], box)) boxes_[i] = box;
}

void PolygonCollider2D::SetBox(Vec2 size) {
    float hx = size.x / 2, hy = size.y / 2;
    SetPaths({{{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}}});
}

void PolygonCollider2D::SetPathMode(PathMode mode) {
    if (mode == pathMode_) return;
    pathMode_ = mode;
    Rebuild();
}

void PolygonCollider2D::AddShapes(b2Body& body, b2FixtureDef& def, Vec2 scale, std::vector<b2Fixture*>& out) {
    for (size_t pi = 0; pi < paths_.size(); ++pi) {
        std::vector<Vec2> scaled;
        scaled.reserve(paths_[pi].size());
        for (Vec2 p : paths_[pi]) scaled.push_back({(p.x + offset().x) * scale.x, (p.y + offset().y) * scale.y});
        // Box2D welds points closer than half a slop and refuses chains with shorter edges.
        std::vector<Vec2> clean = outline::Clean(scaled, 2 * b2_linearSlop);
        if (clean.size() < 3) {
            if (!paths_[pi].empty())
                Log::Warning("Polygon collider on '{0}': path {1} encloses no area and is left out", gameObject().name,
                             pi);
            continue;
        }
        if (pathMode_ == PathMode::Loop) {
            // Box2D's chains collide on one side only; a container must hold what is inside it
            // and carry what lies on it, so each edge is a two-sided segment.
            for (size_t i = 0; i < clean.size(); ++i) {
                b2EdgeShape edge;
                edge.SetTwoSided(ToB2(clean[i]), ToB2(clean[(i + 1) % clean.size()]));
                def.shape = &edge;
                out.push_back(body.CreateFixture(&def));
            }
            continue;
        }
        bool complete = true;
        for (auto& piece : outline::ConvexPieces(clean, b2_maxPolygonVertices, &complete)) {
            // A sliver that Box2D would weld away would turn into its fallback box: leave it out.
            if (outline::SignedArea2(piece) < 1e-6f) continue;
            std::vector<b2Vec2> vertices;
            vertices.reserve(piece.size());
            for (Vec2 p : piece) vertices.push_back(ToB2(p));
            b2PolygonShape polygon;
            polygon.Set(vertices.data(), static_cast<int32>(vertices.size()));
            def.shape = &polygon;
            out.push_back(body.CreateFixture(&def));
        }
        if (!complete)
            Log::Warning("Polygon collider on '{0}': path {1} crosses itself; only part of it collides",
                         gameObject().name, pi);
    }
}

const outline::AlignedBox* PolygonCollider2D::OnlyBox() const {
    return boxes_.size() == 1 && boxes_[0] ? &*boxes_[0] : nullptr;
}

bool PolygonCollider2D::ContainsLocal(Vec2 local) const {
    if (const outline::AlignedBox* box = OnlyBox()) return box->Contains(local);  // the usual region
    bool inside = false;
    for (size_t i = 0; i < paths_.size(); ++i) {
        const auto& box = boxes_[i];
        if (box ? box->Contains(local) : paths_[i].size() >= 3 && outline::Contains(paths_[i], local)) inside = !inside;
    }
    return inside;
}

}  // namespace engine
