// Scene changes behind the overlay, singleton lifetimes and start-up animations, on a real
// engine with two registered scenes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Animator.h"
#include "engine/ui/GraphicRaycaster.h"
#include "game/scenes/OverlayController.h"
#include "game/scenes/OverlayFade.h"
#include "game/scenes/SceneController.h"
#include "game/scenes/SceneInitialize.h"
#include "game/scenes/SingletonScene.h"

using namespace engine;
using namespace game;

namespace {

// Records scene builds, change events and singleton destruction in one list, so tests can check
// how often each happened and in what order. It stands outside the fixture because Server writes
// to it from OnDestroy. The fixture loads Menu directly through the engine, since the controller
// only exists once that scene is built, and tests then request further changes from the
// controller. Both scenes build the same persistent objects, so each change also produces
// duplicates that have to remove themselves.
std::vector<std::string> journal;

// Lives in Main only. The entry tells a surplus copy from the real instance, and is written before
// the base class does its own clean-up.
struct Server : SingletonScene<Server> {
    void OnDestroy() override {
        journal.push_back(IsDuplicate() ? "server copy destroyed" : "server destroyed");
        SingletonScene<Server>::OnDestroy();
    }
};

struct Settings : SingletonPersistent<Settings> {};

// Used by both scenes, so a scene reached from another one arrives with a second controller,
// overlay and Settings beside the surviving ones.
void Persistent(Scene& s) {
    GameObject* root = s.CreateObject("Controllers");
    root->AddComponent<SceneController>();
    GameObject* overlayObj = s.CreateObject("Overlay", &root->transform());
    overlayObj->AddComponent<GraphicRaycaster>();
    auto* animator = overlayObj->AddComponent<Animator>();
    auto* overlay = overlayObj->AddComponent<OverlayController>();
    // The callback that would show the fade is empty, so tests follow the fade through
    // IsTransition and the raycaster's enabled state.
    WireOverlayFade(*animator, *overlay, 0.1f, [](GameObject&, float) {});
    s.CreateObject("Settings")->AddComponent<Settings>();
}

class SceneFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives each test, so entries left by an earlier one are dropped before
        // anything is built.
        journal.clear();
        engine_.scenes().Register("Menu", [](Scene& s) {
            journal.push_back("build Menu");
            Persistent(s);
        });
        engine_.scenes().Register("Main", [this](Scene& s) {
            journal.push_back("build Main");
            Persistent(s);
            s.CreateObject("Server")->AddComponent<Server>();
            GameObject* init = s.CreateObject("Init");
            auto* si = init->AddComponent<SceneInitialize>();
            for (int i = 0; i < 2; ++i) {
                auto* a = s.CreateObject("Anim" + std::to_string(i))->AddComponent<Animator>();
                a->AddState("Idle", {});
                si->InitializeAnimators.emplace_back(a);
                // Each build of Main appends two more entries, so the indexes 0 and 1 mean the
                // current scene only while Main has been built once.
                animators_.emplace_back(a);
            }
        });
        engine_.scenes().LoadScene("Menu");
        sc_ = SceneController::Instance();
        sc_->OnSceneChange.Add(this, this, [](const std::string& from, const std::string& to) {
            journal.push_back("change " + from + "->" + to);
        });
        sc_->OnSceneChanged.Add(this, this, [](const std::string& name) { journal.push_back("changed " + name); });
        // Lets the opening fade finish, so that tests start with no transition under way.
        Settle();
    }
    // 60 frames cover a whole change: covering the old scene, loading, and uncovering the new one.
    void Settle(int frames = 60) { engine_.StepFrames(frames); }
    int Count(const std::string& s) { return static_cast<int>(std::count(journal.begin(), journal.end(), s)); }

    Engine engine_;
    SceneController* sc_ = nullptr;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace

TEST_F(SceneFlow, FirstSceneFadesInFromTheOverlayAndIsNotADifferentScene) {
    EXPECT_FALSE(sc_->IsTransition());
    EXPECT_FALSE(sc_->IsDifferentScene);
    EXPECT_EQ(sc_->Overlay()->IsTransition, false);
    // With its raycaster off, the hidden overlay does not catch clicks meant for the scene below.
    EXPECT_FALSE(sc_->gameObject().GetComponentInChildren<GraphicRaycaster>()->enabled());
}

TEST_F(SceneFlow, EachEventOncePerAcceptedRequestAndSecondRequestDropped) {
    journal.clear();
    sc_->LoadScene("Main");
    sc_->LoadScene("Menu");  // same frame: dropped
    // The controller counts as in transition as soon as the request is accepted, before any frame
    // has run.
    EXPECT_TRUE(sc_->IsTransition());
    Settle();
    EXPECT_EQ(sc_->CurrentScene(), "Main");
    EXPECT_EQ(Count("change Menu->Main"), 1);
    EXPECT_EQ(Count("changed Main"), 1);
    EXPECT_EQ(Count("change Menu->Menu"), 0);
    EXPECT_TRUE(sc_->IsDifferentScene);
    EXPECT_TRUE(sc_->GetContext().empty());
    // Change is announced before the new scene is built, the arrival after.
    auto at = [&](const std::string& s) { return std::find(journal.begin(), journal.end(), s) - journal.begin(); };
    // A missing entry gets the index journal.size(), past all the others. If "build Main" were
    // absent, the second comparison would therefore fail.
    EXPECT_LT(at("change Menu->Main"), at("build Main"));
    EXPECT_LT(at("build Main"), at("changed Main"));
    EXPECT_FALSE(sc_->IsTransition());
}

