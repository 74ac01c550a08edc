#include "content/FieldDressing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/playfield/FruitCollision.h"
#include "game/settings/ProfileController.h"

namespace content {

void LossLineGlow::Update() {
    // An orb whose time runs while it is not simply falling in: it rests above the line.
    bool alarm = false;
    if (game::PlayArea* area = Area.Get())
        if (engine::Collider2D* region = area->Area())
            for (const game::ActiveFruit& entry : area->ActiveFruits) {
                game::FruitCollision* f = entry.Fruit.Get();
                if (!f || entry.InvalidTime <= 0 || region->OverlapPoint(entry.GetLowestRequired())) continue;
                auto* body = f->gameObject().GetComponent<engine::Rigidbody2D>();
                if (body && body->velocity().y > -1.5f) alarm = true;
            }
    float dt = engine::Time::deltaTime();
    heat_ = std::clamp(heat_ + (alarm ? 4.0f : -2.0f) * dt, 0.0f, 1.0f);
    phase_ += dt * 9;
    float pulse = heat_ * (0.75f + 0.25f * std::sin(phase_));
    if (auto* r = gameObject().GetComponent<engine::SpriteRenderer>()) {
        r->color = {Calm.r + (Alarm.r - Calm.r) * pulse, Calm.g + (Alarm.g - Calm.g) * pulse, Calm.b + (Alarm.b - Calm.b) * pulse,
                    Calm.a + (Alarm.a - Calm.a) * pulse};
        float s = 1 + 0.35f * pulse;
        transform().SetLocalScale({1, s});
    }
}

void BestScoreText::Update() {
    auto* profile = game::ProfileController::Instance();
    int best = profile ? profile->Highscore.Value() : 0;
    if (best == shown_) return;
    shown_ = best;
    if (auto* text = gameObject().GetComponent<engine::TextRenderer>()) text->text = Prefix + std::to_string(best);
}

}  // namespace content
