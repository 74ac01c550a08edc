/*
 * Keeps the voice numbers that the current backend hands out, one for the main clip and a list for
 * one-shots, and turns requests on the component into calls on that backend. Later calls reach a
 * sound through its number, where 0 means no main voice. Finished one-shots stay listed until
 * Forget drops them.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

void AudioSource::SetVolume(float value) {
    volume_ = std::clamp(value, 0.0f, 1.0f);
    AudioBackend* backend = AudioBackend::Current();
    if (!backend) return;
    Forget();
    if (voice_) backend->SetVolume(voice_, volume_);
    for (const OneShot& o : oneShots_) backend->SetVolume(o.voice, volume_ * o.scale);
}

// The old voice stops before the checks, so Play on a disabled source or without a clip still
// silences what was sounding.
void AudioSource::Play() {
    AudioBackend* backend = AudioBackend::Current();
    if (voice_ && backend) backend->Stop(voice_);
    voice_ = 0;
    if (!backend || !clip || !isActiveAndEnabled()) return;
    voice_ = backend->Play(clip, volume_, loop, gameObject().name);
}

void AudioSource::Stop() {
    if (AudioBackend* backend = AudioBackend::Current(); backend && voice_) backend->Stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    AudioBackend* backend = AudioBackend::Current();
    return backend && voice_ && backend->IsPlaying(voice_);
}

bool AudioSource::isSounding() const {
    AudioBackend* backend = AudioBackend::Current();
    return backend && voice_ && backend->IsSounding(voice_);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    AudioBackend* backend = AudioBackend::Current();
    // No audio device, or a sound the scene left empty: nothing to hear.
    if (!backend || !oneShot || !isActiveAndEnabled()) return;
    // Finished one-shots are let go in batches: a burst of hundreds in one frame stays linear.
    if (oneShots_.size() >= pruneAt_) {
        Forget();
        // With 50 of 64 still playing, the next pruning waits for 100 entries; with 10 left, it
        // waits for 64 again.
        pruneAt_ = std::max<size_t>(64, 2 * oneShots_.size());
    }
    float scale = std::max(0.0f, volumeScale);
    // A start the backend turns down gives 0 and is not listed.
    if (VoiceId v = backend->Play(oneShot, volume_ * scale, false, gameObject().name)) oneShots_.push_back({v, scale});
}

int AudioSource::OneShotCount() const {
    AudioBackend* backend = AudioBackend::Current();
    if (!backend) return 0;
    return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(),
                                          [&](const OneShot& o) { return backend->IsPlaying(o.voice); }));
}

// Without a backend the whole list is dropped.
void AudioSource::Forget() {
    AudioBackend* backend = AudioBackend::Current();
    std::erase_if(oneShots_, [&](const OneShot& o) { return !backend || !backend->IsPlaying(o.voice); });
}

void AudioSource::Awake() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    // Stop covers just the main voice, so the one-shots are stopped here one by one.
    if (AudioBackend* backend = AudioBackend::Current())
        for (const OneShot& o : oneShots_) backend->Stop(o.voice);
    oneShots_.clear();
}

}  // namespace engine
