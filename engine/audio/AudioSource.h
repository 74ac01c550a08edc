#pragma once
// Plays clips on its object: one main clip (Play starts it from the beginning, also when it is
// already playing; looping if `loop`) and any number of one-shots that overlap it and each other,
// each at the source's volume times its own scale. Changing the volume is heard at once, on the
// main clip and on the one-shots still sounding. A source that is disabled, deactivated or
// destroyed falls silent.
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClipRef clip;
    bool loop = false;
    bool playOnAwake = false;

    float volume() const { return volume_; }
    // Clamped to 0 ... 1.
    void SetVolume(float value);

    void Play();
    void Stop();
    bool isPlaying() const;
    // Playing and heard: not while the main clip is still being made.
    bool isSounding() const;
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
    // One-shots still sounding.
    int OneShotCount() const;

    void Awake() override;
    void OnDisable() override;

private:
    struct OneShot {
        VoiceId voice;
        float scale;
    };
    void Forget();

    float volume_ = 1;
    VoiceId voice_ = 0;
    std::vector<OneShot> oneShots_;
    size_t pruneAt_ = 64;
};

}  // namespace engine
