/*
 * Finds the window for a kind by searching the loaded scenes, then opens or closes it through the
 * window's own SetActive. ActivePopups is the state the rest follows: once a request is past the
 * exclusion check, the time scale and the focus are derived anew from the list. Start ties
 * CloseAll to the scene controller's change event, and OnDestroy unties it.
 */
#include "game/scenes/PopupController.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/scenes/PopupWindow.h"
#include "game/scenes/SceneController.h"

namespace game {

PopupWindow* PopupController::FindWindow(PopupType type) {
    for (PopupWindow* w : engine::Engine::Current().scenes().FindObjectsOfType<PopupWindow>())
        if (w->Kind() == type && !w->gameObject().IsDestroyRequested()) return w;
    return nullptr;
}

void PopupController::Prune() {
    ActivePopups.erase(std::remove_if(ActivePopups.begin(), ActivePopups.end(), [](const auto& w) { return !w; }),
                       ActivePopups.end());
}

// Leaves the list alone, so the next SetActive that is not refused puts the last entry back as the
// focus.
void PopupController::SetFocus(PopupWindow* window) { focus_ = window; }

int PopupController::ActivePopupsCount() const {
    // Entries whose window is gone stay in the list until the next Prune, so they are left out of
    // the count.
    int n = 0;
    for (const auto& w : ActivePopups)
        if (w) ++n;
    return n;
}

PopupWindow* PopupController::GetPopUp(PopupType type) const {
    switch (type) {
        case PopupType::Pause:
            return Pause();
        case PopupType::Loose:
            return Loose();
        case PopupType::Settings:
            return Settings();
        case PopupType::Credits:
            return Credits();
        case PopupType::Tutorial:
            return Tutorial();
    }
    // Reached by a value outside the cases above; a handled kind without a window returns null
    // instead.
    throw NotSupportedError("Popup type " + std::to_string(static_cast<int32_t>(type)) + " is not supported");
}

bool PopupController::IsActive(PopupType type) const {
    PopupWindow* window = GetPopUp(type);
    // Null must not reach the loop, where it would match an entry whose window is gone.
    if (!window) return false;
    for (const auto& w : ActivePopups)
        if (w.Get() == window) return true;
    return false;
}

void PopupController::SetActive(bool isActive, const std::vector<PopupType>& types) {
    // Windows are looked up one at a time, so an unsupported kind throws after the earlier ones
    // have been changed.
    for (PopupType t : types) SetActive(isActive, GetPopUp(t));
}

void PopupController::SetActive(bool isActive, PopupWindow* targetPopup) {
    // The target's own exclusion list is what counts, and it is checked for opening alone; closing
    // is not held back.
    if (isActive && targetPopup)
        for (PopupType excluding : targetPopup->IncompatiblePopups)
            if (IsActive(excluding)) return;
    // The list follows the window's answer: when it reports no change, no entry for it is added or
    // removed.
    bool changed = targetPopup && targetPopup->SetActive(isActive);
    if (changed && !isActive)
        ActivePopups.erase(std::remove_if(ActivePopups.begin(), ActivePopups.end(),
                                          [&](const auto& w) { return w.Get() == targetPopup; }),
                           ActivePopups.end());
    if (changed && isActive) ActivePopups.emplace_back(targetPopup);
    Prune();
    // With Pause and then Settings open, closing Settings leaves one entry: time stays at 0 and
    // Pause gets the focus. Closing Pause as well gives 1 and no focus.
    engine::Time::SetTimeScale(ActivePopups.empty() ? 1.0f : 0.0f);
    focus_ = ActivePopups.empty() ? engine::Ref<PopupWindow>() : ActivePopups.back();
    engine::Log::Info("Active Popups: {0}", ActivePopups.size());
}

void PopupController::CloseAll() {
    // A copy, because SetActive erases from ActivePopups and would invalidate the iterators of a
    // loop over it.
    auto open = ActivePopups;
    for (auto& w : open) SetActive(false, w.Get());
}

void PopupController::OnSceneChange(const std::string&, const std::string&) { CloseAll(); }

void PopupController::Start() {
    // A duplicate leaves before subscribing, so subscribed_ stays false and OnDestroy has no
    // handler to remove for it.
    if (IsDuplicate()) return;
    if (auto* sc = SceneController::Instance()) {
        sc->OnSceneChange.Add(this, &PopupController::OnSceneChange);
        subscribed_ = true;
    }
}

void PopupController::OnDestroy() {
    if (subscribed_)
        if (auto* sc = SceneController::Instance()) sc->OnSceneChange.Remove(this, &PopupController::OnSceneChange);
    SingletonPersistent<PopupController>::OnDestroy();
    engine::Time::SetTimeScale(1);
}

}  // namespace game
