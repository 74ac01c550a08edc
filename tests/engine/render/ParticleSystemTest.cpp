// The particle emitter: cycles, bursts and rates, stopping, game time, forces, families of
// systems, and what it draws.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "tests/support/RenderTestSupport.h"

using namespace engine;

namespace {
// Each test gets its own engine, and time passes only when a test steps it, so expected counts can
// be worked out from bursts, rates and lifetimes. Most tests pick a lifetime longer than the run,
// which makes the live count equal to the number emitted so far.
class Particles : public ::testing::Test {
protected:
    // Configured while not yet woken: built under an inactive parent, then activated.
    template <class F>
    ParticleSystem* Built(F configure) {
        // The child sits under an inactive holder when the component is added, so it cannot wake
        // yet. configure therefore sets playOnAwake, burst and the rest before activation reads
        // them; configuring an already active object would let it start on its default values.
        GameObject* holder = CreateGameObject("holder");
        holder->SetActive(false);
        GameObject* g = CreateGameObject("fx", &holder->transform());
        auto* p = g->AddComponent<ParticleSystem>();
        configure(*p);
        holder->SetActive(true);
        return p;
    }
    // Steps of a hundredth of a second keep births and deaths within about 0.01 s of their exact
    // time, which the tolerances below rely on.
    void Seconds(double s) { engine.StepSeconds(s, 0.01); }
    Engine engine;
};
}  // namespace

// The lifetime of 10 s outlasts the test, so no death hides a missing or surplus birth.
TEST_F(Particles, BurstAtTheStartAndRateDuringTheCycle) {
    auto* p = Built([](ParticleSystem& s) {
        s.burstCount = 5;
        s.rateOverTime = 10;
        s.duration = 1;
        s.looping = false;
        s.startLifetime = 10;
    });
    EXPECT_TRUE(p->isPlaying());
    engine.Step(0.01);
    // After 0.01 s the rate of 10 per second has earned only a tenth of a particle, so the count
    // is exactly the burst.
    EXPECT_EQ(p->particleCount(), 5);
    Seconds(0.99);
    // Five from the burst plus 10 per second over the one-second cycle make 15; the margin of one
    // allows for a fraction still owed when the cycle closes.
    EXPECT_NEAR(p->particleCount(), 15, 1);
    EXPECT_FALSE(p->isEmitting());
    Seconds(1);
    EXPECT_NEAR(p->particleCount(), 15, 1);  // nothing more after the one cycle
    EXPECT_TRUE(p->isPlaying());             // still playing while particles live
}

// The particles live 0.3 s and the cycle lasts 0.5 s. The checks at 0.2, 0.4 and 0.6 s thus fall
// before either end, between the two, and after both; playing ends only when the cycle is over and
// no particle is left.
TEST_F(Particles, NonLoopingSystemStopsPlayingWhenItsLastParticleDies) {
    auto* p = Built([](ParticleSystem& s) {
        s.burstCount = 3;
        s.rateOverTime = 0;
        s.duration = 0.5f;
        s.looping = false;
        s.startLifetime = 0.3f;
    });
    Seconds(0.2);
    EXPECT_EQ(p->particleCount(), 3);
    Seconds(0.2);
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_TRUE(p->isPlaying());  // the cycle is not over yet
    Seconds(0.2);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isStopped());
}

