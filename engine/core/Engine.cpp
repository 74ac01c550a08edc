#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
Engine* current = nullptr;

void CollectTree(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (auto* ch : root->transform().children()) CollectTree(&ch->gameObject(), out);
}

bool Stopped(const Component* c) { return c->EngineState().destroyRequested || c->gameObject().IsDestroyRequested(); }
}  // namespace

namespace detail {
void SuspendCurrentRoutine(std::coroutine_handle<> h, WaitKind kind, double seconds) {
    Engine::Current().SuspendCurrent(h, kind, seconds);
}
}  // namespace detail

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
    previous_ = current;
    current = this;
    time_.lastClock = clock_->Now();
    clockStart_ = time_.lastClock;
}

Engine::~Engine() {
    // Every object's destroy step runs, persistent ones last, as when an application quits.
    for (GameObject* root : scenes_.ActiveScene().RootObjects()) DestroyImmediate(root);
    for (GameObject* root : scenes_.PersistentScene().RootObjects()) DestroyImmediate(root);
    FlushDestroyed();
    for (auto& e : routines_) e->stopped = true;
    SweepRoutines();
    current = previous_;
}

Engine& Engine::Current() {
    ORB_EXPECTS(current != nullptr,
                "the engine is asked for while none exists (TryCurrent is for code that may run without one)");
    return *current;
}
Engine* Engine::TryCurrent() { return current; }

