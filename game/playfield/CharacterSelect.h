#pragma once
// The character picker of the title screen: it offers the unlocked characters, cycles through
// them on the two swap actions (and the arrow buttons beside its picture) and keeps the choice as
// the current character, which the dropper takes on when the game starts. Each choice plays the
// character's music. The list is built at the end of the picker's first frame, once the profile
// has been read.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/InputAction.h"
#include "engine/render/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/playfield/Character.h"

namespace game {

class CharacterSelect : public engine::Component {
public:
    // Scene data.
    engine::Ref<engine::Image> Renderer;     // shows the selected character
    engine::Ref<engine::Animator> Selector;  // "Has Multiple": whether there is a choice
    std::vector<CharacterRef> Npcs;          // every character, in display order
    engine::Ref<engine::Text> NameText;      // the selected character's name, if the scene shows it

    // Built by the late load: the unlocked entries of Npcs, in their order.
    std::vector<CharacterRef> AvailableCharacters;

    // The swap actions; their keys and buttons are the scene's input configuration.
    engine::InputAction SwapRight{"SwapRight", engine::InputActionType::Button};
    engine::InputAction SwapLeft{"SwapLeft", engine::InputActionType::Button};

    CharacterSelect();

    void ChangeNpc(const CharacterRef& npc);
    // Handlers of the two actions: they act on the "performed" phase only.
    void SwapRightInput(const engine::InputAction::CallbackContext& context);
    void SwapLeftInput(const engine::InputAction::CallbackContext& context);
    // The arrow buttons. Neither acts while a popup is open or the scene is changing.
    void SwapRightButton();
    void SwapLeftButton();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine LateLoad();
    void Swap(int step);
    static bool Interactive();
};

}  // namespace game
