/*
 * Turns clips into 16-bit stereo chunks, plays them on a fixed set of mixer channels and scales
 * each channel by a float gain. Play either starts a voice through Start or parks it in the
 * pending list while a thread makes the samples; Update later starts it under the same number.
 * Start finds or takes a channel, and ApplyGain publishes the channel's gain through an atomic
 * that GainEffect reads while mixing. Update has to run regularly, since it also releases finished
 * channels and frees converted copies.
 */
#include "engine/audio/SdlAudioBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
int64_t FrameNow() {
    Engine* e = Engine::TryCurrent();
    return e ? e->time().frameCount : 0;
}
}  // namespace

SdlAudioBackend::SdlAudioBackend() {
    for (auto& g : gains_) g.store(0.0f);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning("No audio device ({0}); the game plays without sound", SDL_GetError());
        return;
    }
    // Kept apart from open_ so that the destructor undoes just the steps that succeeded: the
    // subsystem can be up while the device failed to open.
    subsystem_ = true;
    // No format changes allowed: SDL converts to whatever the device takes, so the mixer's own
    // format, and the gain effect that works on it, is always 16-bit stereo.
    if (Mix_OpenAudioDevice(Rate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        Log::Warning("No audio device ({0}); the game plays without sound", Mix_GetError());
        return;
    }
    open_ = true;
    Mix_AllocateChannels(Channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info("Playing sound through SDL's {0} audio driver", driver ? driver : "unknown");
}

SdlAudioBackend::~SdlAudioBackend() {
    pending_.clear();  // waits for clips still being made
    if (open_) {
        // Channels are halted before their chunks are freed, and the sample buffers in chunks_ go
        // last because the chunks point into them.
        Mix_HaltChannel(-1);
        for (auto& [id, c] : chunks_)
            if (c.chunk) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
    }
    chunks_.clear();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs while SDL_mixer mixes, outside the frame loop, hence the atomic gain. The length is in
// bytes and covers both stereo sides. Gains above 1 are possible, so results are clamped: a sample
// of 20000 at gain 2 becomes 32767 instead of wrapping round to a negative value.
void SdlAudioBackend::GainEffect(int, void* stream, int length, void* gain) {
    float g = static_cast<std::atomic<float>*>(gain)->load(std::memory_order_relaxed);
    auto* s = static_cast<int16_t*>(stream);
    int n = length / static_cast<int>(sizeof(int16_t));
    for (int i = 0; i < n; ++i) {
        float v = static_cast<float>(s[i]) * g;
        s[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

Mix_Chunk* SdlAudioBackend::ChunkFor(const AudioClipRef& clip) {
    auto it = chunks_.find(clip->id());
    if (it != chunks_.end()) return it->second.chunk;
    const std::vector<float>& mono = clip->Samples();
    Converted c;
    c.clip = clip;
    // Clips made at another rate are resampled linearly; the game's own are made at 44.1 kHz.
    double step = static_cast<double>(clip->frequency()) / Rate;
    // A clip at 22050 Hz has a step of 0.5, so 1000 samples give 2000 frames. Frame 3 reads
    // position 1.5, halfway between samples 1 and 2; frame 1999 reads 999.5, where the index after
    // the last sample is held at 999.
    size_t frames = mono.empty() ? 0 : static_cast<size_t>(static_cast<double>(mono.size()) / step);
    c.pcm.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double at = static_cast<double>(i) * step;
        size_t k = static_cast<size_t>(at);
        float a = mono[std::min(k, mono.size() - 1)], b = mono[std::min(k + 1, mono.size() - 1)];
        float v = a + (b - a) * static_cast<float>(at - static_cast<double>(k));
        auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        c.pcm[2 * i] = c.pcm[2 * i + 1] = s;
    }
    // The chunk refers to the samples in pcm without copying them. Moving the vector into the map
    // keeps its buffer in place, so the pointer stays valid.
    c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), static_cast<Uint32>(c.pcm.size() * 2));
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(clip->id(), std::move(c));
    return chunk;
}

// Three voices at 0.5 with the listener at 0.8 give a gain of 1.2. Voices listed on a channel need
// their entry in voices_ first, because the lookup would otherwise add one with volume 0.
void SdlAudioBackend::ApplyGain(int channel) {
    float sum = 0;
    for (VoiceId v : channels_[static_cast<size_t>(channel)].voices) sum += voices_[v].volume;
    gains_[static_cast<size_t>(channel)].store(std::max(0.0f, sum * listener_));
}

void SdlAudioBackend::Release(int channel) {
    for (VoiceId v : channels_[static_cast<size_t>(channel)].voices) voices_.erase(v);
    channels_[static_cast<size_t>(channel)] = {};
}

VoiceId SdlAudioBackend::Play(const AudioClipRef& clip, float volume, bool loop, const std::string&) {
    if (!open_ || !clip || clip->sampleCount() == 0) return 0;
    if (!clip->IsMade() && !chunks_.count(clip->id()) && clip->length() >= BackgroundSeconds) {
        VoiceId id = next_++;
        // The thread's function holds its own reference to the clip, so the clip outlives the work
        // even if the caller lets go of it.
        pending_.push_back({clip, id, volume, loop, std::async(std::launch::async, [clip] { clip->Samples(); })});
        return id;
    }
    return Start(clip, volume, loop, next_++);
}

VoiceId SdlAudioBackend::Start(const AudioClipRef& clip, float volume, bool loop, VoiceId id) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return 0;
    int64_t frame = FrameNow();
    int channel = -1;
    // Looping sounds never share a channel: stopping or restarting one must not depend on
    // another's position.
    if (!loop)
        for (int c = 0; c < Channels; ++c) {
            const ChannelState& s = channels_[static_cast<size_t>(c)];
            if (s.clipId == clip->id() && s.frame == frame && !s.loop && Mix_Playing(c)) channel = c;
        }
    if (channel >= 0) {
        voices_[id] = {channel, volume};
        channels_[static_cast<size_t>(channel)].voices.push_back(id);
        ApplyGain(channel);
        return id;
    }
    for (int c = 0; c < Channels && channel < 0; ++c)
        if (!Mix_Playing(c)) channel = c;
    if (channel < 0) {
        if (!busyLogged_) Log::Warning("All {0} sound channels are busy; sounds are dropped", Channels);
        // The warning appears once for the backend's lifetime, however many sounds are dropped.
        busyLogged_ = true;
        return 0;
    }
    // The channel may have finished since the last Update with its old voices still recorded.
    // Releasing it first keeps those numbers from pointing at the new sound.
    Release(channel);
    channels_[static_cast<size_t>(channel)] = {clip->id(), frame, loop, {id}};
    voices_[id] = {channel, volume};
    ApplyGain(channel);
    // The gain is in place before the first sample is mixed; effects end with each play.
    Mix_UnregisterAllEffects(channel);
    Mix_RegisterEffect(channel, &SdlAudioBackend::GainEffect, nullptr, &gains_[static_cast<size_t>(channel)]);
    Mix_Volume(channel, MIX_MAX_VOLUME);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        Release(channel);
        return 0;
    }
    return id;
}

