#pragma once
// A live engine with a physics world stepped by the simulated clock, and builders for the
// bodies the tests drop on each other.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace test {

// Writes down every contact it hears, and whether Box2D was still inside its step then.
struct ContactRecorder : engine::Component {
    struct Entry {
        std::string tag;
        engine::GameObject* other;
        bool worldLocked;
        int64_t frame;
    };
    std::vector<Entry> heard;
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        heard.push_back({c.tag, c.gameObject, engine::PhysicsWorld::current()->world().IsLocked(), 0});
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { engine_.AddSystem(&world_); }
    ~PhysicsTest() override { engine_.RemoveSystem(&world_); }

    // One frame of exactly one physics step.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) engine_.Step(0.02);
    }

    engine::GameObject* Ball(engine::Vec2 at, float radius = 0.5f, std::string tag = "Ball") {
        return engine::Instantiate(
            [&](engine::GameObject& g) {
                g.tag = tag;
                g.AddComponent<engine::Rigidbody2D>();
                g.AddComponent<engine::CircleCollider2D>()->SetRadius(radius);
                g.AddComponent<ContactRecorder>();
            },
            engine::Vec3(at), nullptr, "Ball");
    }

    engine::GameObject* Box(engine::Vec2 at, engine::Vec2 size, std::string tag = "Ground") {
        return engine::Instantiate(
            [&](engine::GameObject& g) {
                g.tag = tag;
                g.AddComponent<engine::PolygonCollider2D>()->SetBox(size);
                g.AddComponent<ContactRecorder>();
            },
            engine::Vec3(at), nullptr, tag);
    }

    static ContactRecorder& Heard(engine::GameObject* g) { return *g->GetComponent<ContactRecorder>(); }

    engine::Engine engine_;
    engine::PhysicsWorld world_;
};

}  // namespace test
