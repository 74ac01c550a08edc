#pragma once
// The orb controller: the catalogue of orb kinds, the random draw and creation of new orbs, the
// merge of two touching orbs of one level, the score, and the orbs' highlight setting.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/TextRenderer.h"
#include "game/playfield/Fruit.h"
#include "game/records/Events.h"
#include "game/records/Records.h"
#include "game/settings/SettingsValue.h"

namespace game {

class ChargeController;
class FruitCollision;
class PlayArea;

class FruitsController : public engine::Component {
public:
    // The catalogue, in lookup order: every lookup takes the first entry of a level.
    std::vector<Fruit> Fruits;
    engine::Ref<engine::TextRenderer> ScoreField;
    engine::Ref<game::ChargeController> ChargeController;
    engine::Ref<game::PlayArea> PlayArea;
    engine::Event<const CombinationEvent&> OnCombinationEvent;
    // Reward buttons handed to the reward chest at set-up.
    std::vector<engine::Ref<engine::Component>> ADButtons;

    static constexpr const char* RewardText = "恭喜你解锁新功能";

    // The first entry of the level; an empty record and false when there is none.
    bool TryGetMetadata(int value, Fruit& metadata) const;
    // A kind whose level lies in lower..upper, each entry in the range equally likely.
    Fruit GetRandom(int lower, int upper) const;
    // A new preview orb of level 1 to 4 under `parent`, its collider off.
    FruitCollision* Instantiate(engine::Transform& parent);

    void Merge(FruitCollision* fruitA, FruitCollision* fruitB);
    std::pair<OrbRef, OrbRef> DestroyFruits(FruitCollision* fruitA, FruitCollision* fruitB);
    void IncreaseScore(int value);
    // The score lives in the profile controller.
    int Score() const;
    void SetScore(int value);

    void AddFruit(FruitCollision* fruit);
    void RemoveFruit(FruitCollision* fruit);

    // Board operations bound to buttons in scene data.
    void ShuffleActive();
    void CleanHalf();
    void CleanLowLevelFruit();
    // What the two clearings do once their reward is granted.
    void CleanHalfReward();
    void CleanLowLevelFruitReward();

    void OnHighlightSetting(ISettingsValue<bool>& sender, bool value);

    void Start() override;
    void OnDestroy() override;

    // Switches the sprite renderers tagged "Highlight" in `root`'s hierarchy (inactive parts
    // included) on or off.
    static void ApplyHighlight(engine::GameObject& root, bool value);
    // The saved-or-unsaved value of the highlight setting (on when there are no settings).
    static bool HighlightEnabled();

private:
    std::vector<FruitCollision*> PlacedFruits() const;
    ISettingsValue<bool>* subscribed_ = nullptr;
};

}  // namespace game
