// Fireworks on game time and particle effects that sound on births and deaths.
#include <set>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/FireworkController.h"
#include "game/audio/ParticleSoundEffect.h"
#include "game/playfield/Links.h"
#include "tests/game/audio/AudioFixture.h"

using namespace audiotest;

namespace {

// One frame at 60 per second, about 0.0167 s. It is also the most by which a launch may trail its
// delay in the burst test.
constexpr double Frame = 1.0 / 60;

// Adds a firework controller with three spawn points and two templates. The templates differ in
// duration, 0.5 s and 0.8 s, which is how the tests tell from a copy which template made it.
class Fireworks : public AudioFixture {
protected:
    void Build(Scene& s) override {
        AudioFixture::Build(s);
        GameObject* object = s.CreateObject("Fireworks");
        auto* fireworks = object->AddComponent<FireworkController>();
        for (float x : {-4.0f, 0.0f, 4.0f}) {
            GameObject* point = s.CreateObject("Spawn", &object->transform());
            point->transform().SetLocalPosition({x, 2});
            fireworks->SpawnPoints.emplace_back(point);
        }
        for (float duration : {0.5f, 0.8f})
            fireworks->Fireworks.push_back([duration](GameObject& g) {
                // The object is switched off before the particle system is added, so the fields
                // below are set while it is inactive. The copy that CreateFirework returns is
                // already playing.
                g.SetActive(false);
                auto* p = g.AddComponent<ParticleSystem>();
                p->playOnAwake = false;
                p->looping = false;
                p->duration = duration;
                // With no steady rate, the burst of five is the one source of particles.
                p->rateOverTime = 0;
                p->burstCount = 5;
            });
    }
    static FireworkController& Controller() {
        return *Engine::Current().scenes().FindObjectOfType<FireworkController>();
    }
    // Copies are recognised by their object name. Those already marked for destruction are left
    // out, since a search may still find them.
    static std::vector<GameObject*> Launched() {
        std::vector<GameObject*> out;
        for (auto* p : Engine::Current().scenes().FindObjectsOfType<ParticleSystem>())
            if (p->gameObject().name == "Firework" && !p->gameObject().IsDestroyRequested())
                out.push_back(&p->gameObject());
        return out;
    }
};

TEST_F(Fireworks, ABurstLaunchesOneAtOnceAndEachNextAfterTheDelayOfGameTime) {
    Start();
    ASSERT_TRUE(PlayfieldLinks::CreateManyFireworkDelayed);
    PlayfieldLinks::CreateManyFireworkDelayed(4, 0.1f);  // what a level-9 merge asks for
    EXPECT_EQ(Launched().size(), 1u);
    std::vector<double> launchedAt{Time::time()};
    size_t seen = 1;
    // Running to 0.6 s leaves room for all four launches: even if each of the three gaps is a
    // frame late, the last comes about 0.35 s after the first. That is also before the
    // shortest-lived copy ends at 0.5 s, so no launch is hidden by one that went.
    while (Time::time() < 0.6) {
        engine_.Step(Frame);
        // Copies live 0.5 or 0.8 s; count launches by the ones ever seen.
        static std::set<GameObject*> all;
        // The set is static so that it keeps its contents from one pass of the loop to the next.
        // The first copy merely brings its size to 1, equal to seen, and so is not recorded twice.
        for (auto* g : Launched()) all.insert(g);
        if (all.size() > seen) {
            seen = all.size();
            launchedAt.push_back(Time::time());
        }
    }
    ASSERT_EQ(launchedAt.size(), 4u);
    // Six frames make 0.1 s, so rounding decides whether a launch falls on the sixth or the
    // seventh frame. The bounds accept both, and 1e-6 absorbs the error of summed frame times.
    for (size_t i = 1; i < 4; ++i) {
        double gap = launchedAt[i] - launchedAt[i - 1];
        EXPECT_GE(gap, 0.1 - 1e-6);          // never early
        EXPECT_LT(gap, 0.1 + Frame + 1e-6);  // on the first frame after it
    }
}

TEST_F(Fireworks, TheRoutineEndsOneDelayAfterTheLastAndCountsOfZeroLaunchNothing) {
    Start();
    Controller().StartCoroutine(Controller().CreateManyFireworkDelayed(0, 0.1f));
    Controller().StartCoroutine(Controller().CreateManyFireworkDelayed(-3, 0.1f));
    EXPECT_TRUE(Launched().empty());
    // The launches come at 0 and 0.25 s and a last wait ends at 0.5 s. The check at 0.26 s
    // therefore finds the routine running, and the one at 0.52 s finds it finished.
    RoutineHandle burst = Controller().StartCoroutine(Controller().CreateManyFireworkDelayed(2, 0.25f));
    engine_.StepSeconds(0.26);
    EXPECT_TRUE(Controller().IsRunning(burst));  // two launched, waiting its last delay
    engine_.StepSeconds(0.26);
    EXPECT_FALSE(Controller().IsRunning(burst));
}

TEST_F(Fireworks, ABurstStandsWhileGameTimeStands) {
    Start();
    Controller().CreateManyFirework(3, 0.1f);
    // The first launch happened within the call itself. The other two wait on game time, so a full
    // second at scale zero adds none, and 0.25 s at scale one covers both waits of 0.1 s.
    Time::SetTimeScale(0);
    engine_.StepSeconds(1);
    EXPECT_EQ(Launched().size(), 1u);
    Time::SetTimeScale(1);
    engine_.StepSeconds(0.25);
    EXPECT_EQ(Launched().size(), 3u);
}

TEST_F(Fireworks, CopiesSitNearTheirSpawnPointAndGoAfterTheirDuration) {
    Start();
    std::set<Transform*> points;
    for (auto& p : Controller().SpawnPoints) points.insert(&p->transform());
    // The draws come in order: template, spawn point, x, y.
    std::mt19937 replay = Controller().random();
    // The copied generator repeats the controller's draws without advancing the real one. An extra
    // draw, a new order or another distribution type or range in CreateFirework would put the two
    // out of step for the copies that follow.
    for (int i = 0; i < 40; ++i) {
        size_t kind = std::uniform_int_distribution<size_t>(0, 1)(replay);
        size_t point = std::uniform_int_distribution<size_t>(0, 2)(replay);
        float x = std::uniform_real_distribution<float>(-1.5f, 1.5f)(replay);
        float y = std::uniform_real_distribution<float>(-0.2f, 0.2f)(replay);
        GameObject* copy = Controller().CreateFirework();
        ASSERT_NE(copy, nullptr);
        Vec3 local = copy->transform().localPosition();
        EXPECT_EQ(copy->transform().parent(), &Controller().SpawnPoints[point]->transform());
        EXPECT_FLOAT_EQ(local.x, x);
        EXPECT_FLOAT_EQ(local.y, y);
        EXPECT_LE(std::abs(local.x), 1.5f);
        EXPECT_LE(std::abs(local.y), 0.2f);
        EXPECT_EQ(copy->GetComponent<ParticleSystem>()->duration, kind == 0 ? 0.5f : 0.8f);
        EXPECT_TRUE(copy->GetComponent<ParticleSystem>()->isPlaying());
    }
    EXPECT_EQ(Launched().size(), 40u);
    engine_.StepSeconds(0.55);
    size_t left = Launched().size();
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, 40u);  // the 0.5-second kind has gone, the 0.8-second kind not yet
    for (auto* g : Launched()) EXPECT_EQ(g->GetComponent<ParticleSystem>()->duration, 0.8f);
    // 0.55 + 0.3 = 0.85 s, past the longer duration as well.
    engine_.StepSeconds(0.3);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(Fireworks, WithoutTemplatesOrPlacesALaunchIsLoggedAndNothingBreaks) {
    Start();
    // The three spawn points stay, so one empty list is enough for the null result and the log
    // line.
    Controller().Fireworks.clear();
    EXPECT_EQ(Controller().CreateFirework(), nullptr);
    EXPECT_TRUE(log_.Contains("A firework was asked for, but there are no firework templates or spawn points"));
}

// Watches a particle system whose count changes just when a test calls Emit or Clear: it emits
// nothing by itself, and a lifetime of 100 s outlasts the tests.
class ParticleSounds : public AudioFixture {
protected:
    void SetUp() override {
        // The scene must be loaded first, because Settings goes through the controller's instance.
        Start();
        Settings().MasterVolume().SetValue(1);
        GameObject* g = CreateGameObject("Sparks");
        effect_ = g->AddComponent<ParticleSystem>();
        effect_->playOnAwake = false;
        effect_->rateOverTime = 0;
        effect_->startLifetime = 100;
        sound_ = g->AddComponent<ParticleSoundEffect>();
        sound_->BornSound = {born_};
        sound_->DieSound = {died_, diedToo_};
        // One frame passes with no particles, so the sound component starts from a count of zero.
        // The history is then emptied, leaving just what the test itself causes.
        engine_.Step(Frame);
        backend().ClearHistory();
    }
    ParticleSystem* effect_ = nullptr;
    ParticleSoundEffect* sound_ = nullptr;
    AudioClipRef born_ = Clip("Born", 0.1), died_ = Clip("Died", 0.1), diedToo_ = Clip("DiedToo", 0.1);
};

TEST_F(ParticleSounds, BirthsAndDeathsOfAFrameEachPlayThatManyOneShotsOfOneClip) {
    effect_->Emit(2);
    engine_.Step(Frame);
    ASSERT_EQ(backend().PlaysOf("Born").size(), 2u);
    backend().ClearHistory();

    effect_->Emit(5);  // 2 -> 7
    engine_.Step(Frame);
    auto born = backend().PlaysOf("Born");
    ASSERT_EQ(born.size(), 5u);
    for (auto& p : born) {
        EXPECT_GE(p.volume, 0.01f);
        EXPECT_LE(p.volume, 0.03f);
    }
    EXPECT_EQ(sound_->CurrentNumberOfParticles, 7);

    effect_->Clear();  // 7 -> 0: seven of one death clip, louder
    engine_.Step(Frame);
    // The history was last cleared before the five births, so it now holds 5 + 7 = 12 plays, and
    // indices 5 to 11 are the deaths.
    auto& history = backend().History();
    ASSERT_EQ(history.size(), 12u);
    std::set<std::string> clips;
    for (size_t i = 5; i < 12; ++i) {
        clips.insert(history[i].clip);
        EXPECT_GE(history[i].volume, 0.075f);
        EXPECT_LE(history[i].volume, 0.1f);
    }
    // Two death clips are on offer, yet all seven plays use the same one: the clip is chosen once
    // for the frame, not for each particle.
    EXPECT_EQ(clips.size(), 1u);
}

// A run that draws nothing makes no particles for the picture, but a sound that follows them
// keeps its effect's particles alive.
TEST_F(ParticleSounds, ARunThatDrawsNothingStillHearsItsParticles) {
    engine_.SetDrawing(false);
    GameObject* g = CreateGameObject("Headless sparks");
    auto* effect = g->AddComponent<ParticleSystem>();
    effect->playOnAwake = false;
    effect->startLifetime = 100;
    g->AddComponent<ParticleSoundEffect>()->BornSound = {born_};
    engine_.Step(Frame);
    backend().ClearHistory();
    effect->Emit(2);
    engine_.Step(Frame);
    // The count shows that the particles themselves are kept alive with drawing off, not just that
    // a sound was made.
    EXPECT_EQ(effect->particleCount(), 2);
    EXPECT_EQ(backend().PlaysOf("Born").size(), 2u);
}

TEST_F(ParticleSounds, OnlyTheNetChangeOfAFrameCountsAndEmptyListsAreSilent) {
    effect_->Emit(3);
    engine_.Step(Frame);
    backend().ClearHistory();
    // Both calls fall between two steps, so the component sees 3 before and 3 after. It compares
    // counts and does not follow single particles.
    effect_->Clear();
    effect_->Emit(3);  // three went, three came: no change
    engine_.Step(Frame);
    EXPECT_TRUE(backend().History().empty());

    // With no death clips the fall from 3 to 0 is silent, but the remembered count must still drop
    // to 0. Were it left at 3, the next single birth would look like two deaths and play no Born.
    sound_->DieSound.clear();
    effect_->Clear();
    engine_.Step(Frame);
    EXPECT_TRUE(backend().History().empty());
    effect_->Emit(1);
    engine_.Step(Frame);
    EXPECT_EQ(backend().PlaysOf("Born").size(), 1u);
}

}  // namespace
