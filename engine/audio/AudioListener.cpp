/*
 * Counts the enabled listeners and keeps one volume shared by them all. Each change of either is
 * pushed to the current backend, as 0 while the count is 0.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/audio/AudioBackend.h"

namespace engine {
namespace {
int active = 0;
float listenerVolume = 1;
}  // namespace

float AudioListener::volume() { return listenerVolume; }

void AudioListener::SetVolume(float value) {
    listenerVolume = std::clamp(value, 0.0f, 1.0f);
    Apply();
}

float AudioListener::EffectiveVolume() { return active > 0 ? listenerVolume : 0.0f; }

void AudioListener::Apply() {
    if (AudioBackend* backend = AudioBackend::Current()) backend->SetListenerVolume(EffectiveVolume());
}

void AudioListener::OnEnable() {
    ++active;
    Apply();
}

void AudioListener::OnDisable() {
    // Held at zero so an unmatched disable cannot cancel a later enable.
    active = std::max(0, active - 1);
    Apply();
}

}  // namespace engine