void SdlAudioBackend::SetVolume(VoiceId voice, float volume) {
    // A voice still waiting for its clip takes the new volume along when it starts.
    for (Pending& p : pending_)
        if (p.voice == voice) p.volume = volume;
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    ApplyGain(it->second.channel);
}

void SdlAudioBackend::Stop(VoiceId voice) {
    std::erase_if(pending_, [voice](const Pending& p) { return p.voice == voice; });
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    int channel = it->second.channel;
    voices_.erase(it);
    auto& list = channels_[static_cast<size_t>(channel)].voices;
    list.erase(std::remove(list.begin(), list.end(), voice), list.end());
    // The channel is halted only when its last voice leaves; otherwise the others play on with a
    // smaller gain.
    if (list.empty()) {
        Mix_HaltChannel(channel);
        Release(channel);
    } else {
        ApplyGain(channel);
    }
}

// A waiting voice counts as playing here but not in IsSounding, which looks at channels alone.
bool SdlAudioBackend::IsPlaying(VoiceId voice) const {
    for (const Pending& p : pending_)
        if (p.voice == voice) return true;
    auto it = voices_.find(voice);
    return it != voices_.end() && Mix_Playing(it->second.channel);
}

bool SdlAudioBackend::IsSounding(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && Mix_Playing(it->second.channel);
}

void SdlAudioBackend::SetListenerVolume(float volume) {
    listener_ = std::max(0.0f, volume);
    // The listener's volume is part of each stored gain, so a change has to be written to all
    // channels, sounding or not.
    for (int c = 0; c < Channels; ++c) ApplyGain(c);
}

void SdlAudioBackend::Update() {
    if (!open_) return;
    // Clips made in the background start in the frame they are ready, under their own voice.
    for (size_t i = 0; i < pending_.size();) {
        Pending& p = pending_[i];
        if (p.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        // Moved out before the erase, which would destroy the entry p refers to. The index stays
        // put because the next entry slides into its place.
        Pending ready = std::move(p);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        Start(ready.clip, ready.volume, ready.loop, ready.voice);
    }
    // Releasing finished channels also clears their clip ids, so this comes before the clean-up
    // below, which keeps a copy while a channel still names its clip.
    for (int c = 0; c < Channels; ++c)
        if (!channels_[static_cast<size_t>(c)].voices.empty() && !Mix_Playing(c)) Release(c);
    // Converted copies of clips nobody holds any more go, unless a channel still plays them.
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        bool used = false;
        for (const ChannelState& s : channels_) used = used || s.clipId == it->first;
        if (it->second.clip.expired() && !used) {
            Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
