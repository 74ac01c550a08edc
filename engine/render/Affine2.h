#pragma once
// The renderers' name for an object's local-to-world map.
#include "engine/core/Affine2.h"
#include "engine/core/GameObject.h"

namespace engine {

inline Affine2 WorldMatrix(const Transform& t) { return t.localToWorldMatrix(); }

}  // namespace engine
