#pragma once
// The ears of the scene: sound is heard only while an active listener exists, at the listeners'
// shared volume. A game keeps one, on an object that lives for the whole run.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    // The overall volume, 0 ... 1, for every listener.
    static float volume();
    static void SetVolume(float value);
    // What the backend hears at: the volume while a listener is active, else 0.
    static float EffectiveVolume();
    // Pushes the effective volume to the current backend (the audio system does this when it
    // starts; enabling and disabling a listener does it too).
    static void Apply();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
