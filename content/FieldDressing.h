#pragma once
// Small touches of the play field that carry no game rule: the loss line glowing red while an
// orb sticks out of the jar, the bursts and the pop of merges, the banner of an unlocked
// character, and the best score beside the score.
#include <string>

#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/PlayArea.h"
#include "game/records/CharacterFlag.h"

namespace content {

class LossLineGlow : public engine::Component {
public:
    engine::Ref<game::PlayArea> Area;
    engine::Color Calm = engine::Color::Hex(0xE8A5A0, 0.75f);
    engine::Color Alarm = engine::Color::Hex(0xFF3B3B, 1.0f);

    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;

private:
    float heat_ = 0;  // 0 calm ... 1 glowing
    float phase_ = 0;
};

// A burst of sparkles in the new orb's colour where two orbs merged. One short-lived effect
// per merge, rather than one waiting inside every orb.
class MergeBursts : public engine::Component {
public:
    engine::Ref<game::FruitsController> Fruits;

    void Start() override;
    void OnDestroy() override;
    void OnCombination(const game::CombinationEvent& e);

private:
    engine::Routine Expire(engine::Ref<engine::GameObject> burst, float seconds);
    bool subscribed_ = false;
};

// The short pop of an orb made by a merge: its picture (never its object, so the collider keeps
// its size) grows from a little smaller than the orb past its size and settles.
class MergePop : public engine::Component {
public:
    float Duration = 0.22f;
    void Start() override;

private:
    engine::Routine Pop();
};

// A banner at the top of the screen when a character is unlocked, naming it, with a fanfare.
// It runs on real time, so it shows even while a popup has stopped the game.
class UnlockNotice : public engine::Component {
public:
    // The unlocked character's name, the banner text's "name" variable.
    std::string Name;

    void Start() override;
    void OnDestroy() override;
    void Show(game::CharacterFlag flag);

private:
    engine::Routine Banner();
    bool subscribed_ = false;
    engine::RoutineHandle running_;
};

class BestScoreText : public engine::Component {
public:
    // The entry of the string table that stands before the number ("BEST ").
    std::string PrefixKey = "FieldBest";
    void Update() override;

private:
    int shown_ = -1;
    std::string locale_;
};

// A label of the play field drawn in the world, in the player's language.
class FieldLabel : public engine::Component {
public:
    std::string Key;
    void Update() override;

private:
    std::string locale_;
};

}  // namespace content
