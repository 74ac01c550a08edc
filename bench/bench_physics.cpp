// One physics step of the "Main" play field with 20, 50, 80 and 150 orbs in play, beside a bare Box2D
// step of the same bodies.
//
//   PhysicsStep  what the engine does in one fixed step: every component's FixedUpdate (each
//                orb copies its body into its record, the play area times the orbs outside its
//                region, the dropper drives its body and builds the update snapshot), then the
//                world step with its transform sync and the contact reports
//   RawBox2D     b2World::Step alone, on a copy of the same bodies
//   GameWorldAlone  b2World::Step alone on the game's own world, with nothing of the game in
//                between: beside RawBox2D it tells the world's own make-up (its listener, where
//                its bodies lie in memory) from what the game's steps do to Box2D's own work (a
//                body the game keeps awake, say)
//   Frame        a whole 0.02-second frame with its one physics step: also every Update (the
//                animators, particles, preview and dropper of the frame), for comparison
//
// Every run starts from the same pile, dropped into the jar in a grid, and follows it for three
// seconds of falling, colliding and settling before it is rebuilt (outside the timing). The orbs'
// records carry levels that the catalogue does not hold, so contacts take the whole merge path
// up to its level check and the number of orbs stays what the run asks for.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "content/PlayField.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Platform.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/PlayArea.h"

