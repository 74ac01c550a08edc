/*
 * Closes by way of the popup controller, so that its list and the time scale follow, and passes
 * project addresses to the platform.
 */
#include "game/scenes/CreditsWindow.h"

#include <string>

#include "engine/platform/Platform.h"
#include "game/scenes/PopupController.h"

namespace game {

void CreditsWindow::Close() {
    if (auto* pc = PopupController::Instance()) pc->Hide({PopupType::Credits});
}

void CreditsWindow::Open(size_t index) {
    if (index >= Projects.size()) return;
    engine::Platform::OpenURL(std::string(Projects[index].Url));
}

}  // namespace game
