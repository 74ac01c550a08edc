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
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;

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
    };
    State& EngineState() { return state_; }
    const State& EngineState() const { return state_; }
    void AttachTo(GameObject* owner) { gameObject_ = owner; }

protected:
    Component() = default;

private:
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    State state_;
};

}  // namespace engine