// A run that draws nothing skips the particles, which only the picture shows, unless something
// reads them; the cycle runs and ends as in a drawn run either way.
TEST_F(Particles, ARunThatDrawsNothingMakesNoParticlesUnlessTheyAreRead) {
    // One row per reason to simulate: the run draws, or the system is marked as read. The last row
    // has neither and must stay at zero.
    struct Case {
        bool drawing, read;
        int burst;  // particles after the first step, and again after an Emit of three
    };
    for (Case c : {Case{true, false, 5}, Case{false, true, 5}, Case{false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "drawing " << c.drawing << ", read " << c.read);
        // Drawing is switched before the system is built, so its very first step already runs in
        // the mode under test.
        engine.SetDrawing(c.drawing);
        auto* p = Built([&](ParticleSystem& s) {
            s.burstCount = 5;
            s.rateOverTime = 0;
            s.duration = 0.5f;
            s.looping = false;
            s.startLifetime = 0.3f;
            s.simulateWithoutDrawing = c.read;
        });
        engine.Step(0.01);
        EXPECT_EQ(p->particleCount(), c.burst);
        p->Emit(3);
        // An explicit Emit is skipped under the same condition as the burst: 5 + 3 = 8 where
        // particles are simulated, otherwise still 0.
        EXPECT_EQ(p->particleCount(), c.burst ? c.burst + 3 : 0);
        EXPECT_TRUE(p->isEmitting());
        // 0.6 s more passes both the 0.5 s cycle and the 0.3 s lifetime, so all three rows must
        // end in the same stopped, empty state.
        Seconds(0.6);
        EXPECT_FALSE(p->isEmitting());
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(p->particleCount(), 0);
        // The step after Destroy carries the destruction out, so the next row starts without this
        // system.
        Destroy(&p->gameObject());
        engine.Step(0.01);
    }
}

TEST_F(Particles, LoopingRepeatsTheBurstEveryCycle) {
    auto* p = Built([](ParticleSystem& s) {
        s.burstCount = 4;
        s.rateOverTime = 0;
        s.duration = 0.5f;
        s.startLifetime = 10;
    });
    engine.Step(0.01);
    EXPECT_EQ(p->particleCount(), 4);
    Seconds(0.5);
    // At about 0.51 s the second cycle has just begun, adding a second burst of four.
    EXPECT_EQ(p->particleCount(), 8);
    Seconds(1.0);
    // By about 1.51 s cycles have begun at 0, 0.5, 1.0 and 1.5 s: four bursts of four.
    EXPECT_EQ(p->particleCount(), 16);
    // A frame longer than several cycles still owes every burst.
    p->Simulate(1.5f);
    // The single call goes from about 1.51 to 3.01 s and crosses the cycle starts at 2.0, 2.5 and
    // 3.0 s, so three bursts add 12 to the 16.
    EXPECT_EQ(p->particleCount(), 28);
}

TEST_F(Particles, StopEndsEmissionAndClearEndsTheParticles) {
    auto* p = Built([](ParticleSystem& s) {
        s.rateOverTime = 100;
        s.startLifetime = 0.5f;
    });
    Seconds(0.3);
    int live = p->particleCount();
    // About 30 are born in 0.3 s at 100 per second, and none has reached its 0.5 s lifetime; 20 is
    // a loose lower bound.
    EXPECT_GT(live, 20);
    p->Stop();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->isStopped());  // particles still fly
    Seconds(0.1);
    // Without new births the count can only stay or fall.
    EXPECT_LE(p->particleCount(), live);
    Seconds(0.5);
    // 0.6 s after Stop even the youngest particle has outlived its 0.5 s.
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_TRUE(p->isStopped());

    p->Play();
    Seconds(0.1);
    EXPECT_GT(p->particleCount(), 0);
    // With the second argument set the live particles go at once, where the plain Stop above left
    // them to die of age.
    p->Stop(true, true);
    EXPECT_EQ(p->particleCount(), 0);
}

TEST_F(Particles, PlayOnAwakeOffWaitsForPlayAndPlayWhilePlayingChangesNothing) {
    auto* p = Built([](ParticleSystem& s) {
        s.playOnAwake = false;
        s.burstCount = 2;
        s.rateOverTime = 0;
        s.startLifetime = 10;
        s.duration = 5;
    });
    Seconds(0.5);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 0);
    p->Play();
    engine.Step(0.01);
    p->Play();  // no new cycle, no new burst
    engine.Step(0.01);
    // Had the second Play restarted the cycle, its burst would have made this four.
    EXPECT_EQ(p->particleCount(), 2);
    // Emit works whether or not the system plays.
    p->Stop();
    p->Emit(3);
    EXPECT_EQ(p->particleCount(), 5);
    // A stopped, empty system rests; what it emits then still ages and dies.
    p->Stop(true, true);
    Seconds(0.1);
    p->Emit(1);
    // The particle lives 10 s, so it is still there at 9.5 s and gone at 10.5 s. This fails if a
    // system that has come to rest is not stepped again once Emit gives it a particle.
    Seconds(9.5);
    EXPECT_EQ(p->particleCount(), 1);
    Seconds(1);
    EXPECT_EQ(p->particleCount(), 0);
}

TEST_F(Particles, RunOnGameTimeUnlessToldOtherwise) {
    auto* gameTime = Built([](ParticleSystem& s) {
        s.rateOverTime = 50;
        s.startLifetime = 10;
    });
    auto* realTime = Built([](ParticleSystem& s) {
        s.rateOverTime = 50;
        s.startLifetime = 10;
        s.useUnscaledTime = true;
    });
    Seconds(0.2);
    int g = gameTime->particleCount(), r = realTime->particleCount();
    // The age is kept as well as the count, because a frozen count alone would not show that the
    // living particles stopped ageing.
    float age = gameTime->particles().front().age;
    Time::SetTimeScale(0);
    Seconds(0.5);
    EXPECT_EQ(gameTime->particleCount(), g);
    EXPECT_FLOAT_EQ(gameTime->particles().front().age, age);
    // At 50 per second the unscaled system gains about 25 in the half second during which game
    // time stands still.
    EXPECT_GT(realTime->particleCount(), r + 20);
}

