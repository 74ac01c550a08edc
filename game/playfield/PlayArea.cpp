#include "game/playfield/PlayArea.h"

#include <algorithm>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/Links.h"
#include "game/settings/ProfileController.h"

namespace game {

engine::Vec2 ActiveFruit::GetLowestRequired() const {
    FruitCollision* fruit = Fruit.Get();
    if (!fruit) return {};
    // The body stands where the object does (reading it catches up with a moved transform).
    engine::Rigidbody2D* body = fruit->Rigidbody();
    engine::Vec2 p = body ? body->position() : engine::Vec2(fruit->transform().position());
    engine::Vec2 offset;
    float radius = 0;
    if (auto* c = fruit->Collider()) {
        offset = c->offset();
        radius = c->radius();
    }
    return {p.x + offset.x, p.y + offset.y + 0.6f * radius};
}

engine::Collider2D* PlayArea::Area() const {
    if (engine::Collider2D* area = area_.Get()) return area;
    area_ = gameObject().GetComponent<engine::Collider2D>();
    return area_.Get();
}

void PlayArea::AddFruit(FruitCollision* fruit) {
    ORB_EXPECTS(fruit != nullptr, "a null orb added to the play area");
    if (!fruit) return;
    fruit->Details->State = OrbState::Active;
    ActiveFruits.push_back({fruit, 0.0f});
}

void PlayArea::RemoveFruit(FruitCollision* fruit) {
    ORB_EXPECTS(fruit != nullptr, "a null orb removed from the play area");
    if (!fruit) return;
    fruit->Details->State = OrbState::Removed;
    std::erase_if(ActiveFruits, [fruit](const ActiveFruit& e) { return e.Fruit.Get() == fruit; });
    // The object lives to the end of the frame, but it leaves the physics now: a contact report
    // still on its way may read it, nothing may touch it any more.
    if (auto* body = fruit->gameObject().GetComponent<engine::Rigidbody2D>()) body->SetSimulated(false);
    engine::Destroy(&fruit->gameObject());
}

std::vector<OrbRef> PlayArea::GetAll() const {
    std::vector<OrbRef> out;
    out.reserve(ActiveFruits.size());
    for (const ActiveFruit& e : ActiveFruits)
        if (FruitCollision* f = e.Fruit.Get()) out.push_back(f->Details);
    return out;
}

void PlayArea::FixedUpdate() {
    // The region stands still through the orbs' checks: its test is made ready once a step.
    auto prepare = [this] {
        engine::Collider2D* area = Area();
        return area ? area->PreparePointTest() : engine::Collider2D::PointTest{};
    };
    engine::Collider2D::PointTest region = prepare();
    // Entries inside keep their time as it is; entries outside add this step's duration.
    for (size_t i = 0; i < ActiveFruits.size(); ++i) {
        ActiveFruit& entry = ActiveFruits[i];
        if (!entry.Fruit) continue;
        if (region.Contains(entry.GetLowestRequired())) continue;
        entry.InvalidTime += engine::Time::deltaTime();
        if (entry.InvalidTime >= LooseTime) {
            Loose();
            // What the loss set off may have moved the region or switched it off.
            region = prepare();
        }
    }
}

void PlayArea::Loose() {
    if (IsLost) return;
    IsLost = true;
    engine::Log::Info("triggered loose event");
    PlayfieldLinks::Call(PlayfieldLinks::OpenLoosePopup);
    LooseEvent event;
    if (auto* profile = ProfileController::Instance()) {
        event.Score = profile->Score.Value();
        event.Highscore = profile->Highscore.Value();
    }
    OnLooseEvent.Invoke(event);
    PlayfieldLinks::Call(PlayfieldLinks::ADShowChaPing);
}

void PlayArea::Shuffle() {
    std::vector<engine::GameObject*> objects;
    for (const ActiveFruit& e : ActiveFruits)
        if (FruitCollision* f = e.Fruit.Get()) objects.push_back(&f->gameObject());
    size_t n = objects.size();
    while (n > 1) {
        size_t k = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(n)));
        --n;
        std::swap(objects[n], objects[k]);
    }
    for (size_t i = 0; i + 1 < objects.size(); i += 2) {
        engine::Transform& a = objects[i]->transform();
        engine::Transform& b = objects[i + 1]->transform();
        engine::Vec3 pa = a.position();
        a.SetPosition(b.position());
        b.SetPosition(pa);
    }
}

}  // namespace game
