/*
 * Holds the process-wide pointer to the current backend, without owning it.
 */
#include "engine/audio/AudioBackend.h"

namespace engine {
namespace {
AudioBackend* current = nullptr;
}

AudioBackend* AudioBackend::Current() { return current; }
void AudioBackend::SetCurrent(AudioBackend* backend) { current = backend; }

}  // namespace engine
