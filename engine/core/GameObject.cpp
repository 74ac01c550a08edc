/*
 * Places, re-parents, activates, searches and builds trees of game objects. World placement is not
 * stored: getters walk the parent links on demand, and world setters convert back to local values.
 * The active-in-hierarchy flag is cached instead, and pushed down the tree when an active flag or
 * a parent changes. Structural changes stamp the topmost object with a new version, and the engine
 * hears of an activation change only for live objects, once the flags are settled. Building a
 * prefab suspends the scene's live state, so that waking is one pass over a finished tree.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

// Each ancestor's matrix goes on the left, so a point passes through the object's own placement
// first and the topmost ancestor's last.
Affine2 WorldOf(const Transform* t) {
    Affine2 m = Affine2::TRS(t->localPosition(), t->localRotation(), t->localScale());
    for (const Transform* p = t->parent(); p; p = p->parent())
        m = Affine2::TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

}  // namespace

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    // Refusing a descendant keeps the parent links free of cycles; every upward walk here ends
    // only at a null parent.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Cannot parent '{0}' under its own descendant", owner_.name);
        return;
    }
    // World placement and active state must be read while the old parent is still linked;
    // afterwards they would describe the new place.
    Vec3 world = position();
    float worldRot = rotation();
    bool wasActive = owner_.activeInHierarchy();
    if (parent_) {
        // The tree it leaves changes as much as the one it joins.
        parent_->owner_.MarkTreeChanged();
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    Touch();
    // Reads the new parent's cached flag, so it has to follow the relinking.
    owner_.RefreshActiveInHierarchy();
    owner_.MarkTreeChanged();

    // An object moved under a parent of another scene becomes that scene's.
    Scene* target = parent ? parent->gameObject().scene() : owner_.scene();
    if (parent && target != owner_.scene()) {
        // The whole tree is gathered before any object changes scene, so the walk is finished when
        // ownership starts to move.
        std::vector<GameObject*> tree;
        std::vector<Transform*> stack{this};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            tree.push_back(&t->gameObject());
            for (auto* ch : t->children()) stack.push_back(ch);
        }
        for (auto* g : tree) {
            Scene* from = g->scene();
            if (from) target->Adopt(from->Release(g));
        }
    }
    // Without this the local values stay as they were and the object shifts with its new parent.
    // Local scale is kept in both cases.
    if (worldPositionStays) {
        SetPosition(world);
        SetRotation(worldRot);
    }
    bool nowActive = owner_.activeInHierarchy();
    // Comes last, so the engine sees the tree with its final parent, scene and placement.
    if (owner_.IsLive() && wasActive != nowActive) Engine::Current().OnTreeActiveChanged(&owner_, nowActive);
}

// Depth is a plain sum up the chain, untouched by rotation or scale: z 1 under a parent at z 5
// gives 6.
Vec3 Transform::position() const {
    Vec2 p = WorldOf(this).Apply({0, 0});
    float z = 0;
    for (const Transform* t = this; t; t = t->parent()) z += t->localPosition().z;
    return {p.x, p.y, z};
}

void Transform::SetPosition(Vec3 world) {
    float parentZ = 0;
    Vec2 local = {world.x, world.y};
    if (parent_) {
        // Undoes the parent's whole chain: under an unrotated root at x 10 with scale 2, world x
        // 14 is stored as local x 2.
        local = WorldOf(parent_).Inverse().Apply(local);
        parentZ = parent_->position().z;
    }
    localPosition_ = {local.x, local.y, world.z - parentZ};
    Touch();
}

// The sum is not wrapped: 270 under a parent at 180 reads 450.
float Transform::rotation() const {
    float r = 0;
    for (const Transform* t = this; t; t = t->parent()) r += t->localRotation();
    return r;
}

void Transform::SetRotation(float worldDegrees) {
    localRotation_ = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
    Touch();
}

// Multiplies scales per axis and ignores rotation: (0.5, 1) under (2, 3) gives (1, 3).
Vec2 Transform::lossyScale() const {
    Vec2 s{1, 1};
    for (const Transform* t = this; t; t = t->parent()) s = {s.x * t->localScale().x, s.y * t->localScale().y};
    return s;
}

Vec2 Transform::TransformPoint(Vec2 local) const { return WorldOf(this).Apply(local); }
Vec2 Transform::InverseTransformPoint(Vec2 world) const { return WorldOf(this).Inverse().Apply(world); }
Affine2 Transform::localToWorldMatrix() const { return WorldOf(this); }

// Takes the first child with a matching name at each step and never backs up to try a namesake.
// Inactive children match too, and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* ch : cur->children_)
            if (ch->gameObject().name == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Counts a transform as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

GameObject::GameObject(std::string n, Scene* scene) : name(std::move(n)), transform_(*this), scene_(scene) {
    MarkTreeChanged();
}

// Objects are freed once their tree is cut loose from its parent (which marked that parent's
// tree), parents before children: the parent chain may already be gone here.
GameObject::~GameObject() { MarkHierarchyChanged(); }

const GameObject& GameObject::Root() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject();
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* p = transform_.parent();
    bool active = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    // The descendants' flags follow from this one: unchanged, they are right as they are.
    if (active == activeInHierarchy_) return;
    // Stored before descending, because the children read this flag from their parent.
    activeInHierarchy_ = active;
    for (const Transform* child : transform_.children()) child->gameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool value) {
    if (value == activeSelf_) return;
    bool was = activeInHierarchy();
    activeSelf_ = value;
    RefreshActiveInHierarchy();
    MarkTreeChanged();
    bool now = activeInHierarchy();
    // Under an inactive parent the object's own flag changes but its effective state does not, so
    // nothing is reported.
    if (live_ && was != now) Engine::Current().OnTreeActiveChanged(this, now);
}

void GameObject::AddComponentInternal(std::unique_ptr<Component> c) {
    // It would never wake, and is freed with the object at the end of the frame.
    ORB_EXPECTS(!destroyRequested_, "component added to an object being destroyed");
    Component* raw = c.get();
    raw->AttachTo(this);
    components_.push_back(std::move(c));
    MarkTreeChanged();
    // A component added to an object that is not yet live, as during Build, is left for the later
    // activation.
    if (live_ && activeInHierarchy() && !destroyRequested_) Engine::Current().Wake(raw);
}

// Erasing the owning pointer frees the component, so c dangles afterwards.
void GameObject::RemoveComponentNow(Component* c) {
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                      components_.end());
    MarkTreeChanged();
}

// False means stop the whole walk. A skipped inactive branch returns true, so its siblings are
// still visited.
bool GameObject::Visit(bool includeInactive, const std::function<bool(const GameObject&)>& f) const {
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!f(*this)) return false;
    for (auto* ch : transform_.children())
        if (!ch->gameObject().Visit(includeInactive, f)) return false;
    return true;
}

namespace {
GameObject* Build(const Prefab& prefab, Transform* parent, std::string name, const Vec3* worldPosition) {
    Scene& scene = parent ? *parent->gameObject().scene() : Engine::Current().scenes().SceneForNewObjects();
    // Built while not live, so that its components wake together once the tree is complete.
    bool wasLive = scene.IsLive();
    // The previous state is saved because prefabs may nest: an inner Instantiate in the same scene
    // finds it not live and leaves waking to the outermost call.
    scene.SetLive(false);
    GameObject* root = scene.CreateObject(std::move(name), parent);
    // Set before the prefab runs, so its code can already read the final position.
    if (worldPosition) root->transform().SetPosition(*worldPosition);
    prefab(*root);
    scene.SetLive(wasLive);
    if (wasLive) Engine::Current().ActivateTree(root);
    return root;
}
}  // namespace

GameObject* Instantiate(const Prefab& prefab, Transform* parent, std::string name) {
    return Build(prefab, parent, std::move(name), nullptr);
}

GameObject* Instantiate(const Prefab& prefab, Vec3 worldPosition, Transform* parent, std::string name) {
    return Build(prefab, parent, std::move(name), &worldPosition);
}

void Destroy(GameObject* object) {
    if (object) Engine::Current().RequestDestroy(object);
}

void Destroy(Component* component) {
    if (component) Engine::Current().RequestDestroy(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Moving a child alone would leave it in a different scene from its parent.
    if (object->transform().parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects: {0}", object->name);
        return;
    }
    Scene& persistent = Engine::Current().scenes().PersistentScene();
    if (object->scene() == &persistent) return;
    std::vector<GameObject*> tree;
    std::vector<Transform*> stack{&object->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        tree.push_back(&t->gameObject());
        for (auto* ch : t->children()) stack.push_back(ch);
    }
    for (auto* g : tree) persistent.Adopt(g->scene()->Release(g));
}

}  // namespace engine
