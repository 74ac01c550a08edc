#pragma once
// Shows the build on its text view when it starts: "OSWin", the version, "_" and the build id
// (for example "OSWin0.1.0_local"), so a screenshot or a bug report names the build it came from.
#include "engine/core/Component.h"

namespace game {

class VersionText : public engine::Component {
public:
    void Start() override;
};

}  // namespace game
