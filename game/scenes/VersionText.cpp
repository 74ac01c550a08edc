/*
 * Start builds the label once from the platform's version and build id, and skips an object
 * without a text view.
 */
#include "game/scenes/VersionText.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"

namespace game {

void VersionText::Start() {
    if (auto* text = gameObject().GetComponent<engine::Text>())
        text->text = "OSWin" + engine::Platform::Version() + "_" + engine::Platform::BuildId();
}

}  // namespace game
