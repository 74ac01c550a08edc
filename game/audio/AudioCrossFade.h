#pragma once
// The music's cross-fade: two looping audio sources, each heard at the overall music volume
// times its fade level.
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/CrossFade.h"

namespace game {

class AudioCrossFade : public CrossFade<engine::AudioSource, engine::AudioClipRef> {
public:
    AudioCrossFade() : CrossFade("MusicSource") {}

    // Each source's fade level, 0 ... 1.
    std::map<const engine::AudioSource*, float> ActualValue;

    float Volume() const { return volume_; }
    void Volume(float v) {
        volume_ = v;
        ForceRefresh();
    }
    // Used by tests and the audio controller's check: the level of one source.
    float LevelOf(const engine::AudioSource* source) const;

protected:
    engine::AudioClipRef GetObject(engine::AudioSource& source) override { return source.clip; }
    float GetValue(engine::AudioSource& source) override { return ActualValue[&source]; }
    void OnLerp(engine::AudioSource& source, float value) override;
    void OnObjectCreate(engine::AudioSource& source) override;
    void OnSwap(engine::AudioSource& source, const engine::AudioClipRef& clip) override;

private:
    // The design's backing field `_Volume` of the `Volume` property.
    float volume_ = 1.0f;
};

}  // namespace game
