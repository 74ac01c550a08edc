/*
 * Runs a whole engine against an audio backend that records plays, so tests can ask which clips
 * started and how loud. The constructor merely registers two scene names with the same builder;
 * the controllers come into being when Start loads "Main" and steps once. Audio, Music and
 * Settings go through the controllers' Instance, so they need Start first, while Starts and
 * backend read the recorded history.
 */
#pragma once
// The audio controller as the scenes hold it, on the recording backend: the settings and scene
// controllers first, then the controller's object with its listener, its sound-effect source and
// the music cross-fade beneath it. Clips are a few milliseconds of silence with a name.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "game/audio/AudioController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/SettingsController.h"
#include "tests/support/Guards.h"
#include "tests/support/TempFolder.h"

namespace audiotest {

using namespace engine;
using namespace game;

// Starts looks plays up by name, so two clips given the same name would be counted together.
inline AudioClipRef Clip(const std::string& name, double seconds = 60) {
    return AudioClip::Synthesized(name, seconds, nullptr, 1000);
}

class AudioFixture : public ::testing::Test {
protected:
    // The data path is redirected before a scene can be built, so the settings controller is
    // created with the temporary folder already in place.
    AudioFixture() {
        Platform::SetPersistentDataPath(folder_.Path());
        engine_.scenes().Register("Main", [this](Scene& s) { Build(s); });
        engine_.scenes().Register("Other", [this](Scene& s) { Build(s); });
    }

    // The registered lambdas reach this virtually at load time, after construction has finished,
    // so an override in a derived fixture takes effect. An override calls this one first to get
    // the audio objects.
    virtual void Build(Scene& s) {
        s.CreateObject("SettingsController")->AddComponent<SettingsController>();
        s.CreateObject("SceneController")->AddComponent<SceneController>();
        GameObject* object = s.CreateObject("AudioController");
        auto* audio = object->AddComponent<AudioController>();
        object->AddComponent<AudioListener>();
        audio->CombinationSound = merge_;
        audio->DropSound = drop_;
        audio->SummonSound = summon_;
        audio->BounceSound = bounce_;
        audio->SoundSource = s.CreateObject("SoundSource", &object->transform())->AddComponent<AudioSource>();
        audio->MusicSource = s.CreateObject("Music", &object->transform())->AddComponent<AudioCrossFade>();
    }

    void Start() {
        engine_.scenes().LoadScene("Main");
        engine_.Step();
    }

    static AudioController& Audio() { return *AudioController::Instance(); }
    static AudioCrossFade& Music() { return *Audio().MusicSource; }
    static ISettingsValues& Settings() { return SettingsController::Instance()->Settings(); }
    float LevelOf(AudioSource* s) const { return Music().LevelOf(s); }
    // How often the clip was started.
    size_t Starts(const AudioClipRef& clip) const { return backend().PlaysOf(clip->name()).size(); }
    // The cast is unchecked and holds because audio_ is constructed with a NullAudioBackend.
    NullAudioBackend& backend() const { return static_cast<NullAudioBackend&>(audio_.backend()); }

    // Members are destroyed in reverse order, so the engine goes first, while the log, the audio
    // system and the folder still exist. Keep engine_ last.
    test::TempFolder folder_;
    test::Restore<std::filesystem::path> dataFolder_ = test::KeepDataFolder();
    AudioClipRef merge_ = Clip("Merge", 0.4), drop_ = Clip("Drop", 0.1), summon_ = Clip("Summon", 0.3),
                 bounce_ = Clip("Bounce", 0.05);
    // Mutable so that the const helpers can reach the backend.
    mutable AudioSystem audio_{std::make_unique<NullAudioBackend>()};
    LogCapture log_;
    Engine engine_;
};

}  // namespace audiotest