TEST_F(Particles, CapGravityDirectionAndSpace) {
    auto* capped = Built([](ParticleSystem& s) {
        s.maxParticles = 7;
        s.burstCount = 20;
        s.startLifetime = 10;
    });
    engine.Step(0.01);
    // The burst asks for 20, and maxParticles cuts it to 7.
    EXPECT_EQ(capped->particleCount(), 7);

    // Thrown along +x with gravity: they move right and fall.
    auto* thrown = Built([](ParticleSystem& s) {
        s.burstCount = 10;
        s.rateOverTime = 0;
        s.startSpeed = 2;
        s.direction = 0;
        s.spread = 0;
        s.gravityModifier = 1;
        s.startLifetime = 10;
    });
    Seconds(0.5);
    // After 0.5 s at speed 2 each particle is 1 unit along x, falls at about 4.9 units per second
    // and has dropped about 1.2 units. The margins cover one step of 0.01 s more or less.
    for (const auto& q : thrown->particles()) {
        EXPECT_NEAR(q.position.x, 1.0f, 0.05f);
        EXPECT_NEAR(q.velocity.y, -9.81f * 0.5f, 0.1f);
        EXPECT_LT(q.position.y, -1.0f);
    }

    // World particles stay where they were born; local ones move with the emitter.
    auto* world = Built([](ParticleSystem& s) {
        s.burstCount = 1;
        s.rateOverTime = 0;
        s.startSpeed = 0;
        s.startLifetime = 10;
    });
    auto* local = Built([](ParticleSystem& s) {
        s.burstCount = 1;
        s.rateOverTime = 0;
        s.startSpeed = 0;
        s.startLifetime = 10;
        s.simulationSpace = ParticleSimulationSpace::Local;
    });
    engine.Step(0.01);
    // The emitters move only after the first step has given birth at the origin. The world
    // particle keeps that position; the local one also reads (0, 0), but relative to an emitter
    // now standing at x = 3.
    world->transform().SetPosition({3, 0, 0});
    local->transform().SetPosition({3, 0, 0});
    engine.Step(0.01);
    EXPECT_EQ(world->particles().front().position, (Vec2{0, 0}));
    EXPECT_EQ(local->particles().front().position, (Vec2{0, 0}));  // in the emitter's space
}

TEST_F(Particles, PlayAndStopReachChildSystemsWhenAsked) {
    GameObject* root = CreateGameObject("firework");
    // The root stays inactive until playOnAwake is off on both systems; otherwise they could start
    // by themselves and hide what Play reaches.
    root->SetActive(false);
    auto* parent = root->AddComponent<ParticleSystem>();
    auto* child = CreateGameObject("sparks", &root->transform())->AddComponent<ParticleSystem>();
    parent->playOnAwake = child->playOnAwake = false;
    root->SetActive(true);

    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    // The parent is already playing, yet the call must still be passed on to the child.
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    parent->Stop();
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
}

TEST_F(Particles, EffectsDoNotDisturbTheEnginesRandomSequence) {
    Random::InitState(42);
    float first = Random::Value();
    Random::InitState(42);
    auto* p = Built([](ParticleSystem& s) {
        // Ranges for speed and size make every one of the particles need random draws, so a draw
        // from the shared sequence would show.
        s.burstCount = 50;
        s.startSpeed = MinMax(1, 3);
        s.startSize = MinMax(0.1f, 0.4f);
    });
    Seconds(0.5);
    EXPECT_GT(p->particleCount(), 0);
    // The seed was set again before the effect ran, so an exact match means that nothing was taken
    // from Random in between.
    EXPECT_EQ(Random::Value(), first);
}

TEST(MinMaxValue, DrawsWithinItsRange) {
    // A fixed seed makes the 200 draws below the same in every run.
    std::minstd_rand random(7);
    EXPECT_EQ(MinMax(2.5f).Draw(random), 2.5f);
    EXPECT_EQ(MinMax(3, 1).Draw(random), 3.0f);  // a reversed range is its lower end
    for (int i = 0; i < 200; ++i) {
        float v = MinMax(-1, 2).Draw(random);
        EXPECT_GE(v, -1);
        EXPECT_LE(v, 2);
    }
}

using ParticleDrawing = OffscreenStage;

TEST_F(ParticleDrawing, ParticlesShowInTheirColourAndFadeOverTheirLife) {
    GameObject* g = Make("fx", {2, 0});
    g->SetActive(false);
    auto* p = g->AddComponent<ParticleSystem>();
    p->burstCount = 1;
    p->rateOverTime = 0;
    // With no speed and a size of 2 the particle stays over the sampled point (2, 0), so a change
    // of colour there comes from fading and not from movement.
    p->startSpeed = 0;
    p->startSize = 2;
    p->startLifetime = 1;
    p->looping = false;
    p->startColor = {1, 0, 0, 1};
    g->SetActive(true);
    engine.Step(0.01);
    Color fresh = At({2, 0});
    EXPECT_GT(fresh.r, 0.9f);
    EXPECT_LT(fresh.g + fresh.b, 0.05f);
    EXPECT_TRUE(ColorIs(At({-2, 0}), Background));
    engine.StepSeconds(0.5, 0.01);
    Color older = At({2, 0});
    EXPECT_NEAR(older.r, 0.5f, 0.1f);  // half its life: half faded
    engine.StepSeconds(0.6, 0.01);
    // About 1.11 s have passed since birth, beyond the lifetime of 1 s, so nothing is left to
    // draw.
    EXPECT_TRUE(ColorIs(At({2, 0}), Background));
}
