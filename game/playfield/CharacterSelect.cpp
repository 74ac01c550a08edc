/*
 * Lets the player step through the characters listed in the profile and shows the chosen one.
 * LateLoad fills AvailableCharacters and displays the starting character; until then the list is
 * empty and a swap does nothing. Input actions and buttons both lead to Swap, which finds the
 * neighbour of the scene controller's CurrentCharacter and passes it to ChangeNpc. That function
 * stores the new choice in CurrentCharacter, where the next swap starts.
 */
#include "game/playfield/CharacterSelect.h"

#include "engine/core/Log.h"
#include "game/playfield/Links.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/ProfileController.h"

namespace game {
namespace {
constexpr int tag = 0;  // identifies the picker's handlers on its actions
}

CharacterSelect::CharacterSelect() {
    // Silent until enabled, like every action that has a component behind it.
    SwapRight.Disable();
    SwapLeft.Disable();
}

void CharacterSelect::Start() { StartCoroutine(LateLoad()); }

void CharacterSelect::OnEnable() {
    SwapRight.performed.Add(this, &tag, [this](const auto& c) { SwapRightInput(c); });
    SwapLeft.performed.Add(this, &tag, [this](const auto& c) { SwapLeftInput(c); });
    SwapRight.Enable();
    SwapLeft.Enable();
}

void CharacterSelect::OnDisable() {
    // Mirrors OnEnable: without the removal, enabling the component again would add a second
    // handler and one press could swap twice.
    for (engine::InputAction* a : {&SwapRight, &SwapLeft}) {
        a->performed.RemoveAll(this);
        a->Disable();
    }
}

engine::Routine CharacterSelect::LateLoad() {
    co_await engine::WaitForEndOfFrame{};
    // Emptied first so that another run cannot list a character twice.
    AvailableCharacters.clear();
    auto* profile = ProfileController::Instance();
    for (const CharacterRef& npc : Npcs)
        if (npc && profile && profile->Characters().Contains(npc->Flag)) AvailableCharacters.push_back(npc);
    if (auto* selector = Selector.Get()) selector->SetBool("Has Multiple", AvailableCharacters.size() > 1);
    auto* scenes = SceneController::Instance();
    CharacterRef character = scenes ? scenes->CurrentCharacter : nullptr;
    // A character chosen earlier is kept. The fallback is the first of all Npcs, not of the
    // available ones, so a picture appears even when the profile lists none.
    if (!character && !Npcs.empty()) character = Npcs.front();
    ChangeNpc(character);
}

void CharacterSelect::ChangeNpc(const CharacterRef& npc) {
    // A null character leaves music, picture, name and the stored choice as they were.
    if (!npc) return;
    engine::Log::Info("{0} (Character)", npc->Name);
    PlayfieldLinks::Call(PlayfieldLinks::SetMusic, npc->BackgroundMusic);
    if (auto* scenes = SceneController::Instance()) scenes->CurrentCharacter = npc;
    if (auto* picture = Renderer.Get()) picture->sprite = npc->Default;
    if (auto* name = NameText.Get()) name->text = npc->Name;
}

void CharacterSelect::Swap(int step) {
    if (AvailableCharacters.empty()) return;
    auto* scenes = SceneController::Instance();
    CharacterRef current = scenes ? scenes->CurrentCharacter : nullptr;
    int last = static_cast<int>(AvailableCharacters.size()) - 1;
    // Stays -1 when the current character is not in the list. A step right then lands on 0, and a
    // step left gives -2, which wraps to the last entry.
    int i = -1;
    for (int k = 0; k <= last; ++k)
        if (AvailableCharacters[static_cast<size_t>(k)] == current) i = k;
    int next = i + step;
    // With three characters last is 2: right from 2 gives 3 and wraps to 0, left from 0 gives -1
    // and wraps to 2.
    if (next > last) next = 0;
    if (next < 0) next = last;
    ChangeNpc(AvailableCharacters[static_cast<size_t>(next)]);
}

// Blocks swapping during a scene transition or while a popup is open; a controller that does not
// exist blocks nothing.
bool CharacterSelect::Interactive() {
    auto* scenes = SceneController::Instance();
    auto* popups = PopupController::Instance();
    return !(scenes && scenes->IsTransition()) && !(popups && popups->ActivePopupsCount() > 0);
}

void CharacterSelect::SwapRightInput(const engine::InputAction::CallbackContext& context) {
    if (context.performed() && Interactive()) Swap(+1);
}

void CharacterSelect::SwapLeftInput(const engine::InputAction::CallbackContext& context) {
    if (context.performed() && Interactive()) Swap(-1);
}

void CharacterSelect::SwapRightButton() {
    // A button click carries no action phase, so only the Interactive check applies here.
    if (Interactive()) Swap(+1);
}

void CharacterSelect::SwapLeftButton() {
    if (Interactive()) Swap(-1);
}

}  // namespace game
