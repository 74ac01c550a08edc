#pragma once
// Small views that follow the host's platform: an object shown only on OPPO, an interstitial each
// time the game-over view appears, and a loading image coloured for MI or the others. They belong
// on the publisher's own views: no scene of this build places them (its loss asks for the
// interstitial through the play area, and it shows no loading image).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

class plat : public engine::Component {
public:
    engine::Ref<engine::GameObject> self;
    void Start() override;
};

class GameOver : public engine::Component {
public:
    void OnEnable() override;
};

class HideLoadingImage : public engine::Component {
public:
    engine::Color hideColor{0, 0, 0, 1};
    engine::Color showColor{1, 1, 1, 1};
    void Start() override;
};

}  // namespace game
