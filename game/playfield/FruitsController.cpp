/*
 * Takes orbs from the random draw to the merge. Instantiate makes a preview copy of a drawn kind;
 * later a contact between two orbs arrives from FruitCollision at Merge, which scores the pair,
 * creates the next level at their midpoint, hands it to the play area, removes the old two and
 * raises the combination event. An orb's shared record is marked Removed before its object is
 * gone, which keeps a pair from merging twice. The score itself sits in the profile controller,
 * and sound, fireworks and rewards go through link slots that may be empty.
 */
#include "game/playfield/FruitsController.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/Links.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/playfield/VectorExtensions.h"
#include "game/settings/ProfileController.h"
#include "game/settings/SettingsController.h"

namespace game {
namespace {

// An orb that is gone, or on its way out at the end of this frame, cannot merge.
bool Missing(const FruitCollision* f) { return !f || f->gameObject().IsDestroyRequested(); }

// The orb that reports a contact has its body cached, but the one it touched may not have run
// Start yet, hence the lookup.
engine::Rigidbody2D* BodyOf(FruitCollision& f) {
    return f.Rigidbody() ? f.Rigidbody() : f.gameObject().GetComponent<engine::Rigidbody2D>();
}

// A new record for an orb whose object stands at `position`, with its circle collider.
OrbRef NewRecord(uint8_t level, OrbState state, engine::Vec2 position, const engine::CircleCollider2D* collider) {
    auto orb = std::make_shared<Orb>();
    orb->Id = engine::Guid::NewGuid();
    orb->Index = level;
    orb->State = state;
    engine::Vec2 offset = collider ? collider->offset() : engine::Vec2{};
    orb->Location = {position.x + offset.x, position.y + offset.y};
    orb->Radius = collider ? collider->radius() : 0;
    orb->Velocity = {0, 0};
    return orb;
}

}  // namespace

bool FruitsController::TryGetMetadata(int value, Fruit& metadata) const {
    for (const Fruit& f : Fruits)
        if (f.Value == value) {
            metadata = f;
            return true;
        }
    metadata = Fruit{};
    return false;
}

Fruit FruitsController::GetRandom(int lower, int upper) const {
    std::vector<uint8_t> values;
    // A level listed twice enters the draw twice, though the lookup below returns its first entry
    // both times.
    for (const Fruit& f : Fruits)
        if (lower <= f.Value && f.Value <= upper) values.push_back(f.Value);
    if (values.empty()) {
        // The catalogue must hold every level the game asks for; without one there is nothing
        // to draw, and the caller gets the empty record.
        engine::Log::Error("The orb catalogue holds no level between {0} and {1}", lower, upper);
        return Fruit{};
    }
    // The result is used as an index, so this relies on Range leaving out its upper bound.
    int k = engine::Random::Range(0, static_cast<int>(values.size()));
    Fruit found;
    TryGetMetadata(values[static_cast<size_t>(k)], found);
    return found;
}

bool FruitsController::HighlightEnabled() {
    auto* settings = SettingsController::Instance();
    return settings ? settings->Settings().HighlightEnabled().Value() : true;
}

void FruitsController::ApplyHighlight(engine::GameObject& root, bool value) {
    for (auto* r : root.GetComponentsInChildren<engine::SpriteRenderer>(true))
        if (r->gameObject().CompareTag("Highlight")) r->SetEnabled(value);
}

FruitCollision* FruitsController::Instantiate(engine::Transform& parent) {
    Fruit kind = GetRandom(1, 4);
    // Also catches the empty record that GetRandom returns when the catalogue has no level from 1
    // to 4. Callers must expect null.
    if (!kind.Template) return nullptr;
    engine::GameObject* copy = engine::Instantiate(kind.Template, &parent, "Fruit " + std::to_string(kind.Value));
    auto* fruit = copy->GetComponent<FruitCollision>();
    if (!fruit) {
        engine::Log::Error("The template of level {0} has no orb component", kind.Value);
        engine::Destroy(copy);
        return nullptr;
    }
    ApplyHighlight(*copy, HighlightEnabled());
    auto* collider = copy->GetComponent<engine::CircleCollider2D>();
    fruit->Details = NewRecord(kind.Value, OrbState::Preview, copy->transform().position(), collider);
    if (collider) collider->SetEnabled(false);
    copy->SetActive(true);
    return fruit;
}

void FruitsController::Merge(FruitCollision* fruitA, FruitCollision* fruitB) {
    if (Missing(fruitA) || Missing(fruitB)) return;
    // A contact can be reported again after its orbs were merged, and without this check the pair
    // would score twice.
    if (fruitA->Details->State == OrbState::Removed || fruitB->Details->State == OrbState::Removed) return;
    if (fruitA->Details->Index != fruitB->Details->Index) return;

    engine::Vec3 pa = fruitA->transform().position(), pb = fruitB->transform().position();
    engine::Vec3 position = (pa + pb) * 0.5f;
    // The new orb takes the sum of both velocities, not their average: (1, 0) and (2, -3) give (3,
    // -3).
    engine::Vec2 velocity;
    if (auto* body = BodyOf(*fruitA)) velocity += body->velocity();
    if (auto* body = BodyOf(*fruitB)) velocity += body->velocity();

    int level = fruitA->Details->Index;
    IncreaseScore(level);

    Fruit kind;
    // Two orbs of the highest level find no next entry: nothing is created, yet they still score,
    // disappear and raise the event.
    if (TryGetMetadata(level + 1, kind) && kind.Template) {
        engine::GameObject* copy = engine::Instantiate(kind.Template, nullptr, "Fruit " + std::to_string(kind.Value));
        ApplyHighlight(*copy, HighlightEnabled());
        // The new orb goes under the same parent as the old ones, where PlacedFruits can find it
        // if that parent lies in this object's hierarchy.
        copy->transform().SetParent(fruitA->transform().parent(), true);
        copy->transform().SetPosition(position);
        auto* body = copy->GetComponent<engine::Rigidbody2D>();
        if (body) body->SetGravityScale(1);
        copy->SetActive(true);
        if (body) body->SetVelocity(velocity);
        if (auto* created = copy->GetComponent<FruitCollision>()) {
            created->Details =
                NewRecord(kind.Value, OrbState::Active, position, copy->GetComponent<engine::CircleCollider2D>());
            CharacterRef character = CurrentCharacter();
            // Level 11 comes from merging two orbs of level 10; doing so as Zandri unlocks
            // EvilZandri.
            if (kind.Value == 11 && character && character->Flag == CharacterFlag::Zandri)
                if (auto* profile = ProfileController::Instance()) profile->Unlock(CharacterFlag::EvilZandri);
            AddFruit(created);
        } else {
            engine::Log::Error("The template of level {0} has no orb component", kind.Value);
        }
    }

    PlayfieldLinks::Call(PlayfieldLinks::PlayCombinationSound);
    auto [recordA, recordB] = DestroyFruits(fruitA, fruitB);
    engine::Log::Info("Destroyed old fruits");

    // Score and charge were raised before this point, so the event carries the values after the
    // merge, while the two records are those of the removed orbs.
    CombinationEvent event;
    event.Mergers = {recordA, recordB};
    event.Score = Score();
    event.Charge = ChargeController ? static_cast<float>(ChargeController->TargetValue) : 0.0f;
    OnCombinationEvent.Invoke(event);
}

std::pair<OrbRef, OrbRef> FruitsController::DestroyFruits(FruitCollision* fruitA, FruitCollision* fruitB) {
    OrbRef a = fruitA->DestroyFruit();
    OrbRef b = fruitB->DestroyFruit();
    return {a, b};
}

void FruitsController::IncreaseScore(int value) {
    // The sum of 1 to `value`: merging two orbs of level 4 gives 4 * 5 / 2 = 10 points. The same
    // points charge the energy bar.
    int points = value * (value + 1) / 2;
    SetScore(Score() + points);
    if (ChargeController) ChargeController->IncreaseValue(points);
    if (value >= 8) {
        // Doubles with each level from 8 up: 2 fireworks for level 8, 4 for level 9, 8 for level
        // 10.
        int count = static_cast<int>(std::pow(2.0f, static_cast<float>(value - 7)));
        PlayfieldLinks::Call(PlayfieldLinks::CreateManyFireworkDelayed, count, 0.1f);
    }
}

int FruitsController::Score() const {
    auto* profile = ProfileController::Instance();
    return profile ? profile->Score.Value() : 0;
}

void FruitsController::SetScore(int value) {
    auto* profile = ProfileController::Instance();
    // Without a profile controller there is nowhere to keep a score: it reads as 0 and setting it
    // does nothing.
    if (!profile || value == profile->Score.Value()) return;
    profile->Score.SetValue(value);
    if (ScoreField) ScoreField->text = std::to_string(value);
}

void FruitsController::AddFruit(FruitCollision* fruit) {
    if (PlayArea) PlayArea->AddFruit(fruit);
}

void FruitsController::RemoveFruit(FruitCollision* fruit) {
    if (PlayArea) {
        PlayArea->RemoveFruit(fruit);
    } else {
        // Without a play area the record must still be marked here, because Merge tests this
        // state.
        fruit->Details->State = OrbState::Removed;
        engine::Destroy(&fruit->gameObject());
    }
}

void FruitsController::ShuffleActive() {
    if (PlayArea) PlayArea->Shuffle();
}

std::vector<FruitCollision*> FruitsController::PlacedFruits() const {
    std::vector<FruitCollision*> out;
    for (auto* f : gameObject().GetComponentsInChildren<FruitCollision>())
        if (!f->gameObject().IsDestroyRequested()) out.push_back(f);
    return out;
}

void FruitsController::CleanHalf() {
    engine::Log::Info("激励");
    // The reward may be granted after this controller is gone, so the action holds a Ref and tests
    // it instead of using a bare `this`.
    engine::Ref<FruitsController> self = this;
    PlayfieldLinks::Call(PlayfieldLinks::ShowRewardPanel, std::string(), [self] {
        if (self) self->CleanHalfReward();
    });
}

void FruitsController::CleanHalfReward() {
    auto fruits = PlacedFruits();
    engine::Log::Info("对象一共有{0}个", fruits.size());
    if (fruits.empty()) return;
    // Removes the back half, rounded up: of 5 orbs, indices 4, 3 and 2 go and two stay; a single
    // orb goes too. `fruits` is a separate list, so its size holds while orbs are removed.
    for (size_t i = fruits.size(); i-- > fruits.size() / 2;) RemoveFruit(fruits[i]);
}

void FruitsController::CleanLowLevelFruit() {
    engine::Ref<FruitsController> self = this;
    PlayfieldLinks::Call(PlayfieldLinks::ShowRewardPanel, std::string(), [self] {
        if (self) self->CleanLowLevelFruitReward();
    });
}

void FruitsController::CleanLowLevelFruitReward() {
    for (auto* f : PlacedFruits())
        if (f->Details->Index <= 6) RemoveFruit(f);
}

void FruitsController::OnHighlightSetting(ISettingsValue<bool>& /*sender*/, bool value) {
    // Searches the active scene instead of this object's children, so highlights outside this
    // hierarchy follow the setting too. Inactive tagged objects are skipped.
    auto& scene = engine::Engine::Current().scenes().ActiveScene();
    for (auto& object : scene.Objects()) {
        if (!object->CompareTag("Highlight") || !object->activeInHierarchy()) continue;
        for (auto* r : object->GetComponentsInChildren<engine::SpriteRenderer>())
            if (r->gameObject().CompareTag("Highlight")) r->SetEnabled(value);
    }
}

void FruitsController::Start() {
    SetScore(0);
    if (auto* settings = SettingsController::Instance()) {
        // Remembers the very setting subscribed to, so that OnDestroy takes the handler off the
        // same one.
        subscribed_ = &settings->Settings().HighlightEnabled();
        subscribed_->OnSave().Add(this, &FruitsController::OnHighlightSetting);
    }
    PlayfieldLinks::Call(PlayfieldLinks::AddChestPanelReward, ADButtons, std::string(RewardText));
    PlayfieldLinks::Call(PlayfieldLinks::ShowChestPanel, 0.5f);
}

void FruitsController::OnDestroy() {
    // The settings record may have been replaced by a load since; only a live controller's
    // record is the one subscribed to.
    if (subscribed_ && SettingsController::Instance())
        subscribed_->OnSave().Remove(this, &FruitsController::OnHighlightSetting);
    subscribed_ = nullptr;
}

}  // namespace game
