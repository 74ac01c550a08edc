// Sources, the listener and both backends: what a source asks of the backend, and what SDL's disk
// driver really writes when SDL_mixer plays.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <numbers>
#include <optional>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/support/Guards.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

AudioClipRef Tone(const std::string& name, double seconds, double hz = 440) {
    return AudioClip::Synthesized(name, seconds, [hz](std::vector<float>& b, int rate) {
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    });
}

class Sources : public ::testing::Test {
protected:
    NullAudioBackend& backend() { return static_cast<NullAudioBackend&>(audio_.backend()); }
    AudioSystem audio_{std::make_unique<NullAudioBackend>()};
    Engine engine_;
    GameObject* object_ = CreateGameObject("Speaker");
    AudioSource* source_ = object_->AddComponent<AudioSource>();
};

TEST_F(Sources, PlayStartsFromTheBeginningAndOneShotsOverlapAtTheirScales) {
    source_->clip = Tone("Song", 10);
    source_->loop = true;
    source_->SetVolume(0.5f);
    source_->Play();
    VoiceId first = backend().History().back().voice;
    source_->Play();  // again: the old play ends, a new one starts
    EXPECT_FALSE(backend().IsPlaying(first));
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_EQ(backend().PlaysOf("Song").size(), 2u);
    EXPECT_TRUE(backend().History().back().loop);

    AudioClipRef pop = Tone("Pop", 0.5);
    source_->PlayOneShot(pop, 0.5f);
    source_->PlayOneShot(pop, 0.2f);
    EXPECT_TRUE(source_->isPlaying());  // the main clip goes on under them
    EXPECT_EQ(source_->OneShotCount(), 2);
    auto pops = backend().PlaysOf("Pop");
    ASSERT_EQ(pops.size(), 2u);
    EXPECT_FLOAT_EQ(pops[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(pops[1].volume, 0.1f);
    EXPECT_EQ(pops[0].source, "Speaker");

    // The volume is heard at once, on everything that still sounds.
    source_->SetVolume(1);
    EXPECT_FLOAT_EQ(backend().Find(pops[0].voice)->volume, 0.5f);
    EXPECT_FLOAT_EQ(backend().Find(pops[1].voice)->volume, 0.2f);
    EXPECT_FLOAT_EQ(backend().Find(backend().PlaysOf("Song").back().voice)->volume, 1.0f);
    source_->SetVolume(3);
    EXPECT_EQ(source_->volume(), 1.0f);

    // One-shots end with their clip; the loop does not.
    engine_.StepSeconds(0.6);
    EXPECT_EQ(source_->OneShotCount(), 0);
    EXPECT_TRUE(source_->isPlaying());
}

TEST_F(Sources, ADisabledOrDestroyedSourceFallsSilentAndAnInactiveOneStartsNothing) {
    source_->clip = Tone("Song", 10);
    source_->loop = true;
    source_->Play();
    source_->PlayOneShot(Tone("Pop", 5));
    source_->SetEnabled(false);
    EXPECT_TRUE(backend().Playing().empty());
    source_->Play();
    source_->PlayOneShot(Tone("Pop", 5));
    EXPECT_TRUE(backend().Playing().empty());
    source_->SetEnabled(true);
    source_->Play();
    Destroy(object_);
    engine_.Step();
    EXPECT_TRUE(backend().Playing().empty());
}

TEST_F(Sources, OnlyAnActiveListenerHears) {
    EXPECT_EQ(backend().ListenerVolume(), 0.0f);
    auto* listener = CreateGameObject("Ears")->AddComponent<AudioListener>();
    EXPECT_EQ(backend().ListenerVolume(), 1.0f);
    AudioListener::SetVolume(0.4f);
    EXPECT_FLOAT_EQ(backend().ListenerVolume(), 0.4f);
    listener->SetEnabled(false);
    EXPECT_EQ(backend().ListenerVolume(), 0.0f);
    AudioListener::SetVolume(1);
}

TEST(NoBackend, SourcesDoNothingAndBreakNothing) {
    Engine engine;
    auto* source = CreateGameObject("Speaker")->AddComponent<AudioSource>();
    source->clip = Tone("Song", 1);
    source->Play();
    source->PlayOneShot(source->clip);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->OneShotCount(), 0);
}

TEST(Clips, ASynthesizedClipIsMadeOnFirstUseAtItsLength) {
    int made = 0;
    auto clip = AudioClip::Synthesized("Lazy", 0.5, [&made](std::vector<float>& b, int) {
        ++made;
        b.assign(10, 2.0f);  // too short, and too loud
    });
    EXPECT_EQ(clip->sampleCount(), 22050u);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
    EXPECT_EQ(made, 0);
    const auto& s = clip->Samples();
    clip->Samples();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(s.size(), 22050u);
    EXPECT_EQ(s[0], 1.0f);   // clamped
    EXPECT_EQ(s[10], 0.0f);  // padded
}

// The loudness of 16-bit stereo samples in a stretch of the file, 0 ... 1.
double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, s.size());
    if (to <= from) return 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
}

