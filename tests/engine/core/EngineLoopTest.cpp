// The frame loop: step order, start timing, deferred destruction and weak references.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Runs the engine one frame at a time and compares the callbacks it makes, in order, with an
// expected list. Small components and a system note their callbacks as text through this one
// shared pointer, which the fixture aims at its own log for the length of a test. Loop tests
// usually spend a first frame on Start calls, clear the log, change one thing and step again. The
// scene manager and transform tests at the end do without the log and check engine state directly.
std::vector<std::string>* journal = nullptr;

// Drops the line while the journal is null, so a component outside the fixture can still run its
// callbacks.
void Note(const std::string& s) {
    if (journal) journal->push_back(s);
}

// Writes each callback as its name, a dot and the method, such as "A.Start". The name keeps
// several recorders apart in one log, so names within a test have to differ.
class Recorder : public Component {
public:
    explicit Recorder(std::string n) : name_(std::move(n)) {}
    void Awake() override { Note(name_ + ".Awake"); }
    void OnEnable() override { Note(name_ + ".OnEnable"); }
    void Start() override { Note(name_ + ".Start"); }
    void FixedUpdate() override { Note(name_ + ".FixedUpdate"); }
    void Update() override { Note(name_ + ".Update"); }
    void OnDisable() override { Note(name_ + ".OnDisable"); }
    void OnDestroy() override { Note(name_ + ".OnDestroy"); }

private:
    std::string name_;
};

// Its Update only prepares what is drawn; its other steps are the game's.
class Decoration : public Recorder {
public:
    using Recorder::Recorder;
    static constexpr bool UpdateServesDrawingOnly = true;
};
// A subclass that does more in Update than drawing.
class BusyDecoration : public Decoration {
public:
    using Decoration::Decoration;
    // Hides the true inherited from Decoration. Without this line, looking the constant up in
    // BusyDecoration would still find the parent's value.
    static constexpr bool UpdateServesDrawingOnly = false;
};

// Its notes carry no name prefix, which is why Filter has to list the three words itself.
class PhysicsProbe : public System {
public:
    void BeginFrame() override { Note("input"); }
    void PhysicsStep(float) override { Note("physics"); }
    void Render() override { Note("render"); }
};

// An engine local to a test body is gone before TearDown runs, so notes made while it is torn down
// still reach a live log. Each test gets a fresh fixture and with it an empty log.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    std::vector<std::string> log;
};

// rfind with position 0 can match only at the very start, so it is a starts-with test: for "L."
// the line "L.Update" stays and "A.Update" goes. The system's lines are kept whatever the prefix.
std::vector<std::string> Filter(const std::vector<std::string>& v, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& s : v)
        if (s.rfind(prefix, 0) == 0 || s == "input" || s == "physics" || s == "render") out.push_back(s);
    return out;
}

}  // namespace

using EngineLoop = Fixture;

