#pragma once
// The play field's calls into controllers of subsystems that join the game after it: sound,
// popups, fireworks, advertising and the reward chest. Each controller fills its slots when it
// starts and empties them when it goes; an empty slot means that controller is not part of the
// running game, and the call does nothing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AudioClip;
}

namespace game {

struct PlayfieldLinks {
    // Audio controller.
    static inline std::function<void(float volume)> PlayBounceSound;
    static inline std::function<void()> PlayCombinationSound;
    static inline std::function<void()> PlayDropSound;
    static inline std::function<void()> PlaySummonSound;
    // One clip at once on the audio controller's sound source, at a volume scale.
    static inline std::function<void(const std::shared_ptr<engine::AudioClip>&, float volumeScale)> PlayOneShot;
    // The music the audio controller cross-fades to.
    static inline std::function<void(const std::shared_ptr<engine::AudioClip>&)> SetMusic;
    // Firework controller: `count` fireworks, `delay` seconds apart, as a routine of its own.
    static inline std::function<void(int count, float delay)> CreateManyFireworkDelayed;
    // Popup controller: opens the loss popup (which stops game time).
    static inline std::function<void()> OpenLoosePopup;
    // Advertising controller: an interstitial, and the rewarded-advertisement panel whose action
    // runs when the reward is granted.
    static inline std::function<void()> ADShowChaPing;
    static inline std::function<void(const std::string& dialog, std::function<void()> action)> ShowRewardPanel;
    // Reward chest manager.
    static inline std::function<void(const std::vector<engine::Ref<engine::Component>>& buttons,
                                     const std::string& text)>
        AddChestPanelReward;
    static inline std::function<void(float delay)> ShowChestPanel;

    // Calls a slot if it is filled.
    template <class F, class... A>
    static void Call(const F& slot, A&&... args) {
        if (slot) slot(std::forward<A>(args)...);
    }
};

}  // namespace game
