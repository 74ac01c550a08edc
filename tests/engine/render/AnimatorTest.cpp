// Animators: parameters drive transitions between clips; clip events and ends call back; the
// chosen time (game or unscaled) drives them.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Animator.h"

using namespace engine;

namespace {

struct Rig {
    Animator* animator;
    float value = -1;
    std::vector<std::string> events;
};

// "Idle" -> (bool Open) -> "Opening" 0.2 s -> (at end) "Open"; "Open" -> (trigger Close) -> "Idle".
void Wire(Rig& rig) {
    Animator& a = *rig.animator;
    a.AddState("Idle", {0, false, [&rig](GameObject&, float) { rig.value = 0; }, {}});
    a.AddState("Opening", {0.2f,
                           false,
                           [&rig](GameObject&, float t) { rig.value = t; },
                           {{0.5f, [&rig] { rig.events.push_back("half"); }},
                            {1.0f, [&rig] { rig.events.push_back("opened"); }}}});
    a.AddState("Open", {0, false, [&rig](GameObject&, float) { rig.value = 1; }, {}});
    a.AddTransition({"Idle", "Opening", {{"Open", false, true}}, false});
    a.AddTransition({"Opening", "Open", {}, true});
    a.AddTransition({"Open", "Idle", {{"Close", true, true}}, false});
}

}  // namespace

TEST(AnimatorTest, BoolStartsClipEventsFireOnceAndEndMovesOn) {
    Engine engine;
    Rig rig;
    rig.animator = CreateGameObject("a")->AddComponent<Animator>();
    Wire(rig);
    rig.animator->SetDefaultState("Idle");
    rig.animator->Play("Idle");
    std::vector<std::string> ended;
    int tag;
    rig.animator->OnClipEnd.Add(&ended, &tag, [&](const std::string& s) { ended.push_back(s); });

    engine.StepFrames(3, 0.02);
    EXPECT_EQ(rig.animator->CurrentState(), "Idle");
    rig.animator->SetBool("Open", true);
    engine.Step(0.05);
    EXPECT_EQ(rig.animator->CurrentState(), "Opening");
    EXPECT_NEAR(rig.value, 0.25f, 1e-4);
    EXPECT_TRUE(rig.events.empty());
    engine.Step(0.1);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"half"}));
    engine.StepFrames(5, 0.05);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"half", "opened"}));
    // Zero-length holding clips end at once as well.
    EXPECT_EQ(ended, (std::vector<std::string>{"Idle", "Opening", "Open"}));
    EXPECT_EQ(rig.animator->CurrentState(), "Open");
    EXPECT_EQ(rig.value, 1.0f);
}

TEST(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
    Engine engine;
    Rig rig;
    rig.animator = CreateGameObject("a")->AddComponent<Animator>();
    Wire(rig);
    rig.animator->Play("Open");
    rig.animator->SetTrigger("Close");
    engine.Step(0.02);
    EXPECT_EQ(rig.animator->CurrentState(), "Idle");
    // The trigger is gone: opening and finishing does not fall straight back to Idle.
    rig.animator->SetBool("Open", true);
    engine.StepFrames(10, 0.05);
    EXPECT_EQ(rig.animator->CurrentState(), "Open");
}

// Only the transitions that can leave the current state are looked at: those from it, and those
// from any state to another; one added while in a state counts at once.
TEST(AnimatorTest, TransitionsLeaveOnlyTheirOwnStateAndAnyStateOnesNeverReenter) {
    Engine engine;
    auto* a = CreateGameObject("a")->AddComponent<Animator>();
    for (const char* name : {"A", "B", "C"}) a->AddState(name, {1.0f, true, nullptr, {}});
    a->Play("A");
    a->SetBool("Go", true);
    engine.Step(0.02);
    EXPECT_EQ(a->CurrentState(), "A");  // nothing leaves A yet

    a->AddTransition({"A", "B", {{"Go", false, true}}, false});
    engine.Step(0.02);
    EXPECT_EQ(a->CurrentState(), "B");

    a->AddTransition({"", "C", {{"Panic", true, true}}, false});
    a->AddTransition({"C", "A", {{"Calm", true, true}}, false});
    a->SetTrigger("Panic");
    engine.Step(0.02);
    EXPECT_EQ(a->CurrentState(), "C");
    // From any state means from any other: in C it is not taken, and its trigger waits.
    a->SetTrigger("Panic");
    engine.Step(0.02);
    EXPECT_EQ(a->CurrentState(), "C");
    // Back in A, Go still holds: on to B, then the waiting trigger takes it to C.
    a->SetTrigger("Calm");
    engine.Step(0.02);
    EXPECT_EQ(a->CurrentState(), "C");
    a->SetBool("Go", false);
    a->SetTrigger("Calm");
    engine.Step(0.02);
    EXPECT_EQ(a->CurrentState(), "A");
}

TEST(AnimatorTest, UnscaledAnimatorMovesWhileGameTimeStandsAndGameTimeOneWaits) {
    Engine engine;
    Rig scaled, unscaled;
    scaled.animator = CreateGameObject("s")->AddComponent<Animator>();
    unscaled.animator = CreateGameObject("u")->AddComponent<Animator>();
    unscaled.animator->updateMode = Animator::UpdateMode::UnscaledTime;
    Wire(scaled);
    Wire(unscaled);
    scaled.animator->Play("Idle");
    unscaled.animator->Play("Idle");
    scaled.animator->SetBool("Open", true);
    unscaled.animator->SetBool("Open", true);
    Time::SetTimeScale(0);
    engine.StepFrames(20, 0.05);
    EXPECT_EQ(unscaled.animator->CurrentState(), "Open");
    EXPECT_EQ(scaled.animator->CurrentState(), "Opening");
    EXPECT_EQ(scaled.value, 0.0f);
}

TEST(AnimatorTest, SwitchedOffAnimatorHoldsItsPose) {
    Engine engine;
    Rig rig;
    rig.animator = CreateGameObject("a")->AddComponent<Animator>();
    Wire(rig);
    rig.animator->Play("Idle");
    rig.animator->SetBool("Open", true);
    engine.Step(0.05);
    rig.animator->SetEnabled(false);
    float held = rig.value;
    engine.StepFrames(10, 0.05);
    EXPECT_EQ(rig.value, held);
    EXPECT_EQ(rig.animator->CurrentState(), "Opening");
}

// A state may be played before its clip is added, and a listener told of an end may move the
// animator on: the clip that is added later plays, and the listener hears the name of the clip
// that ended, whatever it does to the state meanwhile.
TEST(AnimatorTest, AClipAddedAfterItsStateWasEnteredPlaysAndAnEndListenerMayChangeTheState) {
    Engine engine;
    auto* a = CreateGameObject("a")->AddComponent<Animator>();
    float value = -1;
    a->Play("Fade");
    a->AddState("Fade", {0.1f, false, [&value](GameObject&, float t) { value = t; }, {}});
    a->AddState("Rest", {0, false, {}, {}});
    std::vector<std::string> ended;
    int tag;
    a->OnClipEnd.Add(&ended, &tag, [&](const std::string& s) {
        ended.push_back(s);
        if (s == "Fade") a->Play("Rest");
        ended.push_back(s);  // the name told stays the ended clip's
    });
    engine.Step(0.05);
    EXPECT_NEAR(value, 0.5f, 1e-4);
    EXPECT_NEAR(a->NormalizedTime(), 0.5f, 1e-4);
    engine.StepFrames(3, 0.05);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(a->CurrentState(), "Rest");
    EXPECT_EQ(ended, (std::vector<std::string>{"Fade", "Fade", "Rest", "Rest"}));
}
