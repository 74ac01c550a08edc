/*
 * Drives a scene change as a chain of overlay callbacks and one coroutine. LoadScene hands the
 * overlay a callback that starts LoadSceneInternal, which swaps the scenes and ends in
 * InitializeScene; that hands the overlay a second callback, which starts the SceneInitialize
 * routines. Start enters the chain at InitializeScene, so the run's first scene raises neither
 * scene event. The overlay's IsTransition flag is the only guard against overlapping requests.
 */
#include "game/scenes/SceneController.h"

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "game/scenes/OverlayController.h"
#include "game/scenes/SceneInitialize.h"
#include "game/scenes/SingletonScene.h"

namespace game {

void RegisterSceneSingleton(engine::GameObject* object) {
    if (auto* sc = SceneController::Instance()) sc->RegisterSceneSingleton(object);
}

OverlayController* SceneController::Overlay() const {
    // The version starts at a value no tree has, so the first call always searches. Enabled state
    // is tested on every call, because the cached list does not track it.
    if (overlaysAtVersion_ != engine::GameObject::HierarchyVersion()) {
        overlays_ = gameObject().GetComponentsInChildren<OverlayController>();
        overlaysAtVersion_ = engine::GameObject::HierarchyVersion();
    }
    for (auto* o : overlays_)
        if (o->enabled()) return o;
    return nullptr;
}

bool SceneController::IsTransition() const {
    auto* o = Overlay();
    return o && o->IsTransition;
}

std::string SceneController::CurrentScene() const { return engine::Engine::Current().scenes().ActiveSceneName(); }

bool SceneController::LoadScene(const std::string& sceneName, Context context) {
    auto* overlay = Overlay();
    if (!overlay || overlay->IsTransition) return false;
    // The routine runs on this persistent controller, so it outlives the scene being left.
    overlay->Transition(true, [this, sceneName, context = std::move(context)]() mutable {
        StartCoroutine(LoadSceneInternal(sceneName, std::move(context)));
    });
    return true;
}

engine::Routine SceneController::LoadSceneInternal(std::string sceneName, Context context) {
    if (sceneName == "Quit") engine::Platform::Quit();
    std::string leaving = CurrentScene();
    // Reloading "A" from "A" gives false, so the registered singletons stay alive and listed.
    IsDifferentScene = sceneName != leaving;
    if (IsDifferentScene) {
        for (auto& ref : SceneSingletons)
            if (ref) engine::Destroy(ref.Get());
        SceneSingletons.clear();
    }
    // Stored before the event, so OnSceneChange listeners calling GetContext already get the new
    // scene's context.
    context_ = std::move(context);
    OnSceneChange.Invoke(leaving, sceneName);
    co_await engine::WaitForEndOfFrame{};
    // "Quit" names no scene: the application ends after this frame, and there is nothing to load.
    if (sceneName == "Quit") co_return;

    auto op = engine::Engine::Current().scenes().LoadSceneAsync(sceneName);
    while (!op->isDone) co_await engine::NextFrame{};
    co_await engine::WaitForEndOfFrame{};

    OnSceneChanged.Invoke(sceneName);
    InitializeScene(sceneName);
}

void SceneController::InitializeScene(const std::string& /*sceneName*/) {
    auto* overlay = Overlay();
    // Without an enabled overlay the start-up animations are skipped too, since only its callback
    // starts them.
    if (!overlay) return;
    overlay->Transition(false, [this] {
        auto& scene = engine::Engine::Current().scenes().ActiveScene();
        for (auto* init : scene.FindObjectsOfType<SceneInitialize>())
            if (init->isActiveAndEnabled()) StartCoroutine(init->Initialize());
    });
}

void SceneController::RegisterSceneSingleton(engine::GameObject* object) { SceneSingletons.emplace_back(object); }

void SceneController::Start() {
    // A duplicate must not fade the overlay or start the animations a second time.
    if (IsDuplicate()) return;
    InitializeScene(CurrentScene());
}

}  // namespace game
