/*
 * Plays the game's music and sounds through two sources and keeps their volumes in step with the
 * settings. Start subscribes to the volume settings and scene changes, then Link puts callbacks
 * into PlayfieldLinks, through which the playfield reaches this object. OnDestroy undoes these
 * steps, with flags telling what this instance really set up. Without a music or sound source the
 * matching calls do nothing.
 */
#include "game/audio/AudioController.h"

#include <cmath>
#include <limits>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/playfield/Links.h"

namespace game {

// Without a settings controller the master level is 0.5 and the other two factors are 1, so
// MusicVolume and SoundVolume both return 0.5.
float AudioController::MasterVolume() const {
    auto* s = SettingsController();
    return s ? s->Settings().MasterVolume().Value() : 0.5f;
}

float AudioController::MusicVolume() const {
    auto* s = SettingsController();
    return MasterVolume() * (s ? s->Settings().MusicVolume().Value() : 1.0f);
}

float AudioController::SoundVolume() const {
    auto* s = SettingsController();
    return MasterVolume() * (s ? s->Settings().SoundVolume().Value() : 1.0f);
}

void AudioController::SetMusic(const engine::AudioClipRef& clip) {
    if (auto* music = MusicSource.Get()) music->Change(clip);
}

void AudioController::PlayCombinationSound() { PlaySound(CombinationSound, 0.3f); }
void AudioController::PlayDropSound() { PlaySound(DropSound, 0.4f); }
void AudioController::PlaySummonSound() { PlaySound(SummonSound, 0.25f); }
void AudioController::PlayBounceSound(float volume) { PlaySound(BounceSound, volume); }

void AudioController::PlaySound(const engine::AudioClipRef& clip, float volume) {
    if (auto* source = SoundSource.Get()) source->PlayOneShot(clip, volume);
}

// Starts the clip several times in one call, each at its own random volume: an amount of 3 with
// bounds 0.2 and 0.4 gives three overlapping shots between those levels. An amount of zero or less
// plays nothing, and an upper bound not above the lower one makes each shot use the lower.
void AudioController::PlaySound(const engine::AudioClipRef& clip, int amount, float volumeLower, float volumeUpper) {
    if (amount <= 0) return;
    // Past the upper bound by one step, so that the bound itself can be drawn.
    float upper =
        volumeUpper > volumeLower ? std::nextafter(volumeUpper, std::numeric_limits<float>::infinity()) : volumeLower;
    std::uniform_real_distribution<float> scale(volumeLower, upper);
    for (int i = 0; i < amount; ++i) {
        // The widened range could yield a value just past the bound, so the draw is cut back to
        // it.
        float s = volumeUpper > volumeLower ? std::min(scale(random_), volumeUpper) : volumeLower;
        PlaySound(clip, s);
    }
}

// Reports sources outside this object's own hierarchy and leaves them playing. The scene name is
// not used; the parameter is there to match the scene-change event.
void AudioController::CheckAudioSources(const std::string&) {
    std::set<const engine::AudioSource*> own;
    for (auto* s : gameObject().GetComponentsInChildren<engine::AudioSource>()) own.insert(s);
    std::string names;
    for (auto* s : engine::Engine::Current().scenes().FindObjectsOfType<engine::AudioSource>()) {
        // A scene's copy of this controller is on its way out at the end of the frame.
        if (own.count(s) || s->gameObject().IsDestroyRequested()) continue;
        if (!names.empty()) names += ", ";
        names += s->gameObject().name;
    }
    if (names.empty()) return;
    engine::Log::Info("Detected external audio sources: {0}", names);
}

void AudioController::OnMusicVolumeChange(ISettingsValue<float>&, float) {
    if (auto* music = MusicSource.Get()) music->Volume(MasterVolume() * MusicVolume());
}

void AudioController::OnSoundVolumeChange(ISettingsValue<float>&, float) {
    if (auto* source = SoundSource.Get()) source->SetVolume(MasterVolume() * SoundVolume());
}

void AudioController::Start() {
    // A duplicate stops here, before it subscribes or links anything, so that the surviving
    // instance stays the only one answering.
    if (IsDuplicate()) return;
    if (auto* settings = SettingsController()) {
        ISettingsValues& values = settings->Settings();
        // Remembered so that OnDestroy can tell whether the settings record of that moment is the
        // one subscribed to; it is only compared, never dereferenced.
        subscribed_ = &values;
        // The master level enters both volumes, so its change must run both handlers; the other
        // two settings each touch one source.
        values.MasterVolume().OnModify().Add(this, &AudioController::OnMusicVolumeChange);
        values.MasterVolume().OnModify().Add(this, &AudioController::OnSoundVolumeChange);
        values.MusicVolume().OnModify().Add(this, &AudioController::OnMusicVolumeChange);
        values.SoundVolume().OnModify().Add(this, &AudioController::OnSoundVolumeChange);
    }
    if (auto* music = MusicSource.Get()) music->Volume(MasterVolume() * MusicVolume());
    if (auto* source = SoundSource.Get()) source->SetVolume(MasterVolume() * SoundVolume());
    // The scene already loaded is checked by hand, since the subscription below covers only later
    // changes.
    CheckAudioSources(engine::Engine::Current().scenes().ActiveSceneName());
    if (auto* scenes = SceneController()) {
        scenes->OnSceneChanged.Add(this, &AudioController::CheckAudioSources);
        listensToScenes_ = true;
    }
    Link();
}

void AudioController::OnDestroy() {
    // The settings may have gone first (the end of the run tears the persistent objects down in
    // creation order); only the live record is the one the handlers sit on.
    auto* settings = SettingsController();
    if (settings && (!subscribed_ || subscribed_ == &settings->Settings())) {
        ISettingsValues& values = settings->Settings();
        values.MasterVolume().OnModify().Remove(this, &AudioController::OnMusicVolumeChange);
        values.MasterVolume().OnModify().Remove(this, &AudioController::OnSoundVolumeChange);
        values.MusicVolume().OnModify().Remove(this, &AudioController::OnMusicVolumeChange);
        values.SoundVolume().OnModify().Remove(this, &AudioController::OnSoundVolumeChange);
    }
    subscribed_ = nullptr;
    // A duplicate never sets this flag, so its destruction leaves the scene event alone.
    if (auto* scenes = SceneController(); scenes && listensToScenes_)
        scenes->OnSceneChanged.Remove(this, &AudioController::CheckAudioSources);
    listensToScenes_ = false;
    Unlink();
    SingletonPersistent<AudioController>::OnDestroy();
}

void AudioController::Link() {
    // The callbacks hold a reference that tests empty once this object is gone, so one that was
    // copied elsewhere and outlives Unlink does nothing when called.
    engine::Ref<AudioController> self = this;
    using L = PlayfieldLinks;
    L::PlayBounceSound = [self](float volume) {
        if (self) self->PlayBounceSound(volume);
    };
    L::PlayCombinationSound = [self] {
        if (self) self->PlayCombinationSound();
    };
    L::PlayDropSound = [self] {
        if (self) self->PlayDropSound();
    };
    L::PlaySummonSound = [self] {
        if (self) self->PlaySummonSound();
    };
    L::PlayOneShot = [self](const engine::AudioClipRef& clip, float scale) {
        if (self) self->PlaySound(clip, scale);
    };
    L::SetMusic = [self](const engine::AudioClipRef& clip) {
        if (self) self->SetMusic(clip);
    };
    linked_ = true;
}

void AudioController::Unlink() {
    // Only the instance that linked may clear the callbacks. A duplicate being destroyed would
    // otherwise cut the playfield off from the live controller.
    if (!linked_) return;
    using L = PlayfieldLinks;
    L::PlayBounceSound = nullptr;
    L::PlayCombinationSound = nullptr;
    L::PlayDropSound = nullptr;
    L::PlaySummonSound = nullptr;
    L::PlayOneShot = nullptr;
    L::SetMusic = nullptr;
    linked_ = false;
}

}  // namespace game
