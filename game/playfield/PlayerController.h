#pragma once
// The dropper: the character that moves above the container, holds the next orb and drops it.
// Local input and API instructions drive it through the same operations (set a position, set a
// velocity, drop, use the ability). It produces the snapshots of the game state that API
// clients receive, and takes on the current character with its ability.
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Animator.h"
#include "engine/render/LineRenderer.h"
#include "game/playfield/ComplexNpc.h"
#include "game/records/Events.h"
#include "game/records/Records.h"
#include "game/settings/SettingsValue.h"

namespace game {

class ChargeController;
class CustomizationController;
class FruitCollision;
class FruitsController;
class PreviewController;

class PlayerController : public engine::Component {
public:
    // Scene data.
    engine::Ref<FruitsController> Fruits;
    engine::Ref<PreviewController> Preview;
    engine::Ref<engine::Animator> HandBubble;  // marks where the held orb sits; flag "IsVisible"
    float SpeedFactor = 7;
    float GravityFactor = 1;
    std::vector<ComplexNpc> Npcs;
    engine::Ref<ChargeController> Charge;
    engine::Ref<CustomizationController> Customization;
    engine::Event<const AvailableEvent&> OnOrbEvent;
    // Every physics step, before the dropper's drive is applied: where the dropper is. The
    // whole field at that moment is GetUpdateState(), built by whoever needs it (one step in
    // thirty sends it).
    engine::Event<float> OnStep;

    // Run-time state.
    engine::Ref<engine::Rigidbody2D> Player;
    engine::Ref<FruitCollision> Fruit;  // the orb last put into the hand; a drop keeps it
    engine::Ref<engine::LineRenderer> DropLine;
    game::FruitState FruitState = game::FruitState::None;
    NpcAnimation CurrentAnimation = NpcAnimation::Default;
    bool TrackAverageVelocity = false;
    float PreviousPosition = 0;
    std::deque<float> VelocityQueue;
    float VelocityFactor = 0;

    static constexpr float Limit = 3;         // the travel is -3 ... 3
    static constexpr size_t QueueLimit = 16;  // at this many values the oldest goes
    static constexpr float DropLineLength = 8;

    float Position() const;
    float AverageVelocity() const;
    // The property: reads VelocityFactor; a write outside -1 ... 1 is refused.
    float Velocity() const { return VelocityFactor; }
    void Velocity(float v);

    void SetPosition(float x);
    void SetVelocity(float velocity);
    static float LimitInclusive(float value, float min, float max);
    void Drop();
    void Ability();
    void GetFromPreview();
    Dropper GetPlayerState() const;
    AvailableEvent GetOrbState() const;
    UpdateEvent GetUpdateState() const;
    void RenderLine();
    void OnDroplineSetting(ISettingsValue<bool>& sender, bool value);

    // Abilities bound to characters in scene data.
    void GravityAbility();
    void ShuffleAbility();
    void ChangeNpc(CharacterRef npc);
    void ChangeNpcAnimation(NpcAnimation npcAnimation);
    static std::shared_ptr<engine::Sprite> GetSpriteOfAnimation(const Character& npc, NpcAnimation npcAnimation);

    void Start() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void OnFruitArrived(FruitCollision* orb);
    void ShowDropLine(bool visible);
    engine::Routine AbilityRoutine();
    engine::Routine GravityRoutine(engine::Ref<engine::Rigidbody2D> body, engine::Ref<engine::GameObject> orb);
    const ComplexNpc* EntryOf(const CharacterRef& npc) const;

    ISettingsValue<bool>* subscribed_ = nullptr;
};

// The current character, kept by the scene controller; null without one.
CharacterRef CurrentCharacter();

}  // namespace game
