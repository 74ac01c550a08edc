// The checks of a checked build: a caller that breaks one of the engine's contracts stops there,
// with the place, the condition and the reason on stderr, instead of reading freed memory or
// carrying on with a half-made state. In the release build the checks are not there at all.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

class Probe : public Component {};

TEST(Checks, TheConditionIsEvaluatedOnceWhenChecksAreOnAndNeverWhenOff) {
    int evaluated = 0;
    ORB_ASSERT(++evaluated > 0, "counts its evaluations");
    ORB_EXPECTS(++evaluated > 0, "counts its evaluations");
    EXPECT_EQ(evaluated, ORB_CHECKED ? 2 : 0);
}

class BrokenContracts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ORB_CHECKED) GTEST_SKIP() << "checks are compiled out of this build";
        // The sanitizer builds run threads of their own; a fresh process per death is safe there.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(BrokenContracts, EachStopsWithWhereWhatAndWhy) {
    struct Case {
        const char* name;
        std::function<void()> misuse;
        const char* report;  // what stderr shows
    };
    const std::vector<Case> cases = {
        {"a null reference dereferenced",
         [] {
             Ref<GameObject> none;
             (void)(*none).name;
         },
         "Object.h:[0-9]+: check failed: target != nullptr: dereference of a null or destroyed Ref"},
        {"a member reached through a reference whose object was destroyed",
         [] {
             Engine engine;
             Ref<GameObject> gone = CreateGameObject("gone");
             Destroy(gone.Get());
             engine.Step();
             (void)gone->name;
         },
         "Object.h:[0-9]+: check failed: target != nullptr: member access through a null or destroyed Ref"},
        {"a component added to an object being destroyed",
         [] {
             Engine engine;
             GameObject* g = CreateGameObject("leaving");
             Destroy(g);
             g->AddComponent<Probe>();
         },
         "GameObject.cpp:[0-9]+: check failed: !destroyRequested_: component added to an object being destroyed"},
        {"a child index past the last child",
         [] {
             Engine engine;
             GameObject* parent = CreateGameObject("parent");
             CreateGameObject("only", &parent->transform());
             (void)parent->transform().GetChild(1);
         },
         "GameObject.h:[0-9]+: check failed: .*: child index out of range"},
        {"a negative child index",
         [] {
             Engine engine;
             (void)CreateGameObject("lonely")->transform().GetChild(-1);
         },
         "child index out of range"},
        {"the engine asked for while none exists", [] { (void)Engine::Current(); },
         "Engine.cpp:[0-9]+: check failed: current != nullptr: the engine is asked for while none exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.misuse(), c.report);
    }
}

TEST(Contracts, WhatTheyAllowStillRunsInEveryBuild) {
    Engine engine;
    GameObject* parent = CreateGameObject("parent");
    CreateGameObject("first", &parent->transform());
    Ref<GameObject> ref = parent;
    EXPECT_EQ((*ref).name, "parent");
    EXPECT_EQ(ref->transform().GetChild(0)->gameObject().name, "first");
    // Until the frame ends, an object whose destruction was asked for is still there to read.
    Destroy(parent);
    EXPECT_EQ(ref->name, "parent");
    EXPECT_EQ(ref->transform().childCount(), 1);
    engine.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace
