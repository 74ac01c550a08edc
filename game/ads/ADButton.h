#pragma once
// A reward button: it stays until the player has watched a video for it, and is then hidden for
// good under its key in the preference store.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace game {

enum class AdKeyType : int32_t { Guid = 0, ParentName = 1, Input = 2 };

class ADButton : public engine::Component {
public:
    static constexpr const char* DialogText = "观看视频解锁";

    std::string key;
    AdKeyType adKeyType = AdKeyType::Guid;

    // Offers a video; its reward stores the unlock under the key, and the next frame hides the
    // button.
    void UnlockRewardAD();

    void Awake() override;
    void Update() override;
};

}  // namespace game