void Engine::AddSystem(System* system) { systems_.push_back(system); }
void Engine::RemoveSystem(System* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::Step(double dt) {
    if (auto* sim = simulatedClock()) sim->Advance(dt);
    RunFrame();
}

void Engine::StepFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::StepSeconds(double seconds, double dt) {
    double end = clock_->Now() + seconds - 1e-9;
    while (clock_->Now() < end) Step(dt);
}

template <class F>
void Engine::ForEachSystem(F&& f) {
    // The systems there were as the loop began, by index: one added on the way waits for the
    // next round, as it would with a copy of the list, and no frame pays for a copy.
    const size_t count = systems_.size();
    for (size_t i = 0; i < count && i < systems_.size(); ++i) f(systems_[i]);
}

template <class F>
void Engine::ForEachSteppable(StepperList& list, F&& f) {
    // Components added during the loop have not started and are skipped by the test below.
    // The cursor is a member: a component woken from idle is put back in its place, and one
    // put back before the cursor moves the cursor along with the entries.
    list.running = true;
    for (list.cursor = 0; list.cursor < list.entries.size(); ++list.cursor) {
        Component* c = list.entries[list.cursor].component;
        if (!c) continue;
        // isActiveAndEnabled() and Stopped(), read in place: this runs for every stepped
        // component in every step and frame.
        const Component::State& st = c->EngineState();
        if (!st.started || st.destroyRequested || !c->enabled()) continue;
        const GameObject& g = c->gameObject();
        if (!g.activeInHierarchy() || g.IsDestroyRequested()) continue;
        f(c);
    }
    list.running = false;
}

void Engine::FixedStep() {
    time_.inFixedStep = true;
    RunStarts();
    ForEachSteppable(fixedSteppers_, [](Component* c) { c->FixedUpdate(); });
    ForEachSystem([](System* s) { s->PhysicsStep(Time::FixedDeltaTime); });
    time_.inFixedStep = false;
}

void Engine::RunFrame() {
    double now = clock_->Now();
    double real = std::max(0.0, now - time_.lastClock);
    time_.lastClock = now;
    time_.unscaledDeltaTime = static_cast<float>(real);
    time_.unscaledTime = now - clockStart_;
    float game = gameTimeHeld() ? 0.0f : std::min(static_cast<float>(real), Time::MaximumDeltaTime) * time_.timeScale;
    time_.deltaTime = game;
    ++time_.frameCount;

    ForEachSystem([](System* s) { s->BeginFrame(); });
    RunStarts();

    double target = time_.time + game;
    while (time_.fixedTime + Time::FixedDeltaTime <= target + 1e-7) {
        if (gameTimeHeld()) {
            // The budget ran out within this frame: game time stops at the last step taken.
            target = std::max(time_.time, time_.fixedTime);
            time_.deltaTime = static_cast<float>(target - time_.time);
            break;
        }
        time_.fixedTime += Time::FixedDeltaTime;
        FixedStep();
        ++fixedStepCount_;
        if (stepBudget_) --*stepBudget_;
    }
    time_.time = target;

    RunStarts();
    ForEachSteppable(frameSteppers_, [](Component* c) { c->Update(); });
    ResumeRoutines(false);
    SweepRoutines();
    ForEachSystem([](System* s) { s->Render(); });
    ResumeRoutines(true);
    SweepRoutines();
    FlushDestroyed();
    scenes_.ProgressLoads();
    if (forgotten_) {
        forgotten_ = false;
        for (auto* list : {&fixedSteppers_, &frameSteppers_})
            std::erase_if(list->entries, [](const Stepper& s) { return s.component == nullptr; });
    }
}

void Engine::Forget(Component* c) {
    auto& st = c->EngineState();
    if (st.stepOrder == 0) return;
    for (auto* list : {&fixedSteppers_, &frameSteppers_}) PlaceInLoop(*list, st.stepOrder, c, false);
    // Out of the loops for good: a wake from idle on its way out must not put it back.
    st.stepOrder = 0;
}

void Engine::SetUpdateIdle(Component* c, bool idle) {
    auto& st = c->EngineState();
    if (st.updateIdle == idle) return;
    st.updateIdle = idle;
    PlaceInLoops(c);
}

void Engine::PlaceInLoops(Component* c) {
    const auto& st = c->EngineState();
    if (st.stepOrder == 0) return;  // never stepped, or gone for good
    if (st.fixedStep) PlaceInLoop(fixedSteppers_, st.stepOrder, c, st.enabledCalled);
    if (st.frameStep && (drawing_ || !st.drawingOnly))
        PlaceInLoop(frameSteppers_, st.stepOrder, c, st.enabledCalled && !st.updateIdle);
}

void Engine::PlaceInLoop(StepperList& list, uint64_t order, Component* c, bool present) {
    auto it = std::lower_bound(list.entries.begin(), list.entries.end(), order,
                               [](const Stepper& s, uint64_t o) { return s.order < o; });
    const bool there = it != list.entries.end() && it->order == order;
    if (!present) {
        if (there && it->component) {
            it->component = nullptr;
            forgotten_ = true;
        }
        return;
    }
    if (there) {
        it->component = c;  // its slot is still there, not swept yet
        return;
    }
    const size_t at = static_cast<size_t>(it - list.entries.begin());
    list.entries.insert(it, Stepper{order, c});
    if (list.running && at <= list.cursor) ++list.cursor;  // its turn in this loop has passed
}

void Engine::Wake(Component* c) {
    auto& st = c->EngineState();
    if (st.awoken) return;
    st.awoken = true;
    // Its place in the loops is the order it woke in; it is in them while it is enabled on an
    // active object (and, per frame, not idle).
    if (st.fixedStep || st.frameStep) st.stepOrder = nextStepOrder_++;
    c->Awake();
    if (c->enabled() && c->gameObject().activeInHierarchy() && !Stopped(c)) Enable(c);
}

void Engine::Enable(Component* c) {
    auto& st = c->EngineState();
    if (st.enabledCalled) return;
    st.enabledCalled = true;
    PlaceInLoops(c);
    c->OnEnable();
    QueueStart(c);
}

void Engine::Disable(Component* c) {
    auto& st = c->EngineState();
    if (!st.enabledCalled) return;
    st.enabledCalled = false;
    PlaceInLoops(c);
    c->OnDisable();
}

void Engine::QueueStart(Component* c) {
    auto& st = c->EngineState();
    if (st.started || st.startQueued) return;
    st.startQueued = true;
    startQueue_.emplace_back(c);
}

void Engine::RunStarts() {
    while (!startQueue_.empty()) {
        auto batch = std::move(startQueue_);
        startQueue_.clear();
        for (auto& ref : batch) {
            Component* c = ref.Get();
            if (!c) continue;
            auto& st = c->EngineState();
            st.startQueued = false;
            if (st.started || !c->isActiveAndEnabled() || Stopped(c)) continue;
            st.started = true;
            c->Start();
        }
    }
}

void Engine::Activate(const std::vector<GameObject*>& objects) {
    std::vector<Ref<GameObject>> refs(objects.begin(), objects.end());
    for (auto& ref : refs) {
        GameObject* g = ref.Get();
        if (!g || g->IsDestroyRequested() || !g->activeInHierarchy()) continue;
        // By index: a creation step may add components to its own object.
        for (size_t i = 0; i < g->Components().size() && !g->IsDestroyRequested(); ++i) Wake(g->Components()[i].get());
    }
}

void Engine::ActivateTree(GameObject* root) {
    std::vector<GameObject*> tree;
    CollectTree(root, tree);
    for (auto* g : tree) g->SetLiveFlag(true);
    Activate(tree);
}

void Engine::OnTreeActiveChanged(GameObject* root, bool nowActive) {
    std::vector<GameObject*> tree;
    CollectTree(root, tree);
    if (nowActive) {
        Activate(tree);
        for (auto* g : tree) {
            if (!g->activeInHierarchy() || g->IsDestroyRequested()) continue;
            for (size_t i = 0; i < g->Components().size(); ++i) {
                Component* c = g->Components()[i].get();
                if (c->EngineState().awoken && c->enabled() && !Stopped(c)) Enable(c);
            }
        }
    } else {
        for (auto* g : tree)
            for (size_t i = 0; i < g->Components().size(); ++i) {
                Component* c = g->Components()[i].get();
                Disable(c);
                StopRoutines(c);
            }
    }
}

void Engine::RequestDestroy(GameObject* o) {
    if (o->IsDestroyRequested()) return;
    std::vector<GameObject*> tree;
    CollectTree(o, tree);
    for (auto* g : tree) g->MarkDestroyRequested();
    destroyObjects_.emplace_back(o);
}

void Engine::RequestDestroy(Component* c) {
    if (c->EngineState().destroyRequested) return;
    c->EngineState().destroyRequested = true;
    destroyComponents_.emplace_back(c);
}

void Engine::DestroyImmediate(GameObject* root) {
    std::vector<GameObject*> tree;
    CollectTree(root, tree);
    for (auto* g : tree) g->MarkDestroyRequested();
    std::vector<Component*> comps;
    for (auto* g : tree)
        for (auto& c : g->Components()) comps.push_back(c.get());
    for (auto* c : comps) Disable(c);
    for (auto* c : comps) {
        if (c->EngineState().awoken) c->OnDestroy();
        StopRoutines(c);
        Forget(c);
    }
    root->transform().SetParent(nullptr, false);
    std::vector<std::unique_ptr<GameObject>> owned;
    for (auto* g : tree)
        if (g->scene()) owned.push_back(g->scene()->Release(g));
    owned.clear();
    if (!currentRoutine_) SweepRoutines();
}

void Engine::FlushDestroyed() {
    // A destroy step may ask for more destruction; a few rounds settle it.
    for (int round = 0; round < 16 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++round) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& ref : comps) {
            Component* c = ref.Get();
            if (!c) continue;
            Disable(c);
            if (c->EngineState().awoken) c->OnDestroy();
            StopRoutines(c);
            Forget(c);
            c->gameObject().RemoveComponentNow(c);
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& ref : objs)
            if (GameObject* g = ref.Get()) DestroyImmediate(g);
    }
}

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (!owner->gameObject().activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object '{0}' is inactive!",
                     owner->gameObject().name);
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutineId_++;
    entry->owner = owner;
    entry->resume = routine.GetHandle();
    entry->root = std::move(routine);
    RoutineEntry* e = entry.get();
    const uint64_t id = e->id;
    routines_.push_back(std::move(entry));
    Resume(*e);
    // A routine that ended without waiting is swept (and its entry freed) here.
    if (!currentRoutine_) SweepRoutines();
    return RoutineHandle{id};
}

