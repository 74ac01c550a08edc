/*
 * Awake settles the key, UnlockRewardAD offers a video whose reward writes 1 under that key, and
 * Update polls the same entry to hide the button, so the preference store is the only link between
 * reward and button.
 */
#include "game/ads/ADButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/PlayerPrefs.h"

namespace game {

void ADButton::Awake() {
    if (auto* button = gameObject().GetComponent<engine::Button>())
        button->onClick.Add(this, &ADButton::UnlockRewardAD);
    switch (adKeyType) {
        case AdKeyType::ParentName:
            // Buttons whose parents share a name share one unlock; without a parent the key stays
            // as it was set.
            if (engine::Transform* parent = transform().parent()) key = parent->gameObject().name;
            break;
        case AdKeyType::Guid:
            key = engine::Guid::NewGuid().ToString();
            break;
        case AdKeyType::Input:
            break;
    }
}

void ADButton::Update() {
    if (PlayerPrefs::GetInt(key) == 1) gameObject().SetActive(false);
}

void ADButton::UnlockRewardAD() {
    // The key, not the button: a reward paid after a scene change still unlocks.
    auto action = [key = key] {
        engine::Log::Info("解锁");
        PlayerPrefs::SetInt(key, 1);
    };
    if (auto* ads = AdEmpty::Instance()) ads->ShowRewardPanel(DialogText, action);
}

}  // namespace game
