#include "content/InputWiring.h"

#include <SDL.h>

#include "content/ServerLink.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/instructions/InputController.h"
#include "game/instructions/LocalInputActions.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/playfield/PreviewController.h"

namespace content {
namespace {

using game::InputController;

// The side strips where a press neither drops nor starts a drag: the screen beside the jar,
// where the preview, the energy bar and the combination wheel sit. A fraction of the screen
// width; on a 16:9 screen the play field's camera shows the jar's outer walls at 0.32 and 0.68.
constexpr float kMaskWidth = 0.3f;

// Connects a play-field event to one of the controller's handlers. The handler holds a weak
// reference, so an event raised after the controller is gone reaches nobody.
template <class Arg>
void Connect(engine::Event<Arg>& event, InputController* input, void (InputController::*handler)(Arg)) {
    static const int tag = 0;
    engine::Ref<InputController> target = input;
    event.Add(input, &tag, [target, handler](Arg e) {
        if (InputController* t = target.Get()) (t->*handler)(e);
    });
}

template <class T>
T* Find(engine::Scene& scene) {
    auto all = scene.FindObjectsOfType<T>(true);
    return all.empty() ? nullptr : all.front();
}

engine::Image* Mask(const char* name, engine::Transform& canvas, float fromX, float toX) {
    engine::RectTransform* rect = engine::CreateUiObject(name, &canvas);
    rect->anchorMin = {fromX, 0};
    rect->anchorMax = {toX, 1};
    rect->SetOffsets({0, 0}, {0, 0});
    auto* image = rect->gameObject().AddComponent<engine::Image>();
    // An area, not a picture: nothing is drawn and the UI's own presses pass through.
    image->color = engine::Color{0, 0, 0, 0};
    image->raycastTarget = false;
    return image;
}

void AddMasks(engine::Transform& parent, InputController& input) {
    engine::RectTransform* root = engine::CreateUiObject("InputMasks", &parent);
    auto* canvas = root->gameObject().AddComponent<engine::Canvas>();
    canvas->sortingOrder = -1;
    input.maskLeft = Mask("MaskLeft", root->transform(), 0, kMaskWidth);
    input.maskRight = Mask("MaskRight", root->transform(), 1 - kMaskWidth, 1);
}

// The keys, buttons and sticks of the four actions.
void Bind(game::LocalInputActions& actions) {
    actions.Move.AddComposite(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT)
        .AddComposite(SDL_SCANCODE_A, SDL_SCANCODE_D)
        .AddGamepadStick(engine::InputBinding::Stick::Left);
    actions.MoveLeft.AddGamepadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    actions.MoveRight.AddGamepadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    actions.Drop.AddKey(SDL_SCANCODE_SPACE).AddGamepadButton(SDL_CONTROLLER_BUTTON_A);
    actions.Ability.AddKey(SDL_SCANCODE_E)
        .AddKey(SDL_SCANCODE_LSHIFT)
        .AddKey(SDL_SCANCODE_RSHIFT)
        .AddGamepadButton(SDL_CONTROLLER_BUTTON_X);
    actions.Pause.AddKey(SDL_SCANCODE_ESCAPE).AddGamepadButton(SDL_CONTROLLER_BUTTON_START);
}

}  // namespace

InputController* AddInputController(engine::Scene& scene) {
    engine::GameObject* object = scene.CreateObject("InputController");
    auto* input = object->AddComponent<InputController>();
    object->AddComponent<ServerLink>()->Input = input;

    if (auto* player = Find<game::PlayerController>(scene)) {
        input->Player = player;
        Connect(player->OnStep, input, &InputController::OnDropperStep);
        Connect(player->OnOrbEvent, input, &InputController::OnOrbEvent);
    }
    if (auto* fruits = Find<game::FruitsController>(scene))
        Connect(fruits->OnCombinationEvent, input, &InputController::OnCombinationEvent);
    if (auto* preview = Find<game::PreviewController>(scene))
        Connect(preview->OnPreviewEvent, input, &InputController::OnPreviewEvent);
    if (auto* area = Find<game::PlayArea>(scene)) Connect(area->OnLooseEvent, input, &InputController::OnLooseEvent);

    AddMasks(object->transform(), *input);
    auto* actions = object->AddComponent<game::LocalInputActions>();
    actions->Target = input;
    Bind(*actions);
    return input;
}

}  // namespace content