namespace {

constexpr int StepsPerRun = 150;
constexpr float Dt = 0.02f;

// A live "Main" play field with a pile of orbs.
class Field {
public:
    Field() {
        folder_ = std::filesystem::temp_directory_path() / ("orbmerge-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        engine::Platform::SetPersistentDataPath(folder_);
        engine::Log::SetEnabled(false);
        engine_.AddSystem(&physics_);
        engine_.scenes().Register("Main", [](engine::Scene& s) {
            content::AddPersistentControllers(s);
            content::BuildPlayField(s);
        });
    }
    ~Field() {
        engine_.RemoveSystem(&physics_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // A fresh scene with `count` orbs in a grid above the jar's floor, set up and ready to step.
    void Reset(int count) {
        engine::Random::InitState(1234);
        engine_.scenes().LoadScene("Main");
        engine_.Step(Dt);
        auto* fruits = engine_.scenes().FindObjectOfType<game::FruitsController>();
        const int columns = 9;
        for (int i = 0; i < count; ++i) {
            int level = 1 + i % 3;
            float x = -3.2f + 0.8f * static_cast<float>(i % columns);
            float y = -4.1f + 0.8f * static_cast<float>(i / columns);
            engine::GameObject* g =
                engine::Instantiate(fruits->Fruits[static_cast<size_t>(level - 1)].Template, &fruits->transform());
            g->transform().SetPosition({x, y});
            g->GetComponent<engine::Rigidbody2D>()->SetGravityScale(1);
            g->SetActive(true);
            auto* orb = g->GetComponent<game::FruitCollision>();
            orb->Details = std::make_shared<game::Orb>();
            orb->Details->Id = engine::Guid::NewGuid();
            orb->Details->Index = static_cast<uint8_t>(20 + i);  // no two alike: no merges
            fruits->AddFruit(orb);
        }
        engine_.Step(Dt);  // their set-up
    }

    // The engine's own fixed step: every FixedUpdate, then the physics system.
    void PhysicsStep() { engine_.FixedStep(); }

    void Frame() { engine_.Step(Dt); }

    size_t OrbsInPlay() { return engine_.scenes().FindObjectOfType<game::PlayArea>()->ActiveFruits.size(); }
    engine::PhysicsWorld& physics() { return physics_; }

private:
    std::filesystem::path folder_;
    engine::Engine engine_;
    engine::PhysicsWorld physics_;
};

// Made on first use (a --dump-scene run builds it too) and torn down at the end of main, so
// that its teardown is not part of the benchmark library's exit.
std::unique_ptr<Field>& FieldSlot() {
    static std::unique_ptr<Field> field;
    return field;
}

Field& SharedField() {
    if (!FieldSlot()) FieldSlot() = std::make_unique<Field>();
    return *FieldSlot();
}

// A bare Box2D world holding copies of another world's bodies, in the same order.
std::unique_ptr<b2World> CopyOf(const b2World& from) {
    auto to = std::make_unique<b2World>(from.GetGravity());
    std::vector<const b2Body*> bodies;
    for (const b2Body* b = from.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        const b2Body* b = *it;
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.gravityScale = b->GetGravityScale();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        d.enabled = b->IsEnabled();
        d.awake = b->IsAwake();
        d.allowSleep = b->IsSleepingAllowed();
        b2Body* c = to->CreateBody(&d);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            c->CreateFixture(&fd);
        }
        b2MassData md;
        b->GetMassData(&md);
        c->SetMassData(&md);
    }
    return to;
}

// Runs `step` once per iteration, rebuilding the pile (untimed) every StepsPerRun steps;
// `reset` runs after each rebuild.
template <class Step, class Reset>
void Cycle(benchmark::State& state, Field& field, Step step, Reset reset) {
    int done = StepsPerRun;
    for (auto _ : state) {
        if (done == StepsPerRun) {
            state.PauseTiming();
            field.Reset(static_cast<int>(state.range(0)));
            reset();
            done = 0;
            state.ResumeTiming();
        }
        step();
        ++done;
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    Field& field = SharedField();
    double box2dMs = 0;
    Cycle(
        state, field,
        [&] {
            field.PhysicsStep();
            // Box2D times its own step: the share of this step spent inside b2World::Step.
            box2dMs += field.physics().world().GetProfile().step;
        },
        [] {});
    state.counters["orbs"] = static_cast<double>(field.OrbsInPlay());
    state.counters["in_box2d_us"] = box2dMs * 1000 / static_cast<double>(state.iterations());
}

void BM_RawBox2D(benchmark::State& state) {
    Field& field = SharedField();
    std::unique_ptr<b2World> raw;
    auto& physics = field.physics();
    double box2dMs = 0;
    Cycle(
        state, field,
        [&] {
            raw->Step(Dt, physics.velocityIterations, physics.positionIterations);
            box2dMs += raw->GetProfile().step;
        },
        [&] { raw = CopyOf(physics.world()); });
    state.counters["bodies"] = static_cast<double>(raw->GetBodyCount());
    state.counters["in_box2d_us"] = box2dMs * 1000 / static_cast<double>(state.iterations());
}

void BM_GameWorldAlone(benchmark::State& state) {
    Field& field = SharedField();
    auto& physics = field.physics();
    Cycle(
        state, field, [&] { physics.world().Step(Dt, physics.velocityIterations, physics.positionIterations); }, [] {});
    state.counters["orbs"] = static_cast<double>(field.OrbsInPlay());
}

void BM_Frame(benchmark::State& state) {
    Field& field = SharedField();
    Cycle(
        state, field, [&] { field.Frame(); }, [] {});
    state.counters["orbs"] = static_cast<double>(field.OrbsInPlay());
}

BENCHMARK(BM_RawBox2D)->Arg(20)->Arg(50)->Arg(80)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)->Arg(20)->Arg(50)->Arg(80)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameWorldAlone)->Arg(20)->Arg(50)->Arg(80)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(20)->Arg(50)->Arg(80)->Arg(150)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each run's time against the bare Box2D step of the same size.
// With repetitions (--benchmark_repetitions, best with --benchmark_enable_random_interleaving,
// which scripts/bench uses), each ratio is of the medians: the machine's speed drifts between
// two benchmarks' runs by more than the differences the ratios are read for.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = r.run_name.str();
            if (!median && medians_.count(name)) continue;
            if (median) medians_.insert(name);
            times_[name] = r.GetAdjustedRealTime();
            auto inBox2d = r.counters.find("in_box2d_us");
            if (inBox2d != r.counters.end()) inBox2d_[name] = inBox2d->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\nphysics step against Box2D's own step (aim: <= 1.15x)\n");
        std::printf(
            "  orbs  step us  its b2World::Step us  ratio | a copy of the bodies stepped alone us  ratio | "
            "the game's world stepped alone us | frame us\n");
        for (int n : {20, 50, 80, 150}) {
            std::string suffix = "/" + std::to_string(n);
            auto whole = times_.find("BM_PhysicsStep" + suffix);
            auto inside = inBox2d_.find("BM_PhysicsStep" + suffix);
            auto raw = times_.find("BM_RawBox2D" + suffix);
            auto alone = times_.find("BM_GameWorldAlone" + suffix);
            auto frame = times_.find("BM_Frame" + suffix);
            if (whole == times_.end() || inside == inBox2d_.end() || raw == times_.end() || alone == times_.end() ||
                frame == times_.end())
                continue;
            std::printf("  %4d %8.1f %21.1f %6.2fx | %37.1f %6.2fx | %32.1f | %8.1f\n", n, whole->second,
                        inside->second, whole->second / inside->second, raw->second, whole->second / raw->second,
                        alone->second, frame->second);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> inBox2d_;
    std::set<std::string> medians_;  // the runs whose figure is a median of repetitions
};

// The bodies of the pile after its set-up, as JSON, for stepping the same scene in other
// engines (scripts/bench runs bench/js/step.mjs with planck-js and matter-js on it).
void DumpScene(int count, const char* path) {
    Field& field = SharedField();
    field.Reset(count);
    std::FILE* out = std::fopen(path, "w");
    if (!out) return;
    const b2World& world = field.physics().world();
    std::fprintf(out,
                 "{\"gravity\":[%.9g,%.9g],\"dt\":%.9g,\"steps\":%d,\"velocityIterations\":%d,"
                 "\"positionIterations\":%d,\"bodies\":[",
                 world.GetGravity().x, world.GetGravity().y, Dt, StepsPerRun, field.physics().velocityIterations,
                 field.physics().positionIterations);
    std::vector<const b2Body*> bodies;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
    bool firstBody = true;
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        const b2Body* b = *it;
        if (!b->IsEnabled()) continue;
        std::fprintf(out,
                     "%s{\"type\":%d,\"x\":%.9g,\"y\":%.9g,\"angle\":%.9g,\"vx\":%.9g,\"vy\":%.9g,"
                     "\"gravityScale\":%.9g,\"mass\":%.9g,\"fixedRotation\":%s,\"fixtures\":[",
                     firstBody ? "" : ",", static_cast<int>(b->GetType()), b->GetPosition().x, b->GetPosition().y,
                     b->GetAngle(), b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetGravityScale(),
                     b->GetMass(), b->IsFixedRotation() ? "true" : "false");
        firstBody = false;
        bool firstFixture = true;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const b2Shape* shape = f->GetShape();
            std::fprintf(out, "%s{\"sensor\":%s,\"friction\":%.9g,\"restitution\":%.9g,\"density\":%.9g,",
                         firstFixture ? "" : ",", f->IsSensor() ? "true" : "false", f->GetFriction(),
                         f->GetRestitution(), f->GetDensity());
            firstFixture = false;
            if (shape->GetType() == b2Shape::e_circle) {
                auto* c = static_cast<const b2CircleShape*>(shape);
                std::fprintf(out, "\"circle\":[%.9g,%.9g,%.9g]}", c->m_p.x, c->m_p.y, c->m_radius);
            } else if (shape->GetType() == b2Shape::e_polygon) {
                auto* p = static_cast<const b2PolygonShape*>(shape);
                std::fprintf(out, "\"polygon\":[");
                for (int i = 0; i < p->m_count; ++i)
                    std::fprintf(out, "%s[%.9g,%.9g]", i ? "," : "", p->m_vertices[i].x, p->m_vertices[i].y);
                std::fprintf(out, "]}");
            } else if (shape->GetType() == b2Shape::e_edge) {
                auto* e = static_cast<const b2EdgeShape*>(shape);
                std::fprintf(out, "\"edge\":[[%.9g,%.9g],[%.9g,%.9g]]}", e->m_vertex1.x, e->m_vertex1.y, e->m_vertex2.x,
                             e->m_vertex2.y);
            } else {
                std::fprintf(out, "\"other\":true}");
            }
        }
        std::fprintf(out, "]}");
    }
    std::fprintf(out, "]}\n");
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    // --dump-scene=N:FILE writes the pile of N orbs and stops.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--dump-scene=", 0) == 0) {
            std::string value = arg.substr(13);
            size_t colon = value.find(':');
            if (colon == std::string::npos) return 2;
            DumpScene(std::atoi(value.substr(0, colon).c_str()), value.c_str() + colon + 1);
            FieldSlot().reset();
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    FieldSlot().reset();
    return 0;
}
