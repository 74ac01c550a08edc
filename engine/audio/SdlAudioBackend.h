#pragma once
// SDL_mixer on the default audio device: 44.1 kHz, 16-bit stereo, a fixed set of mixing
// channels. Each channel carries its own gain as a float (SDL_mixer's own channel volume has only
// 128 steps, too coarse for the quiet bounces and sparkles). One-shots of one clip started in the
// same frame share a channel with the sum of their gains: a burst of forty particle sounds is one
// voice forty times as loud, not forty channels. Without a device (none installed, or the driver
// refuses) it says so in one log line and every request is dropped.
//
// A long clip that has not been synthesized yet (the music) is made on a thread of its own: its
// voice counts as playing at once and is heard from the frame its samples are ready, so a
// change of music never stalls a frame.
#include <array>
#include <atomic>
#include <future>
#include <map>
#include <vector>

#include <SDL_mixer.h>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SdlAudioBackend final : public AudioBackend {
public:
    static constexpr int Channels = 32;
    static constexpr int Rate = 44100;

    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    bool HasDevice() const override { return open_; }
    VoiceId Play(const AudioClipRef& clip, float volume, bool loop, const std::string& source) override;
    void SetVolume(VoiceId voice, float volume) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    bool IsSounding(VoiceId voice) const override;
    void SetListenerVolume(float volume) override;
    void Update() override;

private:
    struct Converted {
        std::weak_ptr<AudioClip> clip;
        std::vector<int16_t> pcm;  // interleaved stereo
        Mix_Chunk* chunk = nullptr;
    };
    struct ChannelState {
        uint64_t clipId = 0;
        int64_t frame = -1;
        bool loop = false;
        std::vector<VoiceId> voices;
    };
    struct Voice {
        int channel = -1;
        float volume = 0;
    };

    struct Pending {
        AudioClipRef clip;
        VoiceId voice = 0;
        float volume = 0;
        bool loop = false;
        std::future<void> made;
    };
    // Clips at least this long are made in the background the first time they play.
    static constexpr double BackgroundSeconds = 2.0;

    VoiceId Start(const AudioClipRef& clip, float volume, bool loop, VoiceId id);
    Mix_Chunk* ChunkFor(const AudioClipRef& clip);
    void ApplyGain(int channel);
    void Release(int channel);
    static void GainEffect(int channel, void* stream, int length, void* gain);

    bool open_ = false;
    bool subsystem_ = false;
    bool busyLogged_ = false;
    float listener_ = 0;
    VoiceId next_ = 1;
    std::map<uint64_t, Converted> chunks_;
    std::map<VoiceId, Voice> voices_;
    std::vector<Pending> pending_;
    std::array<ChannelState, Channels> channels_;
    std::array<std::atomic<float>, Channels> gains_{};
};

}  // namespace engine
