#pragma once
// Copies between the engine's vectors and the records' vectors. The two are one type here, so
// these are plain copies; they stay as the named step where a body's values enter a record.
#include "engine/core/Math.h"
#include "game/records/Records.h"

namespace game::VectorExtensions {

inline engine::Vec2 ToNumerics(engine::Vec2 v) { return v; }
inline engine::Vec3 ToNumerics(engine::Vec3 v) { return v; }
inline engine::Vec2 ToEngine(engine::Vec2 v) { return v; }
inline engine::Vec3 ToEngine(engine::Vec3 v) { return v; }

}  // namespace game::VectorExtensions