TEST_F(SceneFlow, DuplicateSingletonsDestroyThemselvesAndInstanceSurvives) {
    Settings* first = Settings::Instance();
    sc_->LoadScene("Main");
    Settle();
    // The same pointer shows that the first instance was kept; the counts below show that the copy
    // built with Main is gone.
    EXPECT_EQ(Settings::Instance(), first);
    EXPECT_EQ(SceneController::Instance(), sc_);
    EXPECT_EQ(engine_.scenes().FindObjectsOfType<Settings>().size(), 1u);
    EXPECT_EQ(engine_.scenes().FindObjectsOfType<SceneController>().size(), 1u);
}

TEST_F(SceneFlow, RestartKeepsSceneSingletonAndDestroysTheReloadedCopy) {
    sc_->LoadScene("Main");
    Settle();
    Server* server = Server::Instance();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(sc_->SceneSingletons.size(), 1u);
    // Cleared after the first visit to Main, so the counts below belong to the reload alone.
    journal.clear();
    sc_->LoadScene("Main");
    Settle();
    EXPECT_FALSE(sc_->IsDifferentScene);
    EXPECT_EQ(Server::Instance(), server);
    EXPECT_EQ(Count("server copy destroyed"), 1);
    EXPECT_EQ(Count("server destroyed"), 0);
    // Still one entry: the reloaded copy has not stayed in the list beside the server that was
    // kept.
    EXPECT_EQ(sc_->SceneSingletons.size(), 1u);
}

TEST_F(SceneFlow, DifferentSceneDestroysSceneSingletonsBeforeTheLoad) {
    sc_->LoadScene("Main");
    Settle();
    journal.clear();
    sc_->LoadScene("Menu");
    Settle();
    EXPECT_EQ(Server::Instance(), nullptr);
    auto at = [&](const std::string& s) { return std::find(journal.begin(), journal.end(), s) - journal.begin(); };
    // Asserted first, so that the order check below compares an entry that is really there.
    ASSERT_EQ(Count("server destroyed"), 1);
    EXPECT_LT(at("server destroyed"), at("build Menu"));
    EXPECT_TRUE(sc_->SceneSingletons.empty());
}

TEST_F(SceneFlow, StartUpAnimationsTriggeredOnePerFrameAfterFadeOut) {
    sc_->LoadScene("Main");
    // Step until the scene has arrived and the fade-out has started.
    for (int i = 0; i < 200 && !(sc_->CurrentScene() == "Main" && sc_->IsTransition()); ++i) engine_.Step();
    ASSERT_EQ(animators_.size(), 2u);
    // Not before the overlay is hidden again.
    EXPECT_FALSE(animators_[0]->HasParameter("Initialize"));
    while (sc_->IsTransition()) engine_.Step();
    // The fixture never declares "Initialize" on these animators, so its presence shows that the
    // trigger was set. The first animator gets it by the frame in which the transition ends, the
    // second one frame later, in the order of InitializeAnimators.
    EXPECT_TRUE(animators_[0]->HasParameter("Initialize"));
    EXPECT_FALSE(animators_[1]->HasParameter("Initialize"));
    engine_.Step();
    EXPECT_TRUE(animators_[1]->HasParameter("Initialize"));
}

TEST_F(SceneFlow, FadeRunsWhileGameTimeStands) {
    // With game time stopped, the change can only finish if the fade does not depend on scaled
    // time.
    Time::SetTimeScale(0);
    sc_->LoadScene("Main");
    Settle();
    EXPECT_EQ(sc_->CurrentScene(), "Main");
    EXPECT_FALSE(sc_->IsTransition());
}

TEST_F(SceneFlow, RequestWhileOverlayRestsVisibleDoesNotWedgeLaterChanges) {
    sc_->LoadScene("Main");
    // Step into the background load: overlay visible, not fading.
    while (sc_->IsTransition()) engine_.Step();
    // IsTransition is false here although the first change is still loading, so this request
    // arrives in the gap between the two fades. The later change to Menu shows that the controller
    // still accepts requests afterwards.
    sc_->LoadScene("Main");
    Settle();
    EXPECT_FALSE(sc_->IsTransition());
    sc_->LoadScene("Menu");
    Settle();
    EXPECT_EQ(sc_->CurrentScene(), "Menu");
}

TEST_F(SceneFlow, QuitEndsTheApplicationWithoutLookingForAScene) {
    // Capturing starts before the request, so a failed lookup of "Quit", which is not a registered
    // scene, would show up in the lines.
    engine::LogCapture log;
    sc_->LoadScene("Quit");
    Settle(30);
    EXPECT_TRUE(engine_.QuitRequested());
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("couldn't be loaded"), std::string::npos) << line;
}
