#pragma once
// Where sound goes. Sources ask the current backend to start voices (one play of a clip, looping
// or not), to change their volume and to stop them; the backend mixes whatever plays at once.
//   SdlAudioBackend   SDL_mixer on the default audio device (a windowed run)
//   NullAudioBackend  no device: remembers what played and how loud (tests, headless runs)
// Without a current backend every request is dropped, so components that sound can live in
// tests that have none.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = uint64_t;  // 0: no voice

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Whether a device hears the voices.
    virtual bool HasDevice() const = 0;
    // Starts the clip at once at `volume` (0 ... 1; the listener's volume applies on top);
    // `source` names the object that asked, for the record. 0 when nothing could start.
    virtual VoiceId Play(const AudioClipRef& clip, float volume, bool loop, const std::string& source) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    // Whether the voice is heard yet: false while its clip is still being made in the
    // background, though it counts as playing.
    virtual bool IsSounding(VoiceId voice) const { return IsPlaying(voice); }
    // The listener's overall volume: 0 while no listener is active.
    virtual void SetListenerVolume(float volume) = 0;
    // Once per frame: forgets finished voices.
    virtual void Update() {}

    // The backend of the running application, if any.
    static AudioBackend* Current();
    static void SetCurrent(AudioBackend* backend);
};

}  // namespace engine
