/*
 * Moves, retires and gives birth to particles in Simulate, which Update calls with the frame's
 * time, and draws the living as one mesh of squares. Births from the burst, the rate and outside
 * callers all pass through Emit, which applies the particle limit before Spawn. Emission and life
 * end separately: emitting_ stops new births, while particles already born go on until they
 * expire. Once nothing is emitted or alive, Simulate marks the component idle, so whatever starts
 * it again must lift that mark, as PlaySelf and Emit do.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"

namespace engine {
namespace {
constexpr float Gravity = 9.81f;

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color Mix(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
}  // namespace

float MinMax::Draw(std::minstd_rand& random) const {
    // An empty or reversed range yields min without using up a random number.
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(random);
}

// The seed depends only on creationIndex(), so a system created at the same index draws the same
// sequence.
ParticleSystem::ParticleSystem()
    : random_(static_cast<std::minstd_rand::result_type>(creationIndex() * 2654435761u + 1)) {}

std::shared_ptr<Sprite> ParticleSystem::DefaultSprite() {
    static std::shared_ptr<Sprite> dot = Sprite::Draw(32, 32, 32, [](cairo_t* cr, int w, int h) {
        cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, w / 2.0);
        cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, 0.85);
        cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0);
        cairo_set_source(cr, p);
        cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        (void)h;
    });
    return dot;
}

std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) {
    if (!withChildren) return {this};
    return gameObject().GetComponentsInChildren<ParticleSystem>();
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* p : Family(withChildren)) p->PlaySelf();
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    for (ParticleSystem* p : Family(withChildren)) p->StopSelf(clear);
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* p : Family(withChildren)) p->particles_.clear();
}

void ParticleSystem::PlaySelf() {
    SetUpdateIdle(false);
    // Playing a system that still emits does not restart its cycle. One that has finished emitting
    // starts a new cycle, burst included, even while its old particles live.
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    emitDebt_ = 0;
    burstDone_ = false;
}

void ParticleSystem::StopSelf(bool clear) {
    // isPlaying turns false at once, but without clear isStopped waits for the last particle.
    playing_ = emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Awake() {
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

bool ParticleSystem::Shows() const {
    const Engine* engine = Engine::TryCurrent();
    return simulateWithoutDrawing || !engine || engine->drawing();
}

void ParticleSystem::Emit(int count) {
    if (count <= 0 || !Shows()) return;
    SetUpdateIdle(false);
    // Births beyond maxParticles are dropped, not put off until there is room.
    for (int i = 0; i < count && particleCount() < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    Particle p;
    // The spread is centred on direction: 90 with a spread of 30 gives angles from 75 to 105
    // degrees.
    float angle = (direction + (MinMax(-0.5f, 0.5f).Draw(random_)) * spread) * std::numbers::pi_v<float> / 180.0f;
    Vec2 dir{std::cos(angle), std::sin(angle)};
    // The square root spreads births evenly over the disc: a quarter of them fall within half the
    // radius, which holds a quarter of the area.
    float r = shapeRadius > 0 ? shapeRadius * std::sqrt(MinMax(0, 1).Draw(random_)) : 0;
    float a = MinMax(0, 2 * std::numbers::pi_v<float>).Draw(random_);
    Vec2 offset{std::cos(a) * r, std::sin(a) * r};
    // In World space the birthplace is fixed here, so particles stay behind when the object moves;
    // in Local space Draw applies the object's matrix each frame.
    Vec2 origin = simulationSpace == ParticleSimulationSpace::World ? Vec2(transform().position()) : Vec2{};
    p.position = origin + offset;
    p.velocity = dir * startSpeed.Draw(random_);
    // Draw divides the age by the lifetime, so it must not be zero.
    p.lifetime = std::max(startLifetime.Draw(random_), 1e-3f);
    p.size = startSize.Draw(random_);
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // Stopped and empty (most of a field's systems, most of the time): nothing ages, nothing
    // is born.
    if (!emitting_ && particles_.empty()) {
        playing_ = false;
        SetUpdateIdle(true);  // until it plays or emits again
        return;
    }
    if (dt < 0) dt = 0;
    // Age, move and retire the living.
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= Gravity * gravityModifier * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        particles_.end());

    // Birth: the cycle's burst, then the rate over the part of the cycle this step covers.
    float left = dt;
    // Each pass covers one cycle or part of one. A looping system of duration 1 at time 0, given
    // dt = 2.5, runs spans of 1, 1 and 0.5 with a burst in each.
    while (emitting_) {
        if (!burstDone_) {
            burstDone_ = true;
            Emit(burstCount);
        }
        // Without a lower bound, a looping system of zero duration would use up no time and never
        // leave the loop.
        float cycle = std::max(duration, 1e-3f);
        float span = std::min(left, cycle - time_);
        // Fractions carry over: 10 per second at steps of 0.016 adds 0.16 each, so the seventh
        // step reaches 1.12, emits one and keeps 0.12.
        emitDebt_ += rateOverTime * span;
        int whole = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(whole);
        Emit(whole);
        time_ += span;
        left -= span;
        if (time_ < cycle - 1e-6f) break;
        if (looping) {
            time_ = 0;
            burstDone_ = false;
            // When the step ends exactly with the cycle, the next burst waits for the next step.
            if (left <= 0) break;
        } else {
            time_ = cycle;
            emitting_ = false;
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Draw(RenderContext& context) {
    if (particles_.empty()) return;
    std::shared_ptr<const Sprite> picture = sprite ? sprite : DefaultSprite();
    if (!picture) return;
    Affine2 toWorld = simulationSpace == ParticleSimulationSpace::Local ? transform().localToWorldMatrix() : Affine2{};
    Affine2 m = context.view * toWorld;
    std::vector<Vertex> verts;
    std::vector<int> idx;
    verts.reserve(particles_.size() * 4);
    idx.reserve(particles_.size() * 6);
    for (const Particle& p : particles_) {
        float t = Clamp01(p.age / p.lifetime);
        Color c = Multiply(p.color, Mix(Color{}, colorOverLifetime, t));
        if (c.a <= 0) continue;
        float half = p.size * Lerp(1.0f, sizeOverLifetime, t) * 0.5f;
        // Only the centre goes through the matrix, so the object's rotation and scale move local
        // particles but do not turn or resize their squares.
        Vec2 centre = m.Apply(p.position);
        // Particles face the screen: a square of the particle's size in world units.
        float h = half * context.pixelsPerUnit;
        // Taken from the vertices so far, not the particle's index, because fully transparent
        // particles are skipped.
        int base = static_cast<int>(verts.size());
        verts.push_back({{centre.x - h, centre.y + h}, c, {0, 1}});
        verts.push_back({{centre.x + h, centre.y + h}, c, {1, 1}});
        verts.push_back({{centre.x + h, centre.y - h}, c, {1, 0}});
        verts.push_back({{centre.x - h, centre.y - h}, c, {0, 0}});
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (!verts.empty()) context.painter.DrawTriangles(picture, verts, idx);
}

}  // namespace engine
