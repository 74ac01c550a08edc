#pragma once
// Shows the desktop host's placeholder advertisement over the game and runs its time in real
// time (so it also runs while a popup or a video has stopped game time). One for the run.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/DesktopHost.h"
#include "game/scenes/SingletonPersistent.h"

namespace game {

class DesktopHostView : public SingletonPersistent<DesktopHostView> {
public:
    std::shared_ptr<DesktopHost> Host;
    engine::Ref<engine::GameObject> Panel;  // hidden while nothing shows
    engine::Ref<engine::Text> Kind;
    engine::Ref<engine::Text> Remaining;
    engine::Ref<engine::Image> Progress;  // fills as the placeholder runs
    engine::Ref<engine::Button> CloseButton;

    void Awake() override;
    void Update() override;

private:
    void Show();
};

}  // namespace game
