/*
 * Links a component to its object and the engine: activity is worked out from the component's own
 * flags and the object's state, while enabling and coroutines are passed to the engine.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Component::~Component() {
    if (auto* e = Engine::TryCurrent()) e->StopRoutines(this);
}

Transform& Component::transform() const { return gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && state_.awoken && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    // The flag is stored by now; the engine hears of it only for an awoken component on a live,
    // active object.
    if (!gameObject_ || !gameObject_->IsLive() || !gameObject_->activeInHierarchy() || !state_.awoken) return;
    // Once destruction is requested a component can no longer be enabled, but disabling still goes
    // through.
    if (value && !state_.destroyRequested && !gameObject_->IsDestroyRequested())
        Engine::Current().Enable(this);
    else if (!value)
        Engine::Current().Disable(this);
}

void Component::SetUpdateIdle(bool idle) {
    if (state_.updateIdle == idle) return;
    if (Engine* engine = Engine::TryCurrent())
        engine->SetUpdateIdle(this, idle);
    else
        state_.updateIdle = idle;
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return Engine::Current().StartRoutine(this, std::move(routine));
}
void Component::StopCoroutine(RoutineHandle handle) { Engine::Current().StopRoutine(handle); }
void Component::StopAllCoroutines() { Engine::Current().StopRoutines(this); }
bool Component::IsRunning(RoutineHandle handle) const { return Engine::Current().IsRoutineRunning(handle); }

}  // namespace engine
