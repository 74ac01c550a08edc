#pragma once
// Game objects: a name, a tag, a layer, an active flag, a transform in a hierarchy, and
// components. Owned by their scene; destruction is requested with Destroy and carried out
// at the end of the frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Affine2.h"
#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Scene;
class GameObject;

// Position, rotation (degrees about z) and scale relative to the parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) { Touch(); }

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const {
        ORB_EXPECTS(i >= 0 && i < childCount(), "child index out of range");
        return children_.at(static_cast<size_t>(i));
    }

    // Re-parents; the world placement is kept when worldPositionStays is true.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Touch();
    }
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) {
        localRotation_ = degrees;
        Touch();
    }
    Vec2 localScale() const { return localScale_; }
    void SetLocalScale(Vec2 s) {
        localScale_ = s;
        Touch();
    }
    // When its local placement or parent was last set, on a clock shared by every transform:
    // a transform whose stamp is not above a moment was not touched since (what the physics
    // world checks before it looks at a body's object again).
    uint64_t changeStamp() const { return changeStamp_; }
    static uint64_t ChangeClock() { return changeClock_; }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    float rotation() const;  // world, degrees
    void SetRotation(float worldDegrees);
    Vec2 lossyScale() const;
    // Local to world through the whole parent chain.
    Affine2 localToWorldMatrix() const;

    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;

    // A descendant by slash-separated names ("Panel/Button"), or null.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

private:
    friend class GameObject;
    void Touch() { changeStamp_ = ++changeClock_; }
    static inline uint64_t changeClock_ = 0;
    uint64_t changeStamp_ = 0;
    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_;
    float localRotation_ = 0;
    Vec2 localScale_{1, 1};
};

class GameObject : public Object {
public:
    GameObject(std::string name, Scene* scene);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // Live objects belong to a running scene: their components have been (or are being)
    // woken. Objects being built (scene load, template) are not live yet.
    bool IsLive() const { return live_; }
    // Counts changes of any object tree: an object made or freed, a parent, an active flag, a
    // component added or removed. What is worked out from the trees (the canvas groups above a
    // control, who lays out a rectangle) is worked out again only when this has moved on.
    static uint64_t HierarchyVersion() { return hierarchyVersion_; }
    static void MarkHierarchyChanged() { ++hierarchyVersion_; }
    // The same count as of the last change within this object's own tree (the tree of its
    // topmost ancestor). Costly answers about one tree (a canvas numbering its graphics) keep
    // while other trees change: a new orb under the field does not renumber the interface.
    uint64_t TreeVersion() const { return Root().treeVersion_; }
    // Marks a change within this object's tree (and so of the trees as a whole).
    void MarkTreeChanged() { Root().treeVersion_ = ++hierarchyVersion_; }
    bool IsDestroyRequested() const { return destroyRequested_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        // &T::FixedUpdate names Component's own (empty) step unless some class between
        // Component and T overrides it.
        raw->EngineState().fixedStep = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        raw->EngineState().frameStep = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        raw->EngineState().drawingOnly = T::UpdateServesDrawingOnly;
        raw->EngineState().type = detail::ComponentClass::Of<T>();
        AddComponentInternal(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Visit(includeInactive, [&](const GameObject& g) {
            if (!found) found = g.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Visit(includeInactive, [&](const GameObject& g) {
            for (auto* c : g.GetComponents<T>()) out.push_back(c);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Engine bookkeeping.
    void SetLiveFlag(bool v) { live_ = v; }
    void MarkDestroyRequested() { destroyRequested_ = true; }
    void SetScene(Scene* s) { scene_ = s; }
    void RemoveComponentNow(Component* c);

private:
    void AddComponentInternal(std::unique_ptr<Component> c);
    // Calls f on this object and its descendants (pre-order) while f returns true.
    bool Visit(bool includeInactive, const std::function<bool(const GameObject&)>& f) const;

    const GameObject& Root() const;
    friend class Transform;  // SetParent refreshes the flags of the tree it moves
    // Works activeInHierarchy_ out again for this object and, where it changed, its descendants.
    void RefreshActiveInHierarchy();
    GameObject& Root() { return const_cast<GameObject&>(std::as_const(*this).Root()); }

    static inline uint64_t hierarchyVersion_ = 0;
    // HierarchyVersion() at the last change within the tree, kept on the tree's topmost object.
    uint64_t treeVersion_ = 0;
    Transform transform_;
    Scene* scene_;
    bool activeSelf_ = true;
    // Kept up to date by the only two things that change it, an active flag and a parent, for
    // the part of the tree they change: every component's every step asks.
    bool activeInHierarchy_ = true;
    bool live_ = false;
    bool destroyRequested_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

// A template ("prefab"): fills a fresh object tree. Instantiate builds and then wakes it.
using Prefab = std::function<void(GameObject& root)>;

// Builds a template as a child of `parent` (or a root of the active scene when null) and runs
// the creation steps of its components at once.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr, std::string name = "Instance");
GameObject* Instantiate(const Prefab& prefab, Vec3 worldPosition, Transform* parent = nullptr,
                        std::string name = "Instance");

// Requests destruction at the end of the frame (object with its children, or one component).
void Destroy(GameObject* object);
void Destroy(Component* component);
// Keeps a root object (and its tree) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
