#pragma once
// A backend without a device. It keeps the voices as a device would (a voice that does not loop
// ends once its clip's length of real time has passed) and remembers every start, so tests can
// read what played, on which source and how loud. A headless run uses it too: the record keeps
// only the latest starts, so hours of play cost no more memory than a minute.
#include <deque>
#include <map>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class NullAudioBackend final : public AudioBackend {
public:
    struct Played {
        std::string clip;
        std::string source;
        float volume = 0;  // at the start, before the listener's volume
        bool loop = false;
        int64_t frame = 0;  // the engine's frame count when it started
        VoiceId voice = 0;
    };
    struct Voice {
        AudioClipRef clip;
        std::string source;
        float volume = 0;
        bool loop = false;
        double endsAt = 0;  // real time; loops never end by themselves
        bool stopped = false;
        bool sounding = true;  // false while it waits as for a clip made in the background
    };

    explicit NullAudioBackend(size_t historyLimit = 4096) : historyLimit_(historyLimit) {}

    bool HasDevice() const override { return false; }
    VoiceId Play(const AudioClipRef& clip, float volume, bool loop, const std::string& source) override;
    void SetVolume(VoiceId voice, float volume) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    bool IsSounding(VoiceId voice) const override;
    void SetListenerVolume(float volume) override { listenerVolume_ = volume; }
    void Update() override;

    // The latest starts, oldest first, and how many there were in all.
    const std::deque<Played>& History() const { return history_; }
    size_t PlayedCount() const { return playedCount_; }
    // The starts of one clip, by its name.
    std::vector<Played> PlaysOf(const std::string& clipName) const;
    // A voice that has not been forgotten yet (null otherwise).
    const Voice* Find(VoiceId voice) const;
    // The voices playing now, in the order they started.
    std::vector<std::pair<VoiceId, const Voice*>> Playing() const;
    float ListenerVolume() const { return listenerVolume_; }
    void ClearHistory() { history_.clear(); }
    // While set, voices that start wait to be heard as a device's do while their clip is made
    // in the background; SoundWaitingVoices lets them be heard.
    void SetStartsWait(bool wait) { startsWait_ = wait; }
    void SoundWaitingVoices();

private:
    static double Now();

    size_t historyLimit_;
    std::deque<Played> history_;
    size_t playedCount_ = 0;
    bool startsWait_ = false;
    std::map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
    float listenerVolume_ = 0;
};

}  // namespace engine