std::vector<int16_t> ReadSamples(const std::filesystem::path& p) {
    std::string bytes = test::ReadBytes(p);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Waits until the disk driver has written `frames` stereo frames, or a generous deadline.
void WaitForFrames(const std::filesystem::path& p, size_t frames) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
        auto size = std::filesystem::file_size(p, ec);
        if (!ec && size >= frames * 4) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(SdlMixer, TheDiskDriverWritesWhatPlaysAtItsGain) {
    test::TempFolder folder;
    test::EnvironmentVariable driver("SDL_AUDIODRIVER", "disk");
    test::EnvironmentVariable file("SDL_DISKAUDIOFILE", (folder / "out.raw").string());
    Engine engine;
    AudioSystem audio{std::make_unique<SdlAudioBackend>()};
    ASSERT_TRUE(audio.backend().HasDevice());
    auto* source = CreateGameObject("Speaker")->AddComponent<AudioSource>();
    CreateGameObject("Ears")->AddComponent<AudioListener>();
    source->clip = Tone("Tone", 30);
    source->loop = true;
    source->SetVolume(0.5f);
    AudioClipRef click = Tone("Click", 30, 1000);
    // Made before anything plays, so the plays below start together.
    source->clip->Samples();
    click->Samples();
    // The disk driver writes in real time from the moment the device opened: the file's length
    // is the sound's clock.
    const std::filesystem::path out = folder / "out.raw";
    auto written = [&] { return std::filesystem::exists(out) ? std::filesystem::file_size(out) / 4 : 0; };
    // A burst of identical one-shots in one frame shares one channel, at the sum of their gains.
    for (int i = 0; i < 40; ++i) source->PlayOneShot(click, 0.01f);
    EXPECT_EQ(source->OneShotCount(), 40);
    source->Play();
    const size_t startedAt = written();
    WaitForFrames(out, startedAt + 44100);
    const size_t stoppedAt = written();
    source->SetEnabled(false);
    WaitForFrames(out, stoppedAt + 44100 / 2);
    std::vector<int16_t> s = ReadSamples(out);
    ASSERT_GE(s.size(), 2 * (stoppedAt + 44100 / 2));
    // A 0.5 sine (rms 0.354) at 0.5 with a 0.5 sine at 40 x 0.01 x 0.5 = 0.2 beside it: the rms
    // of the sum is sqrt(0.25^2 + 0.1^2) x 0.707, about 0.19.
    EXPECT_NEAR(Rms(s, 2 * (startedAt + 44100 / 5), 2 * (startedAt + 44100 * 4 / 5)), 0.19, 0.03);
    // Disabled: silence, after the device's buffer of a few hundredths of a second.
    EXPECT_LT(Rms(s, 2 * (stoppedAt + 44100 / 5), s.size()), 1e-4);
}

TEST(SdlMixer, ALongClipIsMadeInTheBackgroundAndHeardOnceReady) {
    test::TempFolder folder;
    test::EnvironmentVariable driver("SDL_AUDIODRIVER", "disk");
    test::EnvironmentVariable file("SDL_DISKAUDIOFILE", (folder / "out.raw").string());
    Engine engine;
    AudioSystem audio{std::make_unique<SdlAudioBackend>()};
    ASSERT_TRUE(audio.backend().HasDevice());
    engine.AddSystem(&audio);
    // The synthesizer waits for the test's word, so a Play that waited for it would never return.
    std::promise<void> go;
    std::shared_future<void> word = go.get_future().share();
    auto clip = AudioClip::Synthesized("Music", 5, [word](std::vector<float>& b, int rate) {
        word.wait_for(std::chrono::seconds(60));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / rate));
    });
    auto* source = CreateGameObject("Speaker")->AddComponent<AudioSource>();
    CreateGameObject("Ears")->AddComponent<AudioListener>();
    source->clip = clip;
    source->loop = true;
    source->Play();
    EXPECT_TRUE(source->isPlaying());  // it counts as playing while it is being made
    EXPECT_FALSE(clip->IsMade());
    engine.StepFrames(3);
    go.set_value();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!clip->IsMade() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The first frame after the clip is ready starts it: frames run until the tone is heard.
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        engine.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<int16_t> s = ReadSamples(folder / "out.raw");
        heard = s.size() > 2 * 4410 && Rms(s, s.size() - 2 * 4410, s.size()) > 0.3;
    }
    EXPECT_TRUE(heard);
    EXPECT_TRUE(source->isPlaying());
    engine.RemoveSystem(&audio);
}

TEST(SdlMixer, WithoutADeviceOneLineAndSilence) {
    test::EnvironmentVariable driver("SDL_AUDIODRIVER", "no-such-driver");
    LogCapture log;
    Engine engine;
    SdlAudioBackend backend;
    EXPECT_FALSE(backend.HasDevice());
    EXPECT_EQ(backend.Play(Tone("Tone", 1), 1, false, "Speaker"), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("the game plays without sound"), std::string::npos);
}

}  // namespace
