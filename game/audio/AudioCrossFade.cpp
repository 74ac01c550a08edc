#include "game/audio/AudioCrossFade.h"

namespace game {

float AudioCrossFade::LevelOf(const engine::AudioSource* source) const {
    auto it = ActualValue.find(source);
    return it == ActualValue.end() ? 0.0f : it->second;
}

void AudioCrossFade::OnLerp(engine::AudioSource& source, float value) {
    // A piece whose sound is still being made does not rise yet: its fade-in starts when it is
    // first heard, instead of having run its course in silence.
    if (value > LevelOf(&source) && source.isPlaying() && !source.isSounding()) return;
    ActualValue[&source] = value;
    source.SetVolume(Volume() * value);
}

void AudioCrossFade::OnObjectCreate(engine::AudioSource& source) {
    ActualValue[&source] = 0;
    source.SetVolume(0);
    source.loop = true;
}

void AudioCrossFade::OnSwap(engine::AudioSource& source, const engine::AudioClipRef& clip) {
    source.clip = clip;
    source.Play();
}

}  // namespace game
