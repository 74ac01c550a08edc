// Bodies follow their transforms and write them back; kinematic bodies move by their velocity
// alone; the mass is the body's own; bodies come and go with their components.
#include <functional>
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

namespace {

// The tests here hold three views of one object against each other: the transform, what
// Rigidbody2D reports, and the Box2D body behind it. A test builds an object, changes one side,
// and compares the others either at once or after Step, which advances the engine by 0.02 s a
// call. Checks made before a Step pin down what must be immediate, and checks after it pin down
// what the simulation writes back. Destroyed objects go at the end of a frame, so tests that count
// bodies or run several cases step once after Destroy.
class Bodies : public test::PhysicsTest {};

TEST_F(Bodies, AKinematicBodyMovesByItsVelocityAndIgnoresGravity) {
    GameObject* g = Instantiate(
        [](GameObject& o) { o.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic); }, Vec3(1, 2, 0));
    auto* rb = g->GetComponent<Rigidbody2D>();
    rb->SetVelocity({3.5f, 0});
    Step(10);
    // Ten steps of 0.02 s make 0.2 s, so x goes from 1 to 1 + 0.7 = 1.7, while y keeps its
    // starting 2 because gravity does not act on this type.
    EXPECT_NEAR(rb->position().x, 1 + 3.5f * 0.2f, 1e-4f);
    EXPECT_NEAR(rb->position().y, 2, 1e-6f);
    EXPECT_EQ(rb->velocity(), Vec2(3.5f, 0));
    EXPECT_NEAR(g->transform().position().x, rb->position().x, 1e-6f) << "the transform follows the body";
}

TEST_F(Bodies, ADynamicBodyFallsAndWritesItsTransform) {
    GameObject* g = Ball({0, 10});
    Step(50);  // one second
    // v = g t; the integrator is semi-implicit Euler, so the fall is a little longer than g t²/2.
    EXPECT_NEAR(g->GetComponent<Rigidbody2D>()->velocity().y, -9.81f, 1e-3f);
    // Stepwise the fall is 9.81 * 0.02² * (50 * 51 / 2), about 5.00, against 4.905 from the
    // formula. The tolerance of 0.15 covers that gap of roughly 0.1.
    EXPECT_NEAR(g->transform().position().y, 10 - 0.5f * 9.81f, 0.15f);
}

TEST_F(Bodies, AMovedTransformMovesTheBodyAndSetPositionMovesBoth) {
    GameObject* parent = CreateGameObject("Parent");
    GameObject* g = Instantiate(
        [](GameObject& o) {
            auto* rb = o.AddComponent<Rigidbody2D>();
            rb->SetGravityScale(0);
            o.AddComponent<CircleCollider2D>();
        },
        &parent->transform());
    auto* rb = g->GetComponent<Rigidbody2D>();

    g->transform().SetPosition({4, 5, 0});
    // No step has run yet, so the getter has to take account of the moved transform itself rather
    // than return what the last step left.
    EXPECT_EQ(rb->position(), Vec2(4, 5)) << "read right after the move";
    Step();
    EXPECT_EQ(Vec2(rb->body()->GetPosition().x, rb->body()->GetPosition().y), Vec2(4, 5));

    // A parent carrying the object along moves the body too.
    parent->transform().SetPosition({1, 0, 0});
    Step();
    // The child's local offset of (4, 5) is unchanged, so moving the parent by 1 puts the child at
    // x = 5.
    EXPECT_NEAR(rb->position().x, 5, 1e-5f);

    // Here the body is the side being written. Both the transform and the Box2D body must show the
    // new place without a step, and the transform must do so in world space although the parent
    // now stands at x = 1.
    rb->SetPosition({-2, 1});
    EXPECT_NEAR(g->transform().position().x, -2, 1e-5f);
    EXPECT_NEAR(g->transform().position().y, 1, 1e-5f);
    EXPECT_NEAR(rb->body()->GetPosition().x, -2, 1e-5f);
}

