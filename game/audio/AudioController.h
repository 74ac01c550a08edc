#pragma once
// All sound of the game goes through this persistent controller: the music through a cross-fade
// between two sources, the sound effects as overlapping one-shots on one source. Both follow the
// three volume settings live (their OnModify), so a slider is heard while it moves and a
// cancelled settings window puts the saved volumes back. The master volume enters twice, as it
// always has in this game: music plays at M x M x U, effects at M x M x S times their scale.
//
// While it lives it fills the play field's sound slots (merge, drop, summon, bounce, one-shots,
// music), and after every scene load it reports audio sources that bypass it.
#include <random>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/AudioCrossFade.h"
#include "game/scenes/SceneController.h"
#include "game/scenes/SingletonPersistent.h"
#include "game/settings/SettingsController.h"

namespace game {

class AudioController : public SingletonPersistent<AudioController> {
public:
    // Scene data.
    engine::AudioClipRef CombinationSound;
    engine::AudioClipRef DropSound;
    engine::AudioClipRef SummonSound;
    engine::AudioClipRef BounceSound;
    engine::Ref<AudioCrossFade> MusicSource;
    engine::Ref<engine::AudioSource> SoundSource;

    game::SceneController* SceneController() const { return game::SceneController::Instance(); }
    game::SettingsController* SettingsController() const { return game::SettingsController::Instance(); }
    float MasterVolume() const;
    float MusicVolume() const;  // master x music
    float SoundVolume() const;  // master x sound

    void SetMusic(const engine::AudioClipRef& clip);
    void PlayCombinationSound();
    void PlayDropSound();
    void PlaySummonSound();
    void PlayBounceSound(float volume);
    void PlaySound(const engine::AudioClipRef& clip, float volume);
    // `amount` one-shots of one clip at once, each at a scale drawn from [volumeLower,
    // volumeUpper], both ends included; none for an amount of 0 or less.
    void PlaySound(const engine::AudioClipRef& clip, int amount, float volumeLower, float volumeUpper);
    void CheckAudioSources(const std::string& sceneName);
    void OnMusicVolumeChange(ISettingsValue<float>& sender, float value);
    void OnSoundVolumeChange(ISettingsValue<float>& sender, float value);

    // The scale draws come from a generator of their own, so sound never shifts the engine's
    // random sequence that seeded games depend on.
    std::mt19937& random() { return random_; }

    void Start() override;
    void OnDestroy() override;

private:
    void Link();
    void Unlink();

    ISettingsValues* subscribed_ = nullptr;
    bool listensToScenes_ = false;
    bool linked_ = false;
    std::mt19937 random_{0x5EED0A0D};
};

}  // namespace game
