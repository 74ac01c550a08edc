/*
 * Fills the play field's slot with a callback that starts a burst coroutine. The burst calls
 * CreateFirework once per step, and each launched copy gets a second coroutine that removes it.
 * `linked` records which controller filled the slot last, so that only this one clears it.
 */
#include "game/audio/FireworkController.h"

#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "game/playfield/Links.h"

namespace game {
namespace {
// The controller whose routine the play field's slot starts.
FireworkController* linked = nullptr;

float Uniform(std::mt19937& random, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
}
}  // namespace

engine::GameObject* FireworkController::GetRandomParent() {
    if (SpawnPoints.empty()) return nullptr;
    // The bounds are inclusive, hence size - 1; on an empty list that would wrap around, so the
    // check above must come first.
    size_t i = std::uniform_int_distribution<size_t>(0, SpawnPoints.size() - 1)(random_);
    return SpawnPoints[i].Get();
}

const engine::Prefab* FireworkController::GetRandomFirework() {
    if (Fireworks.empty()) return nullptr;
    size_t i = std::uniform_int_distribution<size_t>(0, Fireworks.size() - 1)(random_);
    // Points into Fireworks, so it holds only until that list changes.
    return &Fireworks[i];
}

engine::GameObject* FireworkController::CreateFirework() {
    const engine::Prefab* firework = GetRandomFirework();
    engine::GameObject* parent = GetRandomParent();
    if (!firework || !*firework || !parent) {
        engine::Log::Error("A firework was asked for, but there are no firework templates or spawn points");
        return nullptr;
    }
    engine::GameObject* copy = engine::Instantiate(*firework, &parent->transform(), "Firework");
    float x = Uniform(random_, -1.5f, 1.5f);
    float y = Uniform(random_, -0.2f, 0.2f);
    copy->transform().SetLocalPosition({x, y, 0});
    copy->SetActive(true);
    // Without a particle system on the root the duration stays 0, and the copy is due for removal
    // after a wait of 0 seconds.
    float duration = 0;
    if (auto* effect = copy->GetComponent<engine::ParticleSystem>()) {
        effect->Play();
        duration = effect->duration;
    }
    StartCoroutine(DestroyAfter(copy, duration));
    return copy;
}

engine::Routine FireworkController::DestroyAfter(engine::Ref<engine::GameObject> copy, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // The copy may have been destroyed elsewhere during the wait, so the reference is tested
    // again.
    if (copy) engine::Destroy(copy.Get());
}

engine::Routine FireworkController::CreateManyFireworkDelayed(int count, float delay) {
    // A count of 3 with a delay of 0.5 launches at 0, 0.5 and 1 second; a count of 0 or less
    // launches nothing.
    for (int i = 0; i < count; ++i) {
        CreateFirework();
        co_await engine::WaitForSeconds{delay};
    }
}

void FireworkController::CreateManyFirework(int count, float delay) {
    StartCoroutine(CreateManyFireworkDelayed(count, delay));
}

void FireworkController::Start() {
    linked = this;
    engine::Ref<FireworkController> self = this;
    PlayfieldLinks::CreateManyFireworkDelayed = [self](int count, float delay) {
        if (self) self->CreateManyFirework(count, delay);
    };
}

void FireworkController::OnDestroy() {
    // A controller started later has taken over the slot, and its callback must survive this one's
    // end.
    if (linked != this) return;
    linked = nullptr;
    PlayfieldLinks::CreateManyFireworkDelayed = nullptr;
}

}  // namespace game
