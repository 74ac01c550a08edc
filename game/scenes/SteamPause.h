#pragma once
// Pauses the game when the game platform's overlay comes up. On the desktop that notice is the
// window losing or gaining focus: either way, in the play scene, the pause popup opens. The
// window's first focus, before it ever lost it, is the window appearing, not an overlay closing,
// and pauses nothing.
#include "game/scenes/SingletonPersistent.h"

namespace game {

class SteamPause : public SingletonPersistent<SteamPause> {
public:
    void Start() override;
    void OnDestroy() override;

    // The platform's notice; the argument says whether the overlay opened or closed.
    void OnOverlayActivated(bool active);

private:
    void OnFocusChanged(bool focused);
    bool registered_ = false;
    bool focusLost_ = false;
};

}  // namespace game
