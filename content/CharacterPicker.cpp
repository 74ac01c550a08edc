/*
 * Builds the picker's objects under the given canvas and hands them to one CharacterSelect
 * component, which receives the picture, the name text, the character list, the animator and the
 * input bindings. The arrows and the hint sit under a single object with a CanvasGroup, so the
 * animator can show or hide them together. That group has to exist before the animator runs a
 * state, and the "Has Multiple" parameter decides which state it is in.
 */
#include "content/CharacterPicker.h"

#include <SDL.h>

#include <algorithm>

#include "content/Characters.h"
#include "content/UiKit.h"
#include "engine/render/Animator.h"
#include "engine/ui/CanvasGroup.h"
#include "game/playfield/CharacterSelect.h"

namespace content {
namespace {

using namespace ui;

// "Has Multiple" shows the controls that change the character, fading them in or out.
void WireSelector(engine::Animator& animator, engine::GameObject& controls) {
    // The state callbacks stay in the animator, so they hold a Ref and test it on each call
    // instead of relying on the controls still being there.
    engine::Ref<engine::GameObject> target = &controls;
    auto show = [target](float shown) {
        if (!target) return;
        auto* group = target->GetComponent<engine::CanvasGroup>();
        group->alpha = shown;
        // Clicks follow visibility: at 0.5 or below the buttons ignore the pointer, and at 0.6
        // they take it, even though the fade is not finished.
        group->interactable = shown > 0.5f;
        group->blocksRaycasts = shown > 0.5f;
    };
    // Unscaled time lets the fade run at its own pace whatever the game's time scale is.
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    animator.AddState("Single", {0, false, [show](engine::GameObject&, float) { show(0); }, {}});
    animator.AddState("Multiple", {0, false, [show](engine::GameObject&, float) { show(1); }, {}});
    animator.AddState("Appearing", {0.3f, false, [show](engine::GameObject&, float t) { show(t); }, {}});
    using C = engine::Animator::Condition;
    // Appearing lies only on the way in. Going back to Single has no state in between, so the
    // alpha drops to 0 at once.
    animator.AddTransition({"Single", "Appearing", {C{"Has Multiple", false, true}}, false});
    animator.AddTransition({"Appearing", "Multiple", {}, true});
    animator.AddTransition({"", "Single", {C{"Has Multiple", false, false}}, false});
    animator.SetDefaultState("Single");
}

}  // namespace

void AddCharacterPicker(engine::Transform* canvas, engine::Vec2 center) {
    engine::RectTransform* root = engine::CreateUiObject("CharacterSelect", canvas);
    root->SetAnchored({0.5f, 0.5f}, center, {620, 470});
    engine::Transform* r = &root->transform();
    AddPanel(r, "Panel", {0, 10}, {400, 440});
    engine::RectTransform* pictureRect = engine::CreateUiObject("Picture", r);
    pictureRect->SetAnchored({0.5f, 0.5f}, {0, 60}, {300, 300});
    auto* picture = pictureRect->gameObject().AddComponent<engine::Image>();
    picture->raycastTarget = false;
    engine::Text* name = AddText(r, "Name", "", {0, -130}, {380, 60}, 46);

    engine::RectTransform* controls = engine::CreateUiObject("Controls", r);
    // Filling the root keeps the offsets below measured from the same centre as the panel's.
    controls->Stretch();
    controls->gameObject().AddComponent<engine::CanvasGroup>();
    engine::Transform* c = &controls->transform();
    // The panel's edges are 200 from the centre, so arrows centred at 262 stand 62 outside it.
    engine::Button* left = AddArrowButton(c, "SwapLeft", {-262, 40}, false);
    engine::Button* right = AddArrowButton(c, "SwapRight", {262, 40}, true);
    AddLabel(c, "Hint", "SwapHint", {0, -245}, {600, 44}, 28, palette::InkSoft);

    auto* select = root->gameObject().AddComponent<game::CharacterSelect>();
    select->Renderer = picture;
    select->NameText = name;
    select->Npcs = Characters();
    auto* selector = root->gameObject().AddComponent<engine::Animator>();
    WireSelector(*selector, controls->gameObject());
    select->Selector = selector;
    left->onClick.Add(select, &game::CharacterSelect::SwapLeftButton);
    right->onClick.Add(select, &game::CharacterSelect::SwapRightButton);
    select->SwapRight.AddKey(SDL_SCANCODE_E).AddGamepadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    select->SwapLeft.AddKey(SDL_SCANCODE_Q).AddGamepadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
}

}  // namespace content
