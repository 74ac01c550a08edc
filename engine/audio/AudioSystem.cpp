/*
 * Installs its backend as the current one and hands it the listener volume at once.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(std::move(backend)), previous_(AudioBackend::Current()) {
    AudioBackend::SetCurrent(backend_.get());
    AudioListener::Apply();
}

AudioSystem::~AudioSystem() {
    // Restores the displaced backend only if no other has been set since.
    if (AudioBackend::Current() == backend_.get()) AudioBackend::SetCurrent(previous_);
}

}  // namespace engine