TEST_F(EngineLoop, SceneLoadWakesEverythingBeforeAnyStartAndStartsBeforeFirstStep) {
    Engine engine;
    engine.scenes().Register("S", [](Scene& s) {
        s.CreateObject("a")->AddComponent<Recorder>("A");
        s.CreateObject("b")->AddComponent<Recorder>("B");
    });
    engine.scenes().LoadScene("S");
    // Each component is woken and enabled before the next one is woken, and no Start appears until
    // a frame is stepped.
    EXPECT_EQ(log, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
    log.clear();
    engine.Step(0.02);
    // A step of 0.02 s holds exactly one fixed step, so each FixedUpdate shows once, after both
    // Starts.
    EXPECT_EQ(log, (std::vector<std::string>{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update",
                                             "B.Update"}));
}

TEST_F(EngineLoop, FixedStepsRunBeforePhysicsAndUpdatesAfter) {
    Engine engine;
    PhysicsProbe probe;
    // The engine is handed the address of a local probe, so the probe is removed again at the end
    // of the test, before it goes out of scope.
    engine.AddSystem(&probe);
    CreateGameObject("a")->AddComponent<Recorder>("A");
    engine.Step(0.02);  // first frame: one fixed step
    log.clear();
    engine.Step(0.04);  // two fixed steps in one frame
    // Each FixedUpdate is followed by its own physics step, instead of both updates first and then
    // both physics steps; Update and render come once, after all of them.
    EXPECT_EQ(log, (std::vector<std::string>{"input", "A.FixedUpdate", "physics", "A.FixedUpdate", "physics",
                                             "A.Update", "render"}));
    log.clear();
    engine.Step(0.01);  // not enough for a fixed step
    EXPECT_EQ(log, (std::vector<std::string>{"input", "A.Update", "render"}));
    engine.RemoveSystem(&probe);
}

TEST_F(EngineLoop, ARunThatDrawsNothingLeavesOutTheUpdatesThatOnlyServeDrawing) {
    for (bool drawing : {true, false}) {
        SCOPED_TRACE(drawing ? "drawing" : "drawing nothing");
        // Also throws away whatever the previous round's engine noted while it was being
        // destroyed.
        log.clear();
        Engine engine;
        engine.SetDrawing(drawing);
        GameObject* g = CreateGameObject("g");
        g->AddComponent<Recorder>("A");
        g->AddComponent<Decoration>("D");
        g->AddComponent<BusyDecoration>("B");
        engine.Step(0.02);
        std::vector<std::string> expected = {"A.Start",       "D.Start",       "B.Start", "A.FixedUpdate",
                                             "D.FixedUpdate", "B.FixedUpdate", "A.Update"};
        // D was added between A and B, so its Update belongs between theirs. Its Start and
        // FixedUpdate are expected in both rounds: only the Update depends on drawing.
        if (drawing) expected.push_back("D.Update");
        expected.push_back("B.Update");
        std::vector<std::string> steps;
        // Waking happens while the objects are being set up, so those lines are left out and only
        // Start and the later steps are compared.
        for (const std::string& line : log)
            if (line.find("Awake") == std::string::npos && line.find("OnEnable") == std::string::npos)
                steps.push_back(line);
        EXPECT_EQ(steps, expected);
    }
}

namespace {
// Notes its Update; while idle it is not stepped at all. Its Update may wake another one.
class Sleeper final : public Component {
public:
    explicit Sleeper(std::string n) : name_(std::move(n)) {}
    void Sleep(bool idle) { SetUpdateIdle(idle); }
    void Update() override {
        Note(name_ + ".Update");
        if (wakes) wakes->Sleep(false);
        if (enables) enables->SetEnabled(true);
        // Comes after the note, so the frame in which it falls asleep still shows its Update.
        if (sleepsAfter) Sleep(true);
    }
    void OnDestroy() override {
        if (wakes) wakes->Sleep(false);  // the other one is on its way out too
    }
    // Acts on every Update for as long as it is set, so the tests put it back to null after the
    // frame they need it for. It is a plain pointer and keeps nothing alive.
    Sleeper* wakes = nullptr;
    Sleeper* enables = nullptr;
    bool sleepsAfter = false;

private:
    std::string name_;
};
}  // namespace

TEST_F(EngineLoop, AnIdleComponentSkipsItsUpdatesAndComesBackInItsPlace) {
    Engine engine;
    GameObject* g = CreateGameObject("g");
    auto* a = g->AddComponent<Sleeper>("A");
    auto* b = g->AddComponent<Sleeper>("B");
    auto* c = g->AddComponent<Sleeper>("C");
    // Clears first and returns a copy, so each result holds one frame's lines and nothing from
    // setup or earlier frames.
    auto frame = [&] {
        log.clear();
        engine.Step(0.02);
        return log;
    };
    using Lines = std::vector<std::string>;
    frame();  // starts
    b->Sleep(true);
    EXPECT_EQ(frame(), (Lines{"A.Update", "C.Update"}));
    EXPECT_EQ(frame(), (Lines{"A.Update", "C.Update"})) << "after its slot was swept";

    a->wakes = b;  // woken before its turn: it runs in this frame, between A and C
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"}));
    a->wakes = nullptr;

    // A is asleep when the frame begins and C, last in order, wakes it: B and C run now, and A's
    // turn has already passed.
    a->Sleep(true);
    c->wakes = a;  // woken after its turn: from the next frame on, first again
    EXPECT_EQ(frame(), (Lines{"B.Update", "C.Update"}));
    c->wakes = nullptr;
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"}));

    // B runs and falls asleep, then C wakes it after its turn. B must appear once in this frame
    // and once in the next.
    b->sleepsAfter = true;  // idles itself, then is woken again in the same frame
    c->wakes = b;
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"}));
    b->sleepsAfter = false;
    c->wakes = nullptr;
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"})) << "its slot came back, not a second one";

    // Woken while the object is destroyed, after it was taken out of the loop: never stepped
    // again (the sanitizer pass would catch a freed component left in the loop).
    // C's destroy step wakes B after B's own.
    CreateGameObject("other")->AddComponent<Sleeper>("D");
    b->Sleep(true);
    c->wakes = b;
    Destroy(g);
    // The destruction is carried out within this frame, whose lines are not checked; the frame
    // after it shows whether B came back.
    engine.Step(0.02);
    EXPECT_EQ(frame(), (Lines{"D.Update"}));
}

// A switched-off component, or one on an inactive object, is out of the loops altogether; it
// comes back in its place, in the frame's loop and in the fixed steps alike.
TEST_F(EngineLoop, ASwitchedOffComponentComesBackInItsPlace) {
    Engine engine;
    GameObject* g = CreateGameObject("g");
    auto* a = g->AddComponent<Sleeper>("A");
    // B sits on an object of its own, so deactivating h takes out B alone and leaves A and C
    // running.
    GameObject* h = CreateGameObject("h");
    auto* b = h->AddComponent<Sleeper>("B");
    CreateGameObject("i")->AddComponent<Sleeper>("C");
    auto frame = [&] {
        log.clear();
        engine.Step(0.02);
        return log;
    };
    using Lines = std::vector<std::string>;
    frame();
    b->SetEnabled(false);
    EXPECT_EQ(frame(), (Lines{"A.Update", "C.Update"}));
    // A updates first, so B is enabled while its own turn is still ahead and it runs in the same
    // frame.
    a->enables = b;  // before its turn
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"}));
    a->enables = nullptr;

    h->SetActive(false);
    EXPECT_EQ(frame(), (Lines{"A.Update", "C.Update"}));
    h->SetActive(true);
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"}));

    struct Stepper : Component {
        void FixedUpdate() override { Note("F.FixedUpdate"); }
    };
    auto* f = CreateGameObject("f")->AddComponent<Stepper>();
    frame();
    f->SetEnabled(false);
    EXPECT_EQ(frame(), (Lines{"A.Update", "B.Update", "C.Update"}));
    f->SetEnabled(true);
    // F was created last but comes first, because fixed steps run before the updates.
    EXPECT_EQ(frame(), (Lines{"F.FixedUpdate", "A.Update", "B.Update", "C.Update"}));
}

TEST_F(EngineLoop, ObjectCreatedDuringUpdateStartsBeforeItsFirstStepNextFrame) {
    Engine engine;
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            // Limits the spawner to one object; otherwise the second frame would add another L
            // with its own Awake and OnEnable lines.
            if (done) return;
            done = true;
            CreateGameObject("late")->AddComponent<Recorder>("L");
        }
    };
    CreateGameObject("s")->AddComponent<Spawner>();
    engine.Step(0.02);
    // The new object wakes at once, inside the spawner's Update, but gets no Start or Update in
    // the frame that created it.
    EXPECT_EQ(Filter(log, "L."), (std::vector<std::string>{"L.Awake", "L.OnEnable"}));
    log.clear();
    engine.Step(0.02);
    EXPECT_EQ(Filter(log, "L."), (std::vector<std::string>{"L.Start", "L.FixedUpdate", "L.Update"}));
}

