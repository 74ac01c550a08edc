#pragma once
// The audio controller as the scenes hold it, and the play field's fireworks.
#include "engine/core/Scene.h"

namespace content {

// The persistent audio controller: its object carries the run's audio listener, the sound-effect
// source and the music cross-fade beneath it, and the four effect clips.
void AddAudioController(engine::Scene& scene);

// The "Main" scene's fireworks: spawn points over the jar and a few firework templates whose
// sparks whistle as they fly out and crackle as they go out.
void AddFireworks(engine::Scene& scene);

}  // namespace content
