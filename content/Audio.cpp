#include "content/Audio.h"

#include "content/OrbArt.h"
#include "content/Sounds.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioController.h"
#include "game/audio/AudioCrossFade.h"
#include "game/audio/FireworkController.h"
#include "game/audio/ParticleSoundEffect.h"

namespace content {
namespace {

using engine::Color;
using engine::GameObject;

// In front of the orbs and the jar's glass, behind the score and the bar.
constexpr int FireworkLayer = 52;

struct Shell {
    Color spark;
    Color core;
    int sparks;
    float speed;
    float gravity;
};

// One firework: a burst of sparks in one colour round a bright core, falling a little as they
// fade. Inactive, as every template: the controller activates each copy.
engine::Prefab FireworkTemplate(Shell shell) {
    return [shell](GameObject& g) {
        g.SetActive(false);
        auto* sparks = g.AddComponent<engine::ParticleSystem>();
        sparks->sprite = art::Sparkle();
        sparks->playOnAwake = false;
        sparks->looping = false;
        sparks->duration = 1.6f;  // the longest spark lives 1.4 s
        sparks->rateOverTime = 0;
        sparks->burstCount = shell.sparks;
        sparks->startSpeed = {shell.speed * 0.55f, shell.speed};
        sparks->startLifetime = {0.8f, 1.4f};
        sparks->startSize = {0.24f, 0.42f};
        sparks->startColor = shell.spark;
        sparks->gravityModifier = shell.gravity;
        sparks->sizeOverLifetime = 0.4f;
        sparks->sortingOrder = FireworkLayer;
        auto* sound = g.AddComponent<game::ParticleSoundEffect>();
        sound->BornSound = {sound::FireworkWhistle()};
        sound->DieSound = {sound::FireworkCrackle()};

        GameObject* flash = engine::CreateGameObject("Core", &g.transform());
        auto* core = flash->AddComponent<engine::ParticleSystem>();
        core->playOnAwake = false;
        core->looping = false;
        core->duration = 0.3f;
        core->rateOverTime = 0;
        core->burstCount = 6;
        core->startSpeed = {0.1f, 0.5f};
        core->startLifetime = {0.15f, 0.3f};
        core->startSize = {0.6f, 1.0f};
        core->startColor = shell.core;
        core->sortingOrder = FireworkLayer + 1;

        // A soft glow of round dots behind the sparks, slower, so the burst reads as a bloom.
        GameObject* glowObject = engine::CreateGameObject("Glow", &g.transform());
        auto* glow = glowObject->AddComponent<engine::ParticleSystem>();
        glow->playOnAwake = false;
        glow->looping = false;
        glow->duration = 1.2f;
        glow->rateOverTime = 0;
        glow->burstCount = shell.sparks / 2;
        glow->startSpeed = {shell.speed * 0.3f, shell.speed * 0.6f};
        glow->startLifetime = {0.5f, 1.0f};
        glow->startSize = {0.3f, 0.5f};
        glow->startColor = {shell.spark.r, shell.spark.g, shell.spark.b, 0.55f};
        glow->gravityModifier = shell.gravity;
        glow->sortingOrder = FireworkLayer - 1;
    };
}

}  // namespace

void AddAudioController(engine::Scene& scene) {
    GameObject* object = scene.CreateObject("AudioController");
    auto* audio = object->AddComponent<game::AudioController>();
    // The run's ears live with the controller, so no scene needs a listener of its own.
    object->AddComponent<engine::AudioListener>();
    audio->CombinationSound = sound::Merge();
    audio->DropSound = sound::Drop();
    audio->SummonSound = sound::Summon();
    audio->BounceSound = sound::Bounce();

    GameObject* effects = scene.CreateObject("SoundSource", &object->transform());
    audio->SoundSource = effects->AddComponent<engine::AudioSource>();
    GameObject* music = scene.CreateObject("Music", &object->transform());
    audio->MusicSource = music->AddComponent<game::AudioCrossFade>();
}

void AddFireworks(engine::Scene& scene) {
    GameObject* object = scene.CreateObject("Fireworks");
    auto* fireworks = object->AddComponent<game::FireworkController>();
    // Over the upper half of the jar, where the sparks have room to fall.
    const engine::Vec2 points[] = {{-1.8f, 1.2f}, {0, 2.0f}, {1.8f, 1.2f}};
    for (engine::Vec2 p : points) {
        GameObject* point = scene.CreateObject("FireworkSpawn", &object->transform());
        point->transform().SetLocalPosition(p);
        fireworks->SpawnPoints.emplace_back(point);
    }
    const Shell shells[] = {
        {Color::Hex(0xFFB000), Color::Hex(0xFFF4D6), 40, 3.6f, 0.18f},  // gold
        {Color::Hex(0xF0509E), Color::Hex(0xFFE3F4), 36, 3.2f, 0.22f},  // pink
        {Color::Hex(0x3D6FE0), Color::Hex(0xE3EEFF), 36, 3.4f, 0.2f},   // blue
        {Color::Hex(0x2FBF5A), Color::Hex(0xEAFBEA), 34, 3.0f, 0.25f},  // green
    };
    for (const Shell& s : shells) fireworks->Fireworks.push_back(FireworkTemplate(s));
}

}  // namespace content
