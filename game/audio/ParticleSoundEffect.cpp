#include "game/audio/ParticleSoundEffect.h"

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "game/audio/AudioController.h"

namespace game {

game::AudioController* ParticleSoundEffect::AudioController() const { return game::AudioController::Instance(); }

const engine::AudioClipRef& ParticleSoundEffect::Pick(const std::vector<engine::AudioClipRef>& clips) {
    // The audio controller's own generator: cosmetic draws stay off the engine's sequence.
    auto* audio = AudioController();
    static std::mt19937 fallback{0xC11F};
    std::mt19937& random = audio ? audio->random() : fallback;
    // Needs a non-empty list, since size - 1 would wrap around; Update checks this before each
    // call.
    return clips[std::uniform_int_distribution<size_t>(0, clips.size() - 1)(random)];
}

void ParticleSoundEffect::Awake() {
    // The sound follows the particles' births and deaths, so they live in a run that draws
    // nothing too.
    if (engine::ParticleSystem* effect = ParticleSystem()) effect->simulateWithoutDrawing = true;
}

void ParticleSoundEffect::Update() {
    engine::ParticleSystem* effect = ParticleSystem();
    if (!effect) return;
    int32_t n = effect->particleCount();
    int amount = std::abs(CurrentNumberOfParticles - n);
    game::AudioController* audio = AudioController();
    if (audio && CurrentNumberOfParticles < n && !BornSound.empty())
        audio->PlaySound(Pick(BornSound), amount, 0.01f, 0.03f);
    // A fall from 10 to 7 plays three one-shots; an unchanged count plays none.
    if (audio && n < CurrentNumberOfParticles && !DieSound.empty())
        audio->PlaySound(Pick(DieSound), amount, 0.075f, 0.1f);
    // Stored even without an audio controller, so one that appears later does not play the missed
    // changes at once.
    CurrentNumberOfParticles = n;
}

}  // namespace game
