/*
 * Answers the static time queries from the current engine's time record, with delta time and game
 * time switching to their fixed-step values while a fixed step runs.
 */
#include "engine/core/Time.h"

#include "engine/core/Engine.h"

namespace engine {

float Time::deltaTime() {
    auto& t = Engine::Current().time();
    return t.inFixedStep ? FixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
float Time::time() {
    auto& t = Engine::Current().time();
    return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return static_cast<float>(Engine::Current().time().unscaledTime); }
double Time::realtimeSinceStartup() { return Engine::Current().RealtimeSinceStartup(); }
float Time::timeScale() { return Engine::Current().time().timeScale; }
// Negative scales are stored as 0, so -2 stops game time and does not run it backwards.
void Time::SetTimeScale(float scale) { Engine::Current().MutableTime().timeScale = scale < 0 ? 0 : scale; }
int64_t Time::frameCount() { return Engine::Current().time().frameCount; }
bool Time::inFixedTimeStep() { return Engine::Current().time().inFixedStep; }

}  // namespace engine
