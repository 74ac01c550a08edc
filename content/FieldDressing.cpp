/*
 * Components here turn game state into light, motion, text and sound. The loss line, the best
 * score and the labels poll in Update, while merge bursts and the unlock banner subscribe in
 * Start, remember that they did, and unsubscribe in OnDestroy. Effects that last a while run as
 * coroutines: a burst is removed after a delay, the pop scales a picture, and the banner fades in
 * and out.
 */
#include "content/FieldDressing.h"

#include <algorithm>
#include <cmath>

#include "content/OrbArt.h"
#include "content/Sounds.h"
#include "content/Strings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Localization.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LocalizedText.h"
#include "game/audio/AudioController.h"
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
                // Falling faster than 1.5 units per second does not count, so a freshly dropped
                // orb passes without alarm, while one that is still, rising or sinking slowly
                // raises it. An orb without a body never does.
                if (body && body->velocity().y > -1.5f) alarm = true;
            }
    float dt = engine::Time::deltaTime();
    // Full heat takes 0.25 s to build and 0.5 s to fade, so an alarm lasting a single frame barely
    // shows.
    heat_ = std::clamp(heat_ + (alarm ? 4.0f : -2.0f) * dt, 0.0f, 1.0f);
    phase_ += dt * 9;
    // At full heat the pulse swings between 0.5 and 1; at zero heat it is exactly 0, which gives
    // the plain Calm colour and a scale of 1.
    float pulse = heat_ * (0.75f + 0.25f * std::sin(phase_));
    if (auto* r = gameObject().GetComponent<engine::SpriteRenderer>()) {
        r->color = {Calm.r + (Alarm.r - Calm.r) * pulse, Calm.g + (Alarm.g - Calm.g) * pulse,
                    Calm.b + (Alarm.b - Calm.b) * pulse, Calm.a + (Alarm.a - Calm.a) * pulse};
        float s = 1 + 0.35f * pulse;
        if (transform().localScale() != engine::Vec2{1, s}) transform().SetLocalScale({1, s});
    }
}

void MergeBursts::Start() {
    if (!Fruits) return;
    Fruits->OnCombinationEvent.Add(this, &MergeBursts::OnCombination);
    subscribed_ = true;
}

void MergeBursts::OnDestroy() {
    if (subscribed_ && Fruits) Fruits->OnCombinationEvent.Remove(this, &MergeBursts::OnCombination);
    subscribed_ = false;
}

void MergeBursts::OnCombination(const game::CombinationEvent& e) {
    // The burst sits midway between two orbs, so an event without exactly two present ones is
    // ignored.
    if (e.Mergers.size() != 2 || !e.Mergers[0] || !e.Mergers[1]) return;
    const game::Orb& a = *e.Mergers[0];
    const game::Orb& b = *e.Mergers[1];
    engine::Vec2 at{(a.Location.x + b.Location.x) / 2, (a.Location.y + b.Location.y) / 2};
    // The merged orb is one level above its parts, capped at the highest level that has art. Index
    // 3 gives level 4 and a burst of 16 sparkles.
    int level = std::min<int>(a.Index + 1, art::MaximumLevel);
    float r = art::OrbRadius(level);
    engine::GameObject* burst = engine::Instantiate(
        [level, r](engine::GameObject& g) {
            auto* p = g.AddComponent<engine::ParticleSystem>();
            p->sprite = art::Sparkle();
            p->startColor = art::OrbColor(level);
            p->shapeRadius = r * 0.8f;
            p->sortingOrder = 13;
            p->looping = false;
            p->duration = 0.5f;
            p->rateOverTime = 0;
            p->burstCount = 8 + level * 2;
            p->startLifetime = {0.3f, 0.6f};
            p->startSpeed = {1.2f + r, 2.4f + 2 * r};
            p->startSize = {0.1f, 0.16f + 0.05f * r};
            p->gravityModifier = 0.3f;
        },
        engine::Vec3(at), nullptr, "MergeBurst");
    // Sparkles live 0.6 s at most, so one second lets them fade before their object goes.
    StartCoroutine(Expire(burst, 1.0f));
}

