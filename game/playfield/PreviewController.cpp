/*
 * Keeps one orb waiting and, on request, flies it to a new parent while a replacement is prepared.
 * TakeFruit starts two independent routines: ChangeFruit refills after RefillDelay, and MoveFruit
 * animates the leaving orb over TravelTime. The refill comes first, at 0.5 s of a 0.8 s flight, so
 * Fruit already names the next orb when the earlier one lands.
 */
#include "game/playfield/PreviewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/SpriteRenderer.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/Links.h"

namespace game {

PreviewEvent PreviewController::GetPreviewState() const {
    PreviewEvent event;
    if (FruitCollision* f = Fruit.Get()) event.Orb = f->Details;
    return event;
}

void PreviewController::InitializeFruit() {
    engine::Log::Info("InitializeFruit");
    engine::Log::Info("Initializing new Fruit");
    Fruit = FruitsController ? FruitsController->Instantiate(transform()) : nullptr;
    if (FruitCollision* f = Fruit.Get())
        if (auto* animator = f->gameObject().GetComponent<engine::Animator>()) animator->SetEnabled(true);
    OnPreviewEvent.Invoke(GetPreviewState());
}

FruitCollision* PreviewController::TakeFruit(engine::GameObject& newParent,
                                             std::function<void(FruitCollision*)> afterMove) {
    FruitCollision* leaving = Fruit.Get();
    StartCoroutine(ChangeFruit());
    StartCoroutine(MoveFruit(&newParent, std::move(afterMove)));
    return leaving;
}

engine::Routine PreviewController::ChangeFruit() {
    engine::Log::Info("ChangeFruit");
    co_await engine::WaitForSeconds{RefillDelay};
    InitializeFruit();
}

engine::Routine PreviewController::MoveFruit(engine::Ref<engine::GameObject> newParent,
                                             std::function<void(FruitCollision*)> afterMove) {
    engine::Log::Info("MoveFruit");
    PlayfieldLinks::Call(PlayfieldLinks::PlaySummonSound);
    // A reference of its own, since the refill replaces Fruit in mid-flight.
    engine::Ref<FruitCollision> orb = Fruit;
    if (!orb) co_return;
    if (auto* animator = orb->gameObject().GetComponent<engine::Animator>()) animator->SetEnabled(false);
    game::Fruit kind;
    if (FruitsController) FruitsController->TryGetMetadata(orb->Details->Index, kind);
    if (auto* renderer = orb->gameObject().GetComponent<engine::SpriteRenderer>())
        renderer->sprite = kind.AlternateSprite;

    engine::Vec3 start = orb->transform().position();
    float elapsed = 0;
    const float total = TravelTime;
    do {
        // Either object can be destroyed between frames; the flight then ends without calling
        // afterMove.
        if (!orb || !newParent) co_return;
        elapsed += engine::Time::deltaTime();
        float t = elapsed / total;
        // Starts slowly and speeds up: halfway in time, 0.5 * sin(pi/4) is about 0.35 of the way.
        // The clamp stops a late last frame from overshooting.
        float factor = std::clamp(t * std::sin(t * std::numbers::pi_v<float> / 2), 0.0f, 1.0f);
        // Read anew each frame, so the orb follows a moving dropper.
        engine::Vec3 target = newParent->transform().position();
        engine::Vec3 p = start + (target - start) * factor;
        p.y += std::sin(t * std::numbers::pi_v<float>) * ArcHeight;
        orb->transform().SetPosition(p);
        co_await engine::NextFrame{};
    } while (elapsed < total);

    if (!orb || !newParent) co_return;
    // The last frame can pass t = 1, where the arc term turns negative, so the orb is set exactly
    // on the target.
    orb->transform().SetPosition(newParent->transform().position());
    orb->transform().SetParent(&newParent->transform(), true);
    if (afterMove) afterMove(orb.Get());
}

}  // namespace game
