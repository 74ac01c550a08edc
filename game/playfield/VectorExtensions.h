#pragma once
// Copies between the engine's vectors and the plain float vectors of the records.
#include "engine/core/Math.h"
#include "game/records/Records.h"

namespace game::VectorExtensions {

inline Vector2 ToNumerics(engine::Vec2 v) { return {v.x, v.y}; }
inline Vector3 ToNumerics(engine::Vec3 v) { return {v.x, v.y, v.z}; }
inline engine::Vec2 ToEngine(Vector2 v) { return {v.X, v.Y}; }
inline engine::Vec3 ToEngine(Vector3 v) { return {v.X, v.Y, v.Z}; }

}  // namespace game::VectorExtensions