TEST_F(EngineLoop, InstantiateBuildsTheWholeTreeThenWakesIt) {
    Engine engine;
    // The notes between the additions show when waking happens: if a component woke as it was
    // added, "Root.Awake" would come before "built root".
    Prefab prefab = [](GameObject& root) {
        root.AddComponent<Recorder>("Root");
        Note("built root");
        CreateGameObject("child", &root.transform())->AddComponent<Recorder>("Child");
        Note("built child");
    };
    GameObject* obj = Instantiate(prefab, Vec3{1, 2, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"built root", "built child", "Root.Awake", "Root.OnEnable", "Child.Awake",
                                             "Child.OnEnable"}));
    EXPECT_EQ(obj->transform().position(), (Vec3{1, 2, 0}));
    EXPECT_NE(obj->transform().Find("child"), nullptr);
}

TEST_F(EngineLoop, DestroyedObjectStaysReadableUntilEndOfFrameThenRefsReadNull) {
    Engine engine;
    struct Killer : Component {
        Ref<GameObject> target;
        bool sawAfterDestroy = false;
        void Update() override {
            if (!target) return;
            Destroy(target.Get());
            // Runs right after Destroy in the same Update, so it needs both a reference that still
            // reads as set and an object whose name can still be read.
            sawAfterDestroy = target && target->name == "victim";
        }
    };
    GameObject* victim = CreateGameObject("victim");
    victim->AddComponent<Recorder>("V");
    GameObject* child = CreateGameObject("child", &victim->transform());
    // The child and the component are watched as well as the victim itself: destroying an object
    // has to clear references to everything that goes with it.
    Ref<GameObject> childRef(child);
    Ref<Recorder> comp(victim->GetComponent<Recorder>());
    auto* killer = CreateGameObject("killer")->AddComponent<Killer>();
    killer->target = victim;
    engine.Step(0.02);
    EXPECT_TRUE(killer->sawAfterDestroy);
    EXPECT_FALSE(killer->target);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(comp);
    EXPECT_NE(std::find(log.begin(), log.end(), "V.OnDestroy"), log.end());
}

