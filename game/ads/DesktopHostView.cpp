/*
 * Each frame advances the shared host by unscaled time and then redraws from the request now at
 * the front of its queue, so this view keeps no advertisement state of its own.
 */
#include "game/ads/DesktopHostView.h"

#include <cmath>
#include <string>

#include "engine/core/Time.h"

namespace game {

void DesktopHostView::Awake() {
    Initialize();
    if (IsDuplicate()) return;
    if (auto* b = CloseButton.Get())
        b->onClick.Add(this, this, [this] {
            if (Host) Host->Close();
            Show();
        });
    Show();
}

void DesktopHostView::Update() {
    if (!Host) return;
    Host->Advance(engine::Time::unscaledDeltaTime());
    Show();
}

void DesktopHostView::Show() {
    const DesktopHost::Showing* now = Host ? Host->Current() : nullptr;
    if (auto* panel = Panel.Get(); panel && panel->activeSelf() != (now != nullptr)) panel->SetActive(now != nullptr);
    if (!now) return;
    if (auto* t = Kind.Get()) t->text = now->kind;
    // At 0.9 s of a 3 s placeholder, 2.1 s are left: the label rounds up to "3 s" and the bar
    // stands at 0.3.
    float left = std::max(0.0f, now->duration - now->elapsed);
    if (auto* t = Remaining.Get()) t->text = std::to_string(static_cast<int>(std::ceil(left))) + " s";
    if (auto* p = Progress.Get()) p->fillAmount = now->duration > 0 ? std::min(1.0f, now->elapsed / now->duration) : 1;
}

}  // namespace game