// The burst is held as a Ref because it may be destroyed during the wait; the test afterwards then
// skips it.
engine::Routine MergeBursts::Expire(engine::Ref<engine::GameObject> burst, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    if (burst) engine::Destroy(burst.Get());
}

void MergePop::Start() {
    // Orbs made for the preview start in the preview; only a merge makes an active one.
    auto* orb = gameObject().GetComponent<game::FruitCollision>();
    if (orb && orb->Details && orb->Details->State == game::OrbState::Active) StartCoroutine(Pop());
}

engine::Routine MergePop::Pop() {
    auto* picture = gameObject().GetComponent<engine::SpriteRenderer>();
    if (!picture) co_return;
    float elapsed = 0;
    // A Duration of zero or less skips the loop, and with it the division.
    while (elapsed < Duration) {
        float t = elapsed / Duration;
        // 0.6 -> 1.14 at two thirds -> 1: a quick swell with a small overshoot.
        float s = t < 0.66f ? 0.6f + 0.54f * std::sin(t / 0.66f * 1.5707964f) : 1.14f - 0.14f * (t - 0.66f) / 0.34f;
        picture->pictureScale = {s, s};
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
    }
    // The last step in the loop falls short of t = 1, so the exact size is set here.
    picture->pictureScale = {1, 1};
}

void UnlockNotice::Start() {
    if (auto* profile = game::ProfileController::Instance()) {
        profile->OnCharacterUnlocked.Add(this, &UnlockNotice::Show);
        subscribed_ = true;
    }
    if (auto* group = gameObject().GetComponent<engine::CanvasGroup>()) group->alpha = 0;
}

void UnlockNotice::OnDestroy() {
    // The controller is fetched again, as it may already be gone at teardown.
    if (auto* profile = game::ProfileController::Instance(); profile && subscribed_)
        profile->OnCharacterUnlocked.Remove(this, &UnlockNotice::Show);
    subscribed_ = false;
}

void UnlockNotice::Show(game::CharacterFlag flag) {
    // Name must be set before the label refreshes, since its text takes the name from here.
    Name = std::string(game::CharacterFlagName(flag));
    if (auto* label = gameObject().GetComponentInChildren<engine::LocalizedText>()) label->Refresh();
    if (auto* audio = game::AudioController::Instance()) audio->PlaySound(sound::Unlocked(), 1.0f);
    // A second unlock during a banner restarts it; two running at once would both write alpha.
    StopCoroutine(running_);
    running_ = StartCoroutine(Banner());
}

engine::Routine UnlockNotice::Banner() {
    auto* group = gameObject().GetComponent<engine::CanvasGroup>();
    if (!group) co_return;
    const float in = 0.3f, hold = 2.8f, out = 0.6f;
    // The banner lasts 3.7 s in all. At t = 0.15 alpha is 0.5 on the way in, and at t = 3.4 it is
    // 0.5 again on the way out.
    for (float t = 0; t < in + hold + out; t += engine::Time::unscaledDeltaTime()) {
        group->alpha = t < in ? t / in : t < in + hold ? 1.0f : 1.0f - (t - in - hold) / out;
        co_await engine::NextFrame{};
    }
    group->alpha = 0;
}

void BestScoreText::Update() {
    auto* profile = game::ProfileController::Instance();
    int best = profile ? profile->Highscore.Value() : 0;
    bool relabel = LocaleChanged(locale_);
    // shown_ starts at -1, so even a best score of 0 is written on the first frame; later the text
    // is rebuilt only when the number or the language changes.
    if (best == shown_ && !relabel) return;
    shown_ = best;
    if (auto* text = gameObject().GetComponent<engine::TextRenderer>())
        text->text = engine::Localization::GetString(StringTable, PrefixKey) + std::to_string(best);
}

void FieldLabel::Update() {
    // A Key changed after the text is set takes effect only at the next language change.
    if (!LocaleChanged(locale_)) return;
    if (auto* text = gameObject().GetComponent<engine::TextRenderer>())
        text->text = engine::Localization::GetString(StringTable, Key);
}

}  // namespace content