TEST_F(Bodies, BodiesUnderTurnedAndScaledParentsKeepBodyAndTransformTogether) {
    GameObject* grand = CreateGameObject("Grand");
    GameObject* parent = CreateGameObject("Parent", &grand->transform());
    parent->transform().SetLocalPosition({1, 2, 0});
    parent->transform().SetLocalRotation(30);
    // An uneven scale on top of a rotation means a world position cannot be written back as a
    // local one by subtraction alone; the whole parent chain has to be inverted.
    parent->transform().SetLocalScale({2, 0.5f});
    GameObject* g = Instantiate([](GameObject& o) { o.AddComponent<Rigidbody2D>(); }, &parent->transform());
    auto* rb = g->GetComponent<Rigidbody2D>();
    // Asks Box2D directly instead of going through rb->position(), which can pick up a moved
    // transform on being read and so hide a body left behind.
    auto agree = [&](const char* when) {
        Vec2 t = g->transform().position();
        b2Vec2 b = rb->body()->GetPosition();
        EXPECT_NEAR(t.x, b.x, 1e-4f) << when;
        EXPECT_NEAR(t.y, b.y, 1e-4f) << when;
    };
    Step(10);
    agree("after falling");
    // The object started at the parent's height of 2. Without this check, agreement would also
    // hold if nothing had moved.
    EXPECT_LT(rb->body()->GetPosition().y, 2);

    grand->transform().SetPosition({-3, 0, 0});  // two levels up
    Step();
    agree("after the grandparent moved");

    GameObject* other = CreateGameObject("Other");
    other->transform().SetPosition({5, 5, 0});
    g->transform().SetParent(&other->transform(), false);
    Step();
    agree("after a new parent");
    // The new parent is only shifted, neither turned nor scaled, so world x is simply 5 plus the
    // local x.
    EXPECT_NEAR(rb->body()->GetPosition().x, 5 + g->transform().localPosition().x, 1e-4f);
}

TEST_F(Bodies, EveryWayOfPlacingTheObjectOrAParentReachesTheBody) {
    GameObject* parent = CreateGameObject("Parent");
    GameObject* other = CreateGameObject("Other");
    other->transform().SetPosition({-4, 0, 0});
    GameObject* g = Instantiate(
        [](GameObject& o) {
            auto* rb = o.AddComponent<Rigidbody2D>();
            rb->SetGravityScale(0);
            o.AddComponent<CircleCollider2D>();
        },
        Vec3(1, 0, 0), &parent->transform());
    // The pointer is fetched once and used after all the changes, so the test also relies on none
    // of them replacing the body.
    b2Body* body = g->GetComponent<Rigidbody2D>()->body();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The cases run in this order on the same object and build on each other. After the first sets
    // local (2, 1), moving the parent to (0, 3) is expected to give world (2, 4).
    const std::vector<Case> cases = {
        {"local position",
         [&] {
             g->transform().SetLocalPosition({2, 1, 0});
         }},
        {"local rotation", [&] { g->transform().SetLocalRotation(45); }},
        {"world rotation", [&] { g->transform().SetRotation(-20); }},
        {"parent's position",
         [&] {
             parent->transform().SetLocalPosition({0, 3, 0});
         }},
        {"parent's rotation", [&] { parent->transform().SetLocalRotation(90); }},
        {"parent's scale",
         [&] {
             parent->transform().SetLocalScale({2, 2});
         }},
        {"a new parent", [&] { g->transform().SetParent(&other->transform(), false); }},
    };
    auto* rb = g->GetComponent<Rigidbody2D>();
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A read just before the change finds body and transforms agreeing; the change must
        // still reach a read right after it, without a step in between.
        (void)rb->position();
        c.change();
        // Taken from the transform, the side that was changed, and before the step. It still holds
        // afterwards because the body has no gravity and no velocity of its own.
        Vec2 expected = g->transform().position();
        float expectedAngle = g->transform().rotation();
        EXPECT_NEAR(rb->position().x, expected.x, 1e-4f);
        EXPECT_NEAR(rb->rotation(), expectedAngle, 1e-2f);
        Step();
        EXPECT_NEAR(body->GetPosition().x, expected.x, 1e-4f);
        EXPECT_NEAR(body->GetPosition().y, expected.y, 1e-4f);
        // Box2D keeps angles in radians, the transform in degrees. The plain difference works
        // because the angles in these cases stay well inside half a turn; one that wrapped would
        // need normalising first.
        EXPECT_NEAR(body->GetAngle() * 180 / 3.14159265f, expectedAngle, 1e-2f);
    }
}

TEST_F(Bodies, TheMassIsTheBodysOwnWhateverTheShapes) {
    // The radii differ tenfold and the areas a hundredfold, so a mass derived from the shapes
    // could not be 1 for both.
    GameObject* small = Ball({0, 0}, 0.2f);
    GameObject* large = Ball({5, 0}, 2.0f);
    auto* a = small->GetComponent<Rigidbody2D>();
    auto* b = large->GetComponent<Rigidbody2D>();
    EXPECT_FLOAT_EQ(a->body()->GetMass(), 1);
    EXPECT_FLOAT_EQ(b->body()->GetMass(), 1);

    b->SetMass(10);
    EXPECT_FLOAT_EQ(b->body()->GetMass(), 10);
    // Shapes changing keep the mass.
    large->GetComponent<CircleCollider2D>()->SetEnabled(false);
    // Box2D recomputes a body's mass from its fixtures when they are removed or added, so the
    // chosen mass has to be put back after each such change. At this point the body has no shape
    // at all.
    EXPECT_FLOAT_EQ(b->body()->GetMass(), 10);
    large->GetComponent<CircleCollider2D>()->SetEnabled(true);
    large->GetComponent<CircleCollider2D>()->SetRadius(1.0f);
    EXPECT_FLOAT_EQ(b->body()->GetMass(), 10);
    // With the shape back the body needs rotational inertia as well as mass; at zero, Box2D would
    // not let contacts or torques turn it.
    EXPECT_GT(b->body()->GetInertia(), 0);

    b->SetMass(0);  // refused
    EXPECT_FLOAT_EQ(b->mass(), 10);
}