void Engine::Resume(RoutineEntry& e) {
    RoutineEntry* previous = currentRoutine_;
    currentRoutine_ = &e;
    e.kind = WaitKind::None;
    e.resume.resume();
    currentRoutine_ = previous;
    if (e.root.Done()) {
        e.stopped = true;
        if (auto err = e.root.GetHandle().promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& ex) {
                Log::Error("Exception in routine of '{0}': {1}", e.owner->gameObject().name, ex.what());
            } catch (...) {
                Log::Error("Exception in routine of '{0}'", e.owner->gameObject().name);
            }
        }
    }
}

void Engine::SuspendCurrent(std::coroutine_handle<> h, WaitKind kind, double seconds) {
    if (!currentRoutine_) {
        Log::Error("A routine waited outside the engine's scheduler; it will never resume");
        return;
    }
    RoutineEntry& e = *currentRoutine_;
    e.resume = h;
    e.kind = kind;
    e.frame = time_.frameCount;
    if (kind == WaitKind::GameSeconds) e.until = time_.time + seconds;
    if (kind == WaitKind::RealSeconds) e.until = time_.unscaledTime + seconds;
}

void Engine::ResumeRoutines(bool endOfFrame) {
    // The routines there were as the round began: one started on the way waits for the next
    // round. The list's room is kept from round to round (a nested round starts its own).
    std::vector<RoutineEntry*> snapshot = std::move(resumeScratch_);
    snapshot.clear();
    for (auto& e : routines_) snapshot.push_back(e.get());
    for (RoutineEntry* e : snapshot) {
        if (e->stopped) continue;
        bool ready = false;
        bool later = time_.frameCount > e->frame;
        switch (e->kind) {
            case WaitKind::NextFrame:
                ready = !endOfFrame && later;
                break;
            case WaitKind::GameSeconds:
                ready = !endOfFrame && later && time_.time + 1e-7 >= e->until;
                break;
            case WaitKind::RealSeconds:
                ready = !endOfFrame && later && time_.unscaledTime + 1e-7 >= e->until;
                break;
            case WaitKind::EndOfFrame:
                ready = endOfFrame;
                break;
            case WaitKind::None:
                break;
        }
        if (ready) Resume(*e);
    }
    resumeScratch_ = std::move(snapshot);
}

void Engine::SweepRoutines() {
    // Most rounds end none: nothing to move.
    if (std::none_of(routines_.begin(), routines_.end(), [](auto& e) { return e->stopped; })) return;
    // Frames are destroyed only here, never while a routine runs, so a routine may stop itself.
    auto dead = std::stable_partition(routines_.begin(), routines_.end(), [](auto& e) { return !e->stopped; });
    std::vector<std::unique_ptr<RoutineEntry>> doomed(std::make_move_iterator(dead),
                                                      std::make_move_iterator(routines_.end()));
    routines_.erase(dead, routines_.end());
    doomed.clear();
}

void Engine::StopRoutine(RoutineHandle handle) {
    for (auto& e : routines_)
        if (e->id == handle.Id()) e->stopped = true;
}

void Engine::StopRoutines(Component* owner) {
    for (auto& e : routines_)
        if (e->owner == owner) e->stopped = true;
}

bool Engine::IsRoutineRunning(RoutineHandle handle) const {
    for (auto& e : routines_)
        if (e->id == handle.Id()) return !e->stopped;
    return false;
}

}  // namespace engine
