#include "game/ads/ChestPanel.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/AdModuleManager.h"
#include "game/ads/AdvertisingSystem.h"

namespace Nerith::AdModule {

void ChestPanel::SetFill(float value) {
    fill_ = value;
    if (auto* bar = progressBar.Get()) bar->fillAmount = value;
}

void ChestPanel::OnEnable() {
    // Handlers added at run time are this panel's own: each button carries its handler once,
    // however often the panel is shown.
    if (auto* b = openChestButton.Get()) {
        b->onClick.RemoveAll(this);
        b->onClick.Add(this, &ChestPanel::OpenChest);
    }
    if (auto* b = okButton.Get()) {
        b->onClick.RemoveAll(this);
        b->onClick.Add(this, &ChestPanel::ClosePanel);
    }
    SetFill(0);
    chestIsOpen = false;
    rewardVideoPlayed = false;
    fillAmountTarget = 0;
    hitTimer = 0;
    auto* ads = game::AdEmpty::Instance();
    adTag = ads && ads->AdTag;
    // Keys and pads tap too: the open button takes the submit key.
    Select(openChestButton.Get());
}

void ChestPanel::Select(engine::Button* button) {
    auto* events = engine::EventSystem::current();
    if (events && button) events->SetSelectedGameObject(&button->gameObject());
}

void ChestPanel::OpenChest() {
    hitTimer = 0;
    fillAmountTarget = std::min(1.0f, fillAmountTarget + TapStep);
}

void ChestPanel::FixedUpdate() {
    float dt = engine::Time::fixedDeltaTime();
    SetFill(fill_ + (fillAmountTarget - fill_) * std::min(1.0f, dt * 10));
    if (auto* anim = chestAnim.Get())
        anim->speed = fill_ < 0.25f ? 1.0f : fill_ < 0.5f ? 1.5f : fill_ < 0.75f ? 2.0f : 2.5f;

    hitTimer += dt;
    if (hitTimer > DrainAfterSeconds && !chestIsOpen)
        fillAmountTarget = std::max(0.0f, fillAmountTarget - DrainPerSecond * dt);

    if (fill_ >= VideoAt && !rewardVideoPlayed && adTag) {
        auto* ads = game::AdEmpty::Instance();
        if (ads) {
            ads->RewardVideoEndCallback.RemoveAll(this);
            ads->RewardVideoEndCallback.Add(this, &ChestPanel::SetFillAmountTarget);
        }
        // "On a device": a host that shows advertisements, the phone's or the desktop's stand-in.
        bool enabled = AdModuleManager::Instance()->EnableAD;
        if (ads && game::AdvertisingSystem::HasHost() && enabled) {
            ads->ADShowReward(VideoAward);
            rewardVideoPlayed = true;
        } else {
            engine::Log::Info("未启用广告 EnableAD:{0}", enabled ? "True" : "False");
        }
    }

    if (fill_ >= OpenAt && !chestIsOpen) {
        chestIsOpen = true;
        if (videoRewardAction) videoRewardAction();
        StartCoroutine(ShowTipPanel());
    }
}

engine::Routine ChestPanel::ShowTipPanel() {
    co_await engine::WaitForSeconds{TipDelay};
    auto* tip = TipRewardPanel.Get();
    if (!tip) co_return;
    tip->SetActive(true);
    Select(okButton.Get());
    if (rewardString.empty()) co_return;
    if (engine::Transform* t = tip->transform().Find("RewardText"))
        if (auto* text = t->gameObject().GetComponent<engine::Text>()) text->text = rewardString;
}

void ChestPanel::ClosePanel() {
    if (auto* events = engine::EventSystem::current()) {
        engine::GameObject* selected = events->currentSelectedGameObject();
        if (selected && selected->transform().IsChildOf(transform())) events->SetSelectedGameObject(nullptr);
    }
    if (auto* tip = TipRewardPanel.Get()) tip->SetActive(false);
    gameObject().SetActive(false);
}

void ChestPanel::OnDestroy() {
    // The advertising controller outlives the play scene: a video that ends after this panel is
    // gone must not call it.
    if (auto* ads = game::AdEmpty::Instance()) ads->RewardVideoEndCallback.RemoveAll(this);
}

}  // namespace Nerith::AdModule