TEST_F(Bodies, ASleepingBodyWakesWhenItIsChanged) {
    struct Case {
        const char* name;
        void (*change)(GameObject&);
    };
    const std::vector<Case> cases = {
        {"gravity on", [](GameObject& g) { g.GetComponent<Rigidbody2D>()->SetGravityScale(1); }},
        {"shapes added",
         [](GameObject& g) {
             // Gravity is needed for waking to show as a fall, but switching it on wakes the body
             // too. Putting it back to sleep leaves the next call as the only thing that can wake
             // it.
             g.GetComponent<Rigidbody2D>()->SetGravityScale(1);
             g.GetComponent<Rigidbody2D>()->body()->SetAwake(false);
             g.GetComponent<CircleCollider2D>()->SetEnabled(true);
         }},
        {"moved",
         [](GameObject& g) {
             g.GetComponent<Rigidbody2D>()->SetGravityScale(1);
             g.GetComponent<Rigidbody2D>()->body()->SetAwake(false);
             g.transform().SetPosition({1, 0, 0});
         }},
        {"set moving downwards",
         [](GameObject& g) {
             // Gravity stays off in this case: five steps at speed 1 give a drop of 0.1, well past
             // the 0.01 asked for below.
             g.GetComponent<Rigidbody2D>()->SetVelocity({0, -1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Weightless and still, it falls asleep after half a second.
        GameObject* g = Ball({0, 0});
        auto* rb = g->GetComponent<Rigidbody2D>();
        rb->SetGravityScale(0);
        // Switched off for every case, so that "shapes added" has a shape to bring back.
        g->GetComponent<CircleCollider2D>()->SetEnabled(false);
        Step(40);
        // A body still awake here would make the case pass without proving anything, so the test
        // stops.
        ASSERT_FALSE(rb->IsAwake());
        c.change(*g);
        Step(5);
        EXPECT_LT(g->transform().position().y, -0.01f);
        Destroy(g);
        Step();
    }
}

TEST_F(Bodies, SettingTheVelocityABodyAlreadyHasLetsItFallAsleep) {
    // The dropper's way: a body held still by setting its velocity to nought in every step.
    for (RigidbodyType2D type : {RigidbodyType2D::Kinematic, RigidbodyType2D::Dynamic}) {
        SCOPED_TRACE(type == RigidbodyType2D::Kinematic ? "kinematic" : "dynamic");
        GameObject* g = Ball({0, 0});
        auto* rb = g->GetComponent<Rigidbody2D>();
        rb->SetBodyType(type);
        rb->SetGravityScale(0);
        for (int i = 0; i < 40; ++i) {
            // Writes back the velocity the body already has. If that counted as a change, each
            // call would restart Box2D's sleep timer and the 0.8 s of this loop would never be
            // enough.
            rb->SetVelocity({0, rb->velocity().y});
            Step();
        }
        EXPECT_FALSE(rb->IsAwake()) << "kept awake by a velocity that did not change";

        // A velocity it does not have yet still wakes it and moves it.
        rb->SetVelocity({2, 0});
        EXPECT_TRUE(rb->IsAwake());
        Step(5);
        // Five steps at speed 2 cover about 0.2.
        EXPECT_GT(g->transform().position().x, 0.1f);
        Destroy(g);
        Step();
    }
}

TEST_F(Bodies, TheBodyLivesWhileTheComponentIsEnabledOnAnActiveObject) {
    GameObject* g = Ball({0, 0});
    auto* rb = g->GetComponent<Rigidbody2D>();
    // Later counts are compared with this one, so the test does not depend on how many bodies the
    // world holds otherwise.
    size_t withBall = world_.BodyCount();
    rb->SetVelocity({1, 2});

    rb->SetEnabled(false);
    EXPECT_EQ(rb->body(), nullptr);
    EXPECT_EQ(world_.BodyCount(), withBall - 1);
    // Box2D destroys fixtures along with their body, so the collider must drop its pointers to
    // them at the same moment.
    EXPECT_TRUE(g->GetComponent<CircleCollider2D>()->fixtures().empty());

    rb->SetEnabled(true);
    ASSERT_NE(rb->body(), nullptr);
    // No step has run since the velocity was set, so gravity has not altered it and an exact
    // comparison is fair.
    EXPECT_EQ(rb->velocity(), Vec2(1, 2)) << "kept while there was no body";
    EXPECT_EQ(g->GetComponent<CircleCollider2D>()->fixtures().size(), 1u);
    // Enabling makes a new body; the collider has to hang on that one, and body pointers taken
    // before the disable must not be used again.
    EXPECT_EQ(g->GetComponent<CircleCollider2D>()->attachedBody(), rb->body());

    g->SetActive(false);
    EXPECT_EQ(rb->body(), nullptr);
    g->SetActive(true);
    EXPECT_NE(rb->body(), nullptr);

    Destroy(g);
    Step();
    EXPECT_EQ(world_.BodyCount(), withBall - 1);
}

TEST_F(Bodies, AColliderEnabledBeforeItsBodyMovesOntoIt) {
    // Components wake in their order: here the collider comes first and briefly stands alone.
    GameObject* g = Instantiate([](GameObject& o) {
        o.AddComponent<CircleCollider2D>();
        o.AddComponent<Rigidbody2D>();
    });
    auto* rb = g->GetComponent<Rigidbody2D>();
    EXPECT_EQ(g->GetComponent<CircleCollider2D>()->attachedBody(), rb->body());
    // Only the Rigidbody2D's body may be counted: nothing the collider used while it stood alone
    // is left over.
    EXPECT_EQ(world_.BodyCount(), 1u);
    Step(5);
    EXPECT_LT(g->transform().position().y, 0) << "the shape falls with its body";
}

TEST_F(Bodies, AContainerOutlineHoldsWhatFallsIntoIt) {
    struct Case {
        const char* name;
        PolygonCollider2D::PathMode mode;
        std::vector<Vec2> outline;
    };
    // Both outlines have the same inner faces, a floor at y = 0.5 and walls at x = ±2.5, so one
    // set of checks serves both. The solid one must be cut into convex pieces, since Box2D
    // polygons cannot be concave; filling its hollow would push the balls out.
    const std::vector<Case> cases = {
        // A U-shaped cup, one concave outline, clockwise.
        {"solid cup",
         PolygonCollider2D::PathMode::Solid,
         {{-3, 0}, {-3, 5}, {-2.5f, 5}, {-2.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 5}, {3, 5}, {3, 0}}},
        // The inside of a box as a hollow loop.
        {"loop box", PolygonCollider2D::PathMode::Loop, {{-2.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 8}, {-2.5f, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* cup = Instantiate([&](GameObject& g) {
            auto* p = g.AddComponent<PolygonCollider2D>();
            p->SetPathMode(c.mode);
            p->SetPath(0, c.outline);
        });
        std::vector<GameObject*> balls;
        // The balls start between x = -1.5 and 1.5, about 0.92 apart with a diameter of 0.6, so
        // none overlaps its neighbour at the start.
        for (int i = 0; i < 6; ++i) balls.push_back(Ball({-1.5f + 0.6f * i, 3.0f + 0.7f * i}, 0.3f));
        Step(200);
        for (GameObject* b : balls) {
            Vec2 p = b->transform().position();
            // A ball of radius 0.3 rests with its centre near 0.8. The 0.01 taken off allows for
            // the slight overlap Box2D leaves between touching shapes.
            EXPECT_GT(p.y, 0.5f + 0.29f);
            EXPECT_LT(std::abs(p.x), 2.5f - 0.29f);
        }
        Destroy(cup);
        for (GameObject* b : balls) Destroy(b);
        Step();
    }
}

// Uses no fixture because the world has to end before the engine and the object do, which the
// inner block arranges.
TEST(PhysicsLifetime, ComponentsOutlivingTheirWorldDoNotReachIntoIt) {
    Engine engine;
    GameObject* g = nullptr;
    {
        PhysicsWorld world;
        engine.AddSystem(&world);
        g = Instantiate([](GameObject& o) {
            o.AddComponent<Rigidbody2D>();
            o.AddComponent<CircleCollider2D>();
        });
        engine.Step(0.02);
        // The engine was given a pointer to the world, so it must let go before the block ends and
        // the world is destroyed.
        engine.RemoveSystem(&world);
    }
    EXPECT_EQ(PhysicsWorld::current(), nullptr);
    EXPECT_EQ(g->GetComponent<Rigidbody2D>()->body(), nullptr);
    g->GetComponent<CircleCollider2D>()->SetEnabled(false);  // would touch freed shapes
    Destroy(g);
    // Carries out the destruction with no world left, so the components' own teardown has to cope
    // without one too.
    engine.Step(0.02);
}

}  // namespace
