#include "content/Scenes.h"

#include "content/Advertising.h"
#include "content/Audio.h"
#include "content/InputWiring.h"
#include "content/MainPopups.h"
#include "content/MenuScene.h"
#include "content/Overlay.h"
#include "content/PlayField.h"
#include "content/PopupControllers.h"
#include "content/ServerLink.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "game/instructions/InputController.h"
#include "game/playfield/FruitsController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/ProfileController.h"
#include "game/settings/SettingsController.h"
#include "game/socket/LockstepController.h"
#include "game/socket/SocketController.h"

namespace content {

void AddPersistentControllers(engine::Scene& scene) {
    // The settings load in their controller's creation step; being the first object, it wakes
    // before anything that reads a setting or listens to one.
    scene.CreateObject("SettingsController")->AddComponent<game::SettingsController>();
    engine::GameObject* controllers = scene.CreateObject("SceneController");
    controllers->AddComponent<game::SceneController>();
    AddOverlay(*controllers);
    scene.CreateObject("ProfileController")->AddComponent<game::ProfileController>();
    AddAudioController(scene);
    scene.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    AddPopupControllers(scene);
    AddAdvertisingControllers(scene);
}

namespace {

// The recorder comes before the server, so that it is listening before the server's first
// dispatch of each frame. A replay has one as the recorded run had, never written: it sees what
// the replay dispatched just as the recorded run's saw it.
void AddRecorder(engine::Scene& scene, const RunOptions& options) {
    if (!options.Record && !options.Replay) return;
    auto* recorder = scene.CreateObject("Recorder")->AddComponent<game::Recorder>();
    if (options.Record) recorder->Path = *options.Record;
    recorder->Header = options.Recording;
}

void BuildMenu(engine::Scene& scene, const RunOptions& options) {
    AddPersistentControllers(scene);
    AddRecorder(scene, options);
    BuildMenuContent(scene);
}

void BuildMain(engine::Scene& scene, const RunOptions& options) {
    AddPersistentControllers(scene);
    AddRecorder(scene, options);
    // Present only while sockets are enabled (or the run asks for it); a restart keeps the
    // running one. It comes before the input controller, which registers with it when it starts.
    engine::GameObject* serverObject = scene.CreateObject("SocketController");
    auto* server = serverObject->AddComponent<game::SocketController>();
    server->EnabledByRun = options.ServerByRun();
    server->Listens = !options.Replay;
    server->WaitsForClients = options.Fast;
    if (options.Port) server->ListenPort = *options.Port;
    if (options.Lockstep) serverObject->AddComponent<game::LockstepController>();
    auto* chestManager = AddRewardChestManager(scene);
    BuildPlayField(scene);
    for (auto* fruits : scene.FindObjectsOfType<game::FruitsController>(true))
        AddRewardTools(scene, *fruits, *chestManager);
    AddFireworks(scene);
    game::InputController* input = AddInputController(scene);
    input->PeriodicUpdates = !options.Lockstep;
    if (auto* link = input->gameObject().GetComponent<ServerLink>()) link->StateOnConnect = options.ServerByRun();
    BuildMainPopups(scene);
}

}  // namespace

void RegisterScenes(engine::SceneManager& scenes, const RunOptions& options) {
    scenes.Register("Menu", [options](engine::Scene& scene) { BuildMenu(scene, options); });
    scenes.Register("Main", [options](engine::Scene& scene) { BuildMain(scene, options); });
}

}  // namespace content
