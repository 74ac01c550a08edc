#pragma once
// The audio of a run: owns its backend, makes it the current one for as long as it lives, and
// lets it forget finished voices once per frame.
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSystem : public System {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend& backend() { return *backend_; }
    void Render() override { backend_->Update(); }

private:
    std::unique_ptr<AudioBackend> backend_;
    AudioBackend* previous_;
};

}  // namespace engine
