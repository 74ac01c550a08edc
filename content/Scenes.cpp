#include "content/Scenes.h"

#include "content/Overlay.h"
#include "engine/ui/EventSystem.h"
#include "game/scenes/SceneController.h"

namespace content {

void AddPersistentControllers(engine::Scene& scene) {
    engine::GameObject* controllers = scene.CreateObject("SceneController");
    controllers->AddComponent<game::SceneController>();
    AddOverlay(*controllers);
    scene.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
}

namespace {

void BuildMenu(engine::Scene& scene) { AddPersistentControllers(scene); }

void BuildMain(engine::Scene& scene) { AddPersistentControllers(scene); }

}  // namespace

void RegisterScenes(engine::SceneManager& scenes) {
    scenes.Register("Menu", BuildMenu);
    scenes.Register("Main", BuildMain);
}

}  // namespace content
