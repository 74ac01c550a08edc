/*
 * Simulates playback by the clock: Play gives a voice an end time and IsPlaying compares it with
 * the engine's real time. Stop only marks a voice, and Update erases those no longer playing, so
 * Find can still return an ended voice until then. The history is kept apart from the voices and
 * outlasts them.
 */
#include "engine/audio/NullAudioBackend.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

double NullAudioBackend::Now() {
    Engine* e = Engine::TryCurrent();
    // With no engine time stands at 0, so a voice of positive length started then plays until it
    // is stopped.
    return e ? e->RealtimeSinceStartup() : 0.0;
}

VoiceId NullAudioBackend::Play(const AudioClipRef& clip, float volume, bool loop, const std::string& source) {
    if (!clip) return 0;
    VoiceId id = next_++;
    // A 0.5 s clip started at 10.0 ends at 10.5, whether or not it waits to be heard.
    voices_[id] = {clip, source, volume, loop, Now() + clip->length(), false, !startsWait_};
    Engine* e = Engine::TryCurrent();
    history_.push_back({clip->name(), source, volume, loop, e ? e->time().frameCount : 0, id});
    // Counts past the trimming: with a limit of 4096, start 4097 drops the oldest entry but the
    // count reads 4097.
    ++playedCount_;
    while (history_.size() > historyLimit_) history_.pop_front();
    return id;
}

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.volume = volume;
}

void NullAudioBackend::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.stopped = true;
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    const Voice& v = it->second;
    return !v.stopped && (v.loop || Now() < v.endsAt);
}

bool NullAudioBackend::IsSounding(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.sounding && IsPlaying(voice);
}

void NullAudioBackend::SoundWaitingVoices() {
    for (auto& [id, v] : voices_) v.sounding = true;
}

void NullAudioBackend::Update() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (IsPlaying(it->first))
            ++it;
        else
            it = voices_.erase(it);
    }
}

std::vector<NullAudioBackend::Played> NullAudioBackend::PlaysOf(const std::string& clipName) const {
    std::vector<Played> out;
    for (const Played& p : history_)
        if (p.clip == clipName) out.push_back(p);
    return out;
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

// Ids rise with each start and the map is sorted by id, which gives the order. The pointers hold
// until Update erases their voice.
std::vector<std::pair<VoiceId, const NullAudioBackend::Voice*>> NullAudioBackend::Playing() const {
    std::vector<std::pair<VoiceId, const Voice*>> out;
    for (auto& [id, v] : voices_)
        if (IsPlaying(id)) out.emplace_back(id, &v);
    return out;
}

}  // namespace engine
