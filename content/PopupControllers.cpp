#include "content/PopupControllers.h"

#include "content/Strings.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputModule.h"
#include "game/playfield/Links.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SteamPause.h"

namespace content {
namespace {

// Lets the play field open the loss popup while the popup controller lives.
class PopupLinks : public engine::Component {
public:
    void Start() override {
        game::PlayfieldLinks::OpenLoosePopup = [] {
            if (auto* popups = game::PopupController::Instance()) popups->SetActive(true, {game::PopupType::Loose});
        };
    }
    void OnDestroy() override { game::PlayfieldLinks::OpenLoosePopup = nullptr; }
};

}  // namespace

void AddPopupControllers(engine::Scene& scene) {
    RegisterStrings();
    engine::GameObject* popups = scene.CreateObject("PopupController");
    popups->AddComponent<game::PopupController>();
    // After the controller: on a copy that destroys itself at creation it never wakes.
    popups->AddComponent<PopupLinks>();
    scene.CreateObject("SteamPause")->AddComponent<game::SteamPause>();

    bool found = false;
    for (auto& object : scene.Objects()) {
        if (!object->GetComponent<engine::EventSystem>()) continue;
        found = true;
        if (!object->GetComponent<engine::InputModule>()) object->AddComponent<engine::InputModule>();
    }
    if (!found) {
        engine::GameObject* events = scene.CreateObject("EventSystem");
        events->AddComponent<engine::EventSystem>();
        events->AddComponent<engine::InputModule>();
    }
}

}  // namespace content
