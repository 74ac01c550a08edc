#pragma once
// Gives a particle effect sound: each frame the change in its number of live particles plays
// that many one-shots of one clip through the audio controller, quiet ones for births and
// louder ones for deaths. Only the net change of a frame counts.
#include <random>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class AudioController;

class ParticleSoundEffect : public engine::Component {
public:
    int32_t CurrentNumberOfParticles = 0;
    std::vector<engine::AudioClipRef> BornSound;
    std::vector<engine::AudioClipRef> DieSound;

    // The particle effect on the same object, looked up on each use.
    engine::ParticleSystem* ParticleSystem() const { return gameObject().GetComponent<engine::ParticleSystem>(); }
    game::AudioController* AudioController() const;

    void Awake() override;
    void Update() override;

private:
    const engine::AudioClipRef& Pick(const std::vector<engine::AudioClipRef>& clips);
};

}  // namespace game
