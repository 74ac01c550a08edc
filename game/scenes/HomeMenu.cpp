/*
 * Carries out the title menu's choices through the scene and popup controllers, which are looked
 * up at each call and skipped when absent. IsPrimary asks the same two, and a missing one does not
 * hold the menu back.
 */
#include "game/scenes/HomeMenu.h"

#include "engine/platform/Localization.h"
#include "game/scenes/NativeAdvertising.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {

bool HomeMenu::IsPrimary() {
    auto* sc = SceneController::Instance();
    auto* pc = PopupController::Instance();
    return !(sc && sc->IsTransition()) && !(pc && pc->ActivePopupsCount() > 0);
}

void HomeMenu::PlayGame() {
    if (auto* sc = SceneController::Instance()) sc->LoadScene("Main");
    NativeAdvertising::Request(true);
}

void HomeMenu::Settings() {
    if (auto* pc = PopupController::Instance()) pc->Show({PopupType::Settings});
}

void HomeMenu::Credits() {
    if (auto* pc = PopupController::Instance()) pc->Show({PopupType::Credits});
}

void HomeMenu::ExitGame() {
    if (auto* sc = SceneController::Instance()) sc->LoadScene("Quit");
}

void HomeMenu::ChangeLanguage() {
    const auto& locales = engine::Localization::AvailableLocales();
    if (locales.empty()) return;
    int index = -1;
    if (auto selected = engine::Localization::SelectedLocale())
        for (size_t i = 0; i < locales.size(); ++i)
            if (locales[i] == *selected) index = static_cast<int>(i);
    // Without a match index is still -1, so next is 0 and the first locale is taken. With three
    // locales and the last selected, next is 3, which is out of range and wraps to the first.
    size_t next = static_cast<size_t>(index + 1);
    engine::Localization::SetSelectedLocale(next < locales.size() ? locales[next] : locales.front());
}

}  // namespace game