TEST_F(EngineLoop, ObjectMarkedForDestructionTakesNoFurtherSteps) {
    Engine engine;
    GameObject* a = CreateGameObject("a");
    a->AddComponent<Recorder>("A");
    engine.Step(0.02);
    log.clear();
    struct Early : Component {
        Ref<GameObject> target;
        explicit Early(GameObject* t) : target(t) {}
        // Runs again in the second frame, when the target already reads null, so the test relies
        // on Destroy accepting a null pointer.
        void FixedUpdate() override { Destroy(target.Get()); }
    };
    CreateGameObject("e")->AddComponent<Early>(a);
    engine.Step(0.02);  // Early starts and destroys A in its fixed step (A's already ran)
    engine.Step(0.02);
    // Covers both frames. In the first, the mark is set during the fixed step, before the updates,
    // and that is enough to skip A's Update in that same frame.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.Update"), 0);
}

TEST_F(EngineLoop, DeactivationDisablesAndReactivationEnablesWithoutSecondStart) {
    Engine engine;
    GameObject* parent = CreateGameObject("p");
    CreateGameObject("c", &parent->transform())->AddComponent<Recorder>("C");
    engine.Step(0.02);
    log.clear();
    parent->SetActive(false);
    engine.Step(0.02);
    // Switching off the parent reaches the component on its child, and the stepped frame adds no
    // FixedUpdate or Update.
    EXPECT_EQ(log, (std::vector<std::string>{"C.OnDisable"}));
    log.clear();
    parent->SetActive(true);
    engine.Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"C.OnEnable", "C.FixedUpdate", "C.Update"}));
}

TEST_F(EngineLoop, ComponentOnInactiveObjectWakesOnFirstActivation) {
    Engine engine;
    GameObject* g = CreateGameObject("g");
    // Has to come before AddComponent, since a component added to an active object wakes
    // immediately.
    g->SetActive(false);
    g->AddComponent<Recorder>("G");
    engine.Step(0.02);
    EXPECT_TRUE(log.empty());
    g->SetActive(true);
    // No frame is stepped in between: SetActive itself does the waking, and Start is still to
    // come.
    EXPECT_EQ(log, (std::vector<std::string>{"G.Awake", "G.OnEnable"}));
}

TEST(SceneManagerTest, BackgroundLoadReplacesSceneAndKeepsPersistentObjects) {
    Engine engine;
    int builtA = 0, builtB = 0;
    engine.scenes().Register("A", [&](Scene& s) {
        ++builtA;
        s.CreateObject("inA");
    });
    engine.scenes().Register("B", [&](Scene& s) {
        ++builtB;
        s.CreateObject("inB");
    });
    engine.scenes().LoadScene("A");
    GameObject* keeper = CreateGameObject("keeper");
    DontDestroyOnLoad(keeper);
    // A weak reference shows when the old scene's object goes, without keeping it alive.
    Ref<GameObject> inA(engine.scenes().ActiveScene().Find("inA"));
    auto op = engine.scenes().LoadSceneAsync("B");
    EXPECT_FALSE(op->isDone);
    engine.Step();
    EXPECT_FALSE(op->isDone);
    // One frame into the load the old scene is still whole; the swap comes with the second step.
    EXPECT_TRUE(inA);
    engine.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(inA);
    EXPECT_EQ(engine.scenes().ActiveSceneName(), "B");
    EXPECT_NE(engine.scenes().ActiveScene().Find("inB"), nullptr);
    // Compares addresses, so the keeper must be the same object carried over and not a rebuilt
    // one.
    EXPECT_EQ(engine.scenes().PersistentScene().Find("keeper"), keeper);
    EXPECT_EQ(builtA, 1);
    EXPECT_EQ(builtB, 1);
}

TEST(SceneManagerTest, UnknownSceneIsAnErrorAndNeverCompletes) {
    Engine engine;
    LogCapture logs;
    auto op = engine.scenes().LoadSceneAsync("Nowhere");
    engine.StepFrames(3);
    EXPECT_FALSE(op->isDone);
    // Three frames pass but one line is logged: the error is reported once, not again each frame.
    EXPECT_EQ(logs.Lines().size(), 1u);
}

TEST(TransformTest, WorldPlacementFollowsParents) {
    Engine engine;
    GameObject* p = CreateGameObject("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalScale({2, 2});
    p->transform().SetLocalRotation(90);
    GameObject* c = CreateGameObject("c", &p->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    // The child's (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and moved by the
    // parent's (10, 0), which gives (10, 2).
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);
    // Takes a world position, so the parent's placement is undone to find the local one: (0, 0)
    // less (10, 0) is (-10, 0), turned back by 90 degrees (0, 10), and divided by 2 (0, 5).
    c->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(c->transform().position().x, 0, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 0, 1e-5);
    // Re-parenting keeps the world position by default.
    c->transform().SetParent(nullptr);
    EXPECT_NEAR(c->transform().localPosition().x, 0, 1e-5);
}
