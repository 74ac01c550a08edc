/*
 * Runs the dropper as a cycle over FruitState: an empty hand asks the preview for an orb, the
 * arrival callback makes it available, and a drop releases it into the physics and empties the
 * hand again. Movement comes either as positions or as a velocity factor, and both feed
 * VelocityQueue, whose average can give a dropped orb its sideways speed. Update carries the held
 * orb along, while FixedUpdate drives the body and measures its motion. The same class builds
 * state snapshots from the live controllers and applies the current character's pictures, music,
 * energy limit and ability.
 */
#include "game/playfield/PlayerController.h"

#include <numeric>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/CustomizationController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/Links.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PreviewController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/SettingsController.h"

namespace game {
namespace {

bool DroplineEnabled() {
    auto* s = SettingsController::Instance();
    return s ? s->Settings().DroplineEnabled().Value() : true;
}

// Without a settings controller this falls back to off, while the drop line above falls back to
// on.
bool HorizontalDropVelocityEnabled() {
    auto* s = SettingsController::Instance();
    return s ? s->Settings().HorizontalDropVelocityEnabled().Value() : false;
}

// The first component of type T in `root`'s hierarchy whose object carries `tag`.
template <class T>
T* FirstTagged(engine::GameObject& root, std::string_view tag, bool includeInactive = false) {
    for (T* c : root.GetComponentsInChildren<T>(includeInactive))
        if (c->gameObject().CompareTag(tag)) return c;
    return nullptr;
}

void SetBubble(engine::GameObject& orb, bool visible) {
    if (auto* bubble = FirstTagged<engine::Animator>(orb, "Bubble")) bubble->SetBool("IsVisible", visible);
}

}  // namespace

CharacterRef CurrentCharacter() {
    auto* scenes = SceneController::Instance();
    return scenes ? scenes->CurrentCharacter : nullptr;
}

// --- set-up and tear-down ---

void PlayerController::Start() {
    Player = gameObject().GetComponent<engine::Rigidbody2D>();
    CharacterRef character = CurrentCharacter();
    // A scene started without a chosen character takes the first entry's; ChangeNpc then stores it
    // as the current one if there is a scene controller.
    if (!character && !Npcs.empty()) character = Npcs.front().Base;
    ChangeNpc(character);
    if (Preview) Preview->InitializeFruit();
    DropLine = gameObject().GetComponentInChildren<engine::LineRenderer>(true);
    if (auto* line = DropLine.Get()) {
        line->startColor = {1, 1, 1, 1};
        // The end colour differs from the start only in its alpha of 0, so the line fades out
        // towards its lower end.
        line->endColor = {1, 1, 1, 0};
        line->startWidth = 0.1f;
        line->endWidth = 0.1f;
    }
    if (auto* settings = SettingsController::Instance()) {
        subscribed_ = &settings->Settings().DroplineEnabled();
        subscribed_->OnSave().Add(this, &PlayerController::OnDroplineSetting);
    }
}

void PlayerController::OnDestroy() {
    // The pointer leads into the settings controller's data, so it is used only while that
    // controller still exists.
    if (subscribed_ && SettingsController::Instance())
        subscribed_->OnSave().Remove(this, &PlayerController::OnDroplineSetting);
    subscribed_ = nullptr;
}

// --- driving ---

float PlayerController::Position() const { return Player ? Player->position().x : transform().position().x; }

float PlayerController::AverageVelocity() const {
    // An empty queue counts as standing still and avoids a division by zero.
    if (VelocityQueue.empty()) return 0;
    return std::accumulate(VelocityQueue.begin(), VelocityQueue.end(), 0.0f) / static_cast<float>(VelocityQueue.size());
}

void PlayerController::Velocity(float v) {
    // Written as a negated range test so that NaN is refused too. A refused value changes nothing:
    // the former factor and body velocity stay in force.
    if (!(v >= -1 && v <= 1)) return;
    if (Player) Player->SetVelocity({SpeedFactor * v, Player->velocity().y});
    VelocityFactor = v;
}

float PlayerController::LimitInclusive(float value, float min, float max) {
    return std::min(max, std::max(value, min));
}

// Pointer-style control: the target is clamped to the travel, so 4.2 becomes 3. The factor is set
// to 0 because FixedUpdate would otherwise go on driving the body away from the new position. From
// here on the speed is measured from the distance covered in each step.
void PlayerController::SetPosition(float x) {
    TrackAverageVelocity = true;
    x = LimitInclusive(x, -Limit, Limit);
    Velocity(0);
    if (Player) Player->SetPosition({x, Player->position().y});
}

// Key-style control: the speed is known, so the queue is replaced by that single value and a
// factor of 0.5 gives an average of 3.5 at the default SpeedFactor. The value is read back from
// VelocityFactor, so after a refused input the queue still matches the drive in force.
void PlayerController::SetVelocity(float velocity) {
    TrackAverageVelocity = false;
    Velocity(velocity);
    VelocityQueue.clear();
    VelocityQueue.push_back(SpeedFactor * VelocityFactor);
}

void PlayerController::FixedUpdate() {
    OnStep.Invoke(Position());
    engine::Rigidbody2D* body = Player.Get();
    if (!body) return;
    float x = body->position().x;
    float factor = VelocityFactor;
    // Only the outward drive is cut at an edge. At x = 3 a factor of 1 gives no motion, while -1
    // still moves the dropper back. VelocityFactor itself is left unchanged.
    if ((factor > 0 && x >= Limit) || (factor < 0 && x <= -Limit)) factor = 0;
    body->SetVelocity({factor * SpeedFactor, body->velocity().y});
    if (TrackAverageVelocity) {
        float first = VelocityQueue.empty() ? 0.0f : VelocityQueue.front();
        float v = (x - PreviousPosition) / engine::Time::deltaTime();
        // A change of direction discards the older values, so that the average follows the new
        // movement: after 2 and 3, a measured -1 leaves only -1 in the queue.
        if ((first > 0 && v < 0) || (first < 0 && v > 0)) VelocityQueue.clear();
        VelocityQueue.push_back(v);
        // The trim comes after the push, so at most 15 values remain between steps.
        if (VelocityQueue.size() >= QueueLimit) VelocityQueue.pop_front();
    } else if (factor == 0) {
        // At rest, or held at an edge, under key control the average must be 0; otherwise an orb
        // dropped there would keep the speed last commanded.
        VelocityQueue.assign(1, 0.0f);
    }
    // Kept every step, not only while tracking: pointer control that begins after a stretch of
    // key control measures its first step from where the dropper really was.
    PreviousPosition = x;
}

// --- the hand ---

void PlayerController::Update() {
    // The drop line's points are only ever drawn.
    if (engine::Engine::Current().drawing()) RenderLine();
    if (FruitState == game::FruitState::None) {
        // Loading is set before the request, so later frames do not take a second orb, and an
        // arrival reported during the call is not overwritten.
        FruitState = game::FruitState::Loading;
        GetFromPreview();
    } else if (FruitState == game::FruitState::Available) {
        if (FruitCollision* held = Fruit.Get()) {
            // The held orb takes the dropper's x and the bubble's height; its own z is kept.
            float y = HandBubble ? HandBubble->transform().position().y : transform().position().y;
            engine::Vec3 old = held->transform().position();
            held->transform().SetPosition({Position(), y, old.z});
        }
    }
}

void PlayerController::GetFromPreview() {
    engine::Log::Info("Taking Fruit from Preview");
    if (HandBubble) HandBubble->SetBool("IsVisible", true);
    ChangeNpcAnimation(NpcAnimation::Alternate);
    if (!Preview) return;
    // The callback may run after the dropper has gone, so it holds a checked reference instead of
    // a bare this.
    engine::Ref<PlayerController> self = this;
    FruitCollision* fruit = Preview->TakeFruit(gameObject(), [self](FruitCollision* orb) {
        if (self) self->OnFruitArrived(orb);
    });
    if (!fruit) return;
    game::Fruit kind;
    if (Fruits && Fruits->TryGetMetadata(fruit->Details->Index, kind) && kind.NpcMovementParticles)
        kind.NpcMovementParticles->Play();
    if (auto* glitter = FirstTagged<engine::ParticleSystem>(fruit->gameObject(), "Glitter")) glitter->Play();
    SetBubble(fruit->gameObject(), true);
}

// Ends the Loading phase. The orb, its state and FruitState are set before the event is raised, so
// listeners receive a snapshot that already contains the new orb.
void PlayerController::OnFruitArrived(FruitCollision* orb) {
    ChangeNpcAnimation(NpcAnimation::Default);
    Fruit = orb;
    if (orb) orb->Details->State = OrbState::Inactive;
    FruitState = game::FruitState::Available;
    if (HandBubble) HandBubble->SetBool("IsVisible", false);
    ShowDropLine(DroplineEnabled());
    OnOrbEvent.Invoke(GetOrbState());
}

void PlayerController::Drop() {
    // Fruit still refers to the last orb after a drop, so this state test, not the reference,
    // prevents the same orb from being dropped twice.
    if (FruitState != game::FruitState::Available) return;
    FruitCollision* orb = Fruit.Get();
    if (!orb) return;
    engine::GameObject& object = orb->gameObject();
    PlayfieldLinks::Call(PlayfieldLinks::PlayDropSound);
    if (Fruits) Fruits->AddFruit(orb);
    SetBubble(object, false);
    if (auto* particles = object.GetComponentInChildren<engine::ParticleSystem>()) particles->Stop();
    game::Fruit kind;
    bool known = Fruits && Fruits->TryGetMetadata(orb->Details->Index, kind);
    if (known) {
        if (kind.NpcMovementParticles) kind.NpcMovementParticles->Stop();
        if (kind.NpcDropParticles) kind.NpcDropParticles->Play();
    }
    if (auto* animator = object.GetComponent<engine::Animator>()) animator->SetEnabled(false);
    if (Fruits) object.transform().SetParent(&Fruits->transform(), true);
    // Preview orbs are created with their collider off; from here the orb can touch others.
    if (auto* collider = object.GetComponent<engine::CircleCollider2D>()) collider->SetEnabled(true);
    if (auto* body = object.GetComponent<engine::Rigidbody2D>()) {
        body->SetGravityScale(GravityFactor);
        // Measured speeds can be far above the drive speed, since a position can be set at any
        // distance. A jump of 1 unit within a 0.02 s step measures 50, which is limited to 7 at
        // the default SpeedFactor. With the setting off the orb gets no sideways speed.
        float vx =
            HorizontalDropVelocityEnabled() ? LimitInclusive(AverageVelocity(), -SpeedFactor, SpeedFactor) : 0.0f;
        body->SetVelocity({vx, Player ? Player->velocity().y : 0.0f});
    }
    if (auto* renderer = object.GetComponent<engine::SpriteRenderer>())
        renderer->sprite = known ? kind.DefaultSprite : nullptr;
    ShowDropLine(false);
    // An empty hand makes the next Update fetch the following orb.
    FruitState = game::FruitState::None;
}

// --- the drop line ---

void PlayerController::RenderLine() {
    if (!DroplineEnabled()) return;
    engine::LineRenderer* line = DropLine.Get();
    if (!line) return;
    float x = HandBubble ? HandBubble->transform().position().x : transform().position().x;
    // The line hangs from its own object's height but follows the bubble's x: from y = 4 it
    // reaches down to -4.
    float y = line->transform().position().y;
    line->useWorldSpace = true;
    // Set in place: a frame's line makes no new list.
    if (line->positionCount() != 2) line->SetPositionCount(2);
    line->SetPosition(0, {x, y, 0});
    line->SetPosition(1, {x, y - DropLineLength, 0});
}

void PlayerController::ShowDropLine(bool visible) {
    if (auto* line = DropLine.Get()) line->SetEnabled(visible);
}

void PlayerController::OnDroplineSetting(ISettingsValue<bool>& /*sender*/, bool value) { ShowDropLine(value); }

// --- snapshots ---

Dropper PlayerController::GetPlayerState() const {
    Dropper d;
    d.Location = Position();
    if (FruitCollision* f = Fruit.Get()) d.Orb = f->Details;
    return d;
}

AvailableEvent PlayerController::GetOrbState() const {
    AvailableEvent event;
    event.Player = GetPlayerState();
    return event;
}

// Collects the whole field from the linked controllers. A missing one leaves its part neutral: no
// preview, no orbs, score 0 or charge 0.
UpdateEvent PlayerController::GetUpdateState() const {
    UpdateEvent event;
    FruitCollision* preview = Preview ? Preview->Fruit.Get() : nullptr;
    event.Preview = preview ? preview->Details : nullptr;
    FruitCollision* held = Fruit.Get();
    event.Player.Location = Position();
    event.Player.Orb = held ? held->Details : nullptr;
    if (Fruits && Fruits->PlayArea) event.Orbs = Fruits->PlayArea->GetAll();
    event.Score = Fruits ? Fruits->Score() : 0;
    event.Charge = Charge ? Charge->TargetFraction() : 0.0f;
    return event;
}

// --- characters and abilities ---

const ComplexNpc* PlayerController::EntryOf(const CharacterRef& npc) const {
    for (const ComplexNpc& entry : Npcs)
        if (entry.Base == npc) return &entry;
    return nullptr;
}

void PlayerController::Ability() {
    // The ability needs a full charge; below the maximum the call does nothing and keeps the
    // energy.
    if (!Charge || Charge->TargetValue < Charge->MaximumEnergy) return;
    Charge->SetValue(0);
    StartCoroutine(AbilityRoutine());
}

engine::Routine PlayerController::AbilityRoutine() {
    const ComplexNpc* entry = EntryOf(CurrentCharacter());
    if (!entry) co_return;
    // The sounds start at once at volume scale 0.3, and the actions follow half a second later.
    for (auto& clip : entry->AbilitySounds) PlayfieldLinks::Call(PlayfieldLinks::PlayOneShot, clip, 0.3f);
    // The list may change while the routine waits; run the actions as bound now.
    engine::Event<> actions = entry->Ability;
    co_await engine::WaitForSeconds{0.5f};
    actions.Invoke();
}

// Acts on the orb last put into the hand, which may already have been dropped. The routine
// receives that orb's own body, so a new orb arriving during the effect does not redirect it.
void PlayerController::GravityAbility() {
    FruitCollision* orb = Fruit.Get();
    if (!orb) return;
    auto* body = orb->gameObject().GetComponent<engine::Rigidbody2D>();
    if (!body) return;
    StartCoroutine(GravityRoutine(body, &orb->gameObject()));
}

engine::Routine PlayerController::GravityRoutine(engine::Ref<engine::Rigidbody2D> body,
                                                 engine::Ref<engine::GameObject> orb) {
    // The original mass is kept in the routine and put back after four seconds: a mass of 2
    // becomes 20, then 2 again.
    float m = body->mass();
    body->SetMass(m * 10);
    // Inactive objects are searched too, because the effect's object is switched off again after
    // each completed run.
    engine::Ref<engine::ParticleSystem> effect = FirstTagged<engine::ParticleSystem>(*orb, "EvilZandEffect", true);
    if (effect) {
        effect->gameObject().SetActive(true);
        effect->Play();
    }
    co_await engine::WaitForSeconds{4};
    // The orb may be merged or removed during the wait. A requested destruction takes effect only
    // at the end of the frame, so a live reference alone is not enough.
    if (!body || body->gameObject().IsDestroyRequested()) co_return;
    body->SetMass(m);
    if (effect) {
        effect->Stop();
        effect->gameObject().SetActive(false);
    }
}

void PlayerController::ShuffleAbility() {
    if (Fruits && Fruits->PlayArea) Fruits->PlayArea->Shuffle();
}

// By value: the character stays held while the links and the bar change, whatever they do to the
// current character.
void PlayerController::ChangeNpc(CharacterRef npc) {  // NOLINT(performance-unnecessary-value-param)
    // Stored first, because ChangeNpcAnimation looks up the current character to choose the
    // picture. A null character is stored as well, and the pictures then stay as they are.
    if (auto* scenes = SceneController::Instance()) scenes->CurrentCharacter = npc;
    ChangeNpcAnimation(CurrentAnimation);
    if (!npc) return;
    // The picker already plays the character's music; a game that starts without the title
    // screen (--scene Main) gets it here. The same clip again changes nothing.
    PlayfieldLinks::Call(PlayfieldLinks::SetMusic, npc->BackgroundMusic);
    if (auto* custom = Customization.Get()) {
        custom->ChangeBar(npc->ChargeBar);
        custom->ChangeWheel(npc->CombinationWheel);
        custom->ChangeSpecialOrb(npc->SpecialOrbDefault);
    }
    const ComplexNpc* entry = EntryOf(npc);
    // By now the music and pictures have changed; without an entry only the energy maximum keeps
    // its former value.
    if (!entry) {
        engine::Log::Error("The dropper has no ability entry for the character {0}", npc->Name);
        return;
    }
    if (Charge) Charge->SetMaximumEnergy(entry->MaximumEnergy);
}

void PlayerController::ChangeNpcAnimation(NpcAnimation npcAnimation) {
    // Recorded even when there is no character, so that ChangeNpc can later show the right pose.
    CurrentAnimation = npcAnimation;
    CharacterRef character = CurrentCharacter();
    if (!character) return;
    if (auto* custom = Customization.Get()) custom->ChangeCharacter(GetSpriteOfAnimation(*character, npcAnimation));
}

std::shared_ptr<engine::Sprite> PlayerController::GetSpriteOfAnimation(const Character& npc,
                                                                       NpcAnimation npcAnimation) {
    switch (npcAnimation) {
        case NpcAnimation::Alternate:
            return npc.Alternate;
        case NpcAnimation::Default:
            return npc.Default;
    }
    // Reached only by a value that neither case handles, such as a newly added pose.
    throw std::logic_error("NpcAnimation value not implemented");
}

}  // namespace game
