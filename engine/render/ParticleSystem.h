#pragma once
// A small CPU particle emitter. Particles are born at the object (within shapeRadius), fly in a
// direction within `spread` degrees of `direction`, fall with gravity, fade and shrink over
// their life, and are drawn as the particle sprite (a soft round dot by default).
//
// One cycle lasts `duration` seconds of game time (unscaled time with useUnscaledTime): a burst
// of burstCount particles at its start and rateOverTime particles per second during it. A
// looping system starts a new cycle at the end of each; a non-looping one stops emitting and
// stops playing once its last particle has died. The simulation runs in Update.
//
// Each system draws from its own generator, so cosmetic effects never shift the engine's random
// sequence that seeded runs of the game depend on.
#include <memory>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

// A value drawn uniformly from [min, max] for each particle; a single number is a constant.
struct MinMax {
    float min = 0, max = 0;
    constexpr MinMax() = default;
    constexpr MinMax(float v) : min(v), max(v) {}
    constexpr MinMax(float lo, float hi) : min(lo), max(hi) {}
    float Draw(std::minstd_rand& random) const;
};

enum class ParticleSimulationSpace { Local, World };

class ParticleSystem final : public Renderer {
public:
    struct Particle {
        Vec2 position;  // world, or local to the object in Local space
        Vec2 velocity;  // units per second
        float age = 0, lifetime = 1;
        float size = 0.2f;
        Color color;
    };

    // Cycle.
    float duration = 1.0f;
    bool looping = true;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    // Birth.
    MinMax startLifetime{1.0f};
    MinMax startSpeed{2.0f};
    MinMax startSize{0.2f};
    Color startColor;
    float rateOverTime = 10;  // particles per second
    int burstCount = 0;       // particles at the start of each cycle
    int maxParticles = 1000;
    float shapeRadius = 0;  // world units around the object
    float direction = 90;   // degrees, counter-clockwise from +x: 90 is up
    float spread = 360;     // degrees around `direction`
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    // Life.
    float gravityModifier = 0;            // times 9.81 units/s² downwards
    Color colorOverLifetime{1, 1, 1, 0};  // multiplies the colour at the end of life (fade out)
    float sizeOverLifetime = 1;           // multiplies the size at the end of life
    // Look: null uses the shared soft dot.
    std::shared_ptr<Sprite> sprite;
    // A run that draws nothing (headless) gives birth to no particles, since only the picture
    // shows them: the cycles run as always (playing, emitting and their ends), but no particle
    // lives. Set this when something reads the particles themselves.
    bool simulateWithoutDrawing = false;

    // Play and Stop act on the particle systems among the object's children too, as scene data
    // builds compound effects.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives unless clear is true.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    void Emit(int count);
    // Advances the simulation by dt seconds (Update does this with the frame's time).
    void Simulate(float dt);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }  // seconds into the current cycle
    const std::vector<Particle>& particles() const { return particles_; }

    ParticleSystem();
    void Awake() override;
    void Update() override;
    void Draw(RenderContext& context) override;

    // The default particle picture.
    static std::shared_ptr<Sprite> DefaultSprite();

private:
    void PlaySelf();
    void StopSelf(bool clear);
    void Spawn();
    bool Shows() const;  // whether its particles are drawn, or read
    std::vector<ParticleSystem*> Family(bool withChildren);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    bool burstDone_ = false;
    float time_ = 0;
    float emitDebt_ = 0;  // fractional particles owed by the rate
    std::minstd_rand random_;
};

}  // namespace engine
