/*
 * Reads the platform once in Start to hide an object or tint an image, so a platform set later has
 * no effect on them; the game-over view asks for its interstitial at each enable.
 */
#include "game/ads/PlatformViews.h"

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "game/ads/AdEmpty.h"

namespace game {

void plat::Start() {
    self = &gameObject();
    if (AdEmpty::platform == AdEmpty::platformName::OPPO) return;
    self->SetActive(false);
    engine::Log::Info("成功设置");
}

void GameOver::OnEnable() {
    engine::Log::Info("游戏结束");
    if (auto* ads = AdEmpty::Instance()) ads->ADShowChaPing();
}

void HideLoadingImage::Start() {
    if (auto* image = gameObject().GetComponent<engine::Image>())
        image->color = AdEmpty::platform == AdEmpty::platformName::MI ? hideColor : showColor;
}

}  // namespace game
