#pragma once
// The next-orb preview. When the dropper asks for an orb, the preview sends its orb flying to
// the dropper's hand on a short arc and, half a second later, creates the next one.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/records/Events.h"

namespace game {

class FruitCollision;
class FruitsController;

class PreviewController : public engine::Component {
public:
    static constexpr float RefillDelay = 0.5f;
    static constexpr float TravelTime = 0.8f;
    static constexpr float ArcHeight = 0.8f;

    engine::Ref<FruitCollision> Fruit;  // the orb now in the preview
    engine::Ref<game::FruitsController> FruitsController;
    engine::Event<const PreviewEvent&> OnPreviewEvent;

    PreviewEvent GetPreviewState() const;
    void InitializeFruit();
    // Sends the current orb to `newParent`, calling `afterMove` with it on arrival, and starts
    // the refill; returns the orb now on its way.
    FruitCollision* TakeFruit(engine::GameObject& newParent, std::function<void(FruitCollision*)> afterMove);

private:
    engine::Routine ChangeFruit();
    engine::Routine MoveFruit(engine::Ref<engine::GameObject> newParent,
                              std::function<void(FruitCollision*)> afterMove);
};

}  // namespace game
