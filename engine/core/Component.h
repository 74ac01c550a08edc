#pragma once
// A piece of behaviour on a game object. The engine calls its steps on the main thread:
//   Awake      once, when it exists in a live, active object (after the whole scene or
//              template is built, or at once when added to a live object)
//   OnEnable   each time it becomes enabled and active
//   Start      once, before its first FixedUpdate or Update
//   FixedUpdate every physics step (0.02 s of game time)
//   Update     every frame
//   OnDisable  each time it stops being enabled and active (also before OnDestroy)
//   OnDestroy  once, at the end of the frame in which destruction was requested
// A component whose object is being destroyed takes no further steps, but stays readable.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Component;

namespace detail {
// A component class, for finding components by type without a dynamic_cast per look-up: each
// class made through AddComponent or looked up has one of these, numbered in order of first use,
// and whether a class is (or derives from) a looked-up class is worked out once per pair and
// remembered in a table indexed by that number. Look-ups run on the main thread, like
// everything that touches game objects.
class ComponentClass {
public:
    template <class T>
    static const ComponentClass* Of() {
        static const ComponentClass cls(NextId());
        return &cls;
    }
    // The answer for `query` when it is known: 1 is a, 0 is not, -1 not asked yet.
    int Knows(const ComponentClass* query) const { return query->id_ < answers_.size() ? answers_[query->id_] : -1; }
    void Remember(const ComponentClass* query, bool is) const {
        if (query->id_ >= answers_.size()) answers_.resize(query->id_ + 1, -1);
        answers_[query->id_] = is ? 1 : 0;
    }

private:
    explicit ComponentClass(size_t id) : id_(id) {}
    static size_t NextId() {
        static size_t next = 0;
        return next++;
    }
    const size_t id_;
    mutable std::vector<signed char> answers_;
};
}  // namespace detail

// A contact that began, reported after the physics step.
struct Collision2D {
    GameObject* gameObject = nullptr;  // the other object
    std::string tag;                   // the other object's tag at the time of contact
    Vec2 relativeVelocity;             // other body's velocity minus this body's
    Vec2 point;                        // a world point of the contact
};

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t Id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const RoutineHandle&) const = default;

private:
    uint64_t id_ = 0;
};

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Starts a routine owned by this component; it runs at once up to its first wait.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();
    bool IsRunning(RoutineHandle handle) const;

    // A class whose Update only prepares what is drawn (tints, draw order, a layout fit, a
    // picture that follows the camera), so that nothing else the game does depends on it, says
    // so with `static constexpr bool UpdateServesDrawingOnly = true;`; a run that draws nothing
    // then never calls that Update. A subclass that adds more to Update sets it false again.
    static constexpr bool UpdateServesDrawingOnly = false;

    // Lifecycle steps.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}

    // Engine bookkeeping; components do not touch these.
    struct State {
        bool awoken = false;
        bool started = false;
        bool enabledCalled = false;  // OnEnable ran without a matching OnDisable
        bool destroyRequested = false;
        bool startQueued = false;
        // Whether the class has its own FixedUpdate / Update; the engine steps only those, so
        // the many components without a per-step body cost nothing per step.
        bool fixedStep = true;
        bool frameStep = true;
        // Whether the class's Update only serves drawing (UpdateServesDrawingOnly above).
        bool drawingOnly = false;
        // Whether its Update has nothing to do for now (Engine::SetUpdateIdle), and its place in
        // the order of the steps (0: not stepped, or destroyed).
        bool updateIdle = false;
        uint64_t stepOrder = 0;
        // The class the component was made as; null for one made outside AddComponent.
        const detail::ComponentClass* type = nullptr;
    };
    State& EngineState() { return state_; }
    const State& EngineState() const { return state_; }
    void AttachTo(GameObject* owner) { gameObject_ = owner; }

protected:
    Component() = default;
    // Says whether this component's Update has nothing to do for now (Engine::SetUpdateIdle);
    // only a class whose Update is its own and final may say so.
    void SetUpdateIdle(bool idle);

private:
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    State state_;
};

// The component as a T, or null: what dynamic_cast<T*> gives, remembered per pair of classes.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        // An interface beside Component: only a cast across the hierarchy finds it.
        return dynamic_cast<T*>(c);
    } else {
        const detail::ComponentClass* made = c->EngineState().type;
        const detail::ComponentClass* query = detail::ComponentClass::Of<std::remove_cv_t<T>>();
        if (made == query) return static_cast<T*>(c);
        if (!made) return dynamic_cast<T*>(c);
        int known = made->Knows(query);
        if (known < 0) {
            bool is = dynamic_cast<T*>(c) != nullptr;
            made->Remember(query, is);
            known = is ? 1 : 0;
        }
        return known ? static_cast<T*>(c) : nullptr;
    }
}

}  // namespace engine
