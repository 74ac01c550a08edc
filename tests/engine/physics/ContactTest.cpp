// Contacts that begin are reported after the world step, once per pair of colliders, to every
// component of both objects, with the other object's tag.
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;
using test::ContactRecorder;

namespace {

struct SecondListener : Component {
    int count = 0;
    void OnCollisionEnter2D(const Collision2D&) override { ++count; }
};

class Contacts : public test::PhysicsTest {};

TEST_F(Contacts, ABallLandingIsReportedAfterTheStepToBothObjectsWithTheOtherTag) {
    GameObject* floor = Box({0, 0}, {10, 1}, "Ground");
    GameObject* ball = Ball({0, 1.2f}, 0.5f, "Ball");
    auto* extra = ball->AddComponent<SecondListener>();

    int steps = 0;
    while (Heard(ball).heard.empty() && steps < 100) {
        Step();
        ++steps;
    }
    ASSERT_EQ(Heard(ball).heard.size(), 1u) << "after " << steps << " steps";
    EXPECT_EQ(Heard(ball).heard[0].tag, "Ground");
    EXPECT_EQ(Heard(ball).heard[0].other, floor);
    EXPECT_FALSE(Heard(ball).heard[0].worldLocked) << "reported from inside Box2D's step";
    ASSERT_EQ(Heard(floor).heard.size(), 1u);
    EXPECT_EQ(Heard(floor).heard[0].tag, "Ball");
    EXPECT_EQ(Heard(floor).heard[0].other, ball);
    EXPECT_EQ(extra->count, 1) << "every component of the object hears the contact";

    // Resting on the floor is no new contact.
    Step(50);
    EXPECT_EQ(Heard(ball).heard.size(), 1u);
}

TEST_F(Contacts, TheTagIsTheOneAtTheMomentOfContact) {
    GameObject* floor = Box({0, 0}, {10, 1}, "Wall");
    GameObject* ball = Ball({0, 0.9f});
    Step();
    ASSERT_EQ(Heard(ball).heard.size(), 1u);
    floor->tag = "Ground";
    EXPECT_EQ(Heard(ball).heard[0].tag, "Wall");
}

TEST_F(Contacts, ACollectionOfConvexPiecesTouchingAtOnceIsOneContact) {
    // A V-shaped notch: one concave outline, cut into several convex pieces; the ball settles
    // against both flanks.
    GameObject* notch = Instantiate([](GameObject& g) {
        g.tag = "Ground";
        g.AddComponent<PolygonCollider2D>()->SetPath(0, {{-3, -1}, {3, -1}, {3, 2}, {0, 0}, {-3, 2}});
        g.AddComponent<ContactRecorder>();
    });
    ASSERT_GE(notch->GetComponent<PolygonCollider2D>()->fixtures().size(), 2u);
    GameObject* ball = Ball({0, 3}, 0.5f);
    Step(150);
    EXPECT_EQ(Heard(ball).heard.size(), 1u);
    EXPECT_EQ(Heard(notch).heard.size(), 1u);
    // It rests in the notch, above the lowest point of the V.
    Vec2 p = ball->transform().position();
    EXPECT_NEAR(p.x, 0, 0.05f);
    EXPECT_GT(p.y, 0.3f);
}

TEST_F(Contacts, ASwitchedOffColliderTouchesNothingUntilSwitchedOnAgain) {
    GameObject* floor = Box({0, -5}, {10, 1});
    GameObject* ball = Ball({0, 0});
    auto* collider = ball->GetComponent<CircleCollider2D>();
    collider->SetEnabled(false);
    EXPECT_TRUE(collider->fixtures().empty());
    // Falls through the floor's level without a report.
    while (ball->transform().position().y > -7) Step();
    EXPECT_TRUE(Heard(ball).heard.empty());
    EXPECT_TRUE(Heard(floor).heard.empty());

    // Back above the floor and switched on: it lands.
    ball->GetComponent<Rigidbody2D>()->SetPosition({0, -3});
    ball->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
    collider->SetEnabled(true);
    Step(60);
    ASSERT_EQ(Heard(ball).heard.size(), 1u);
    EXPECT_NEAR(ball->transform().position().y, -4.0f, 0.05f);
}

TEST_F(Contacts, AnObjectOnItsWayOutStopsCollidingAtOnceButStaysReadable) {
    GameObject* floor = Box({0, 0}, {10, 1});
    GameObject* ball = Ball({0, 0.9f});
    Ref<GameObject> ref = ball;
    // Destruction is carried out at the end of the frame; the report of this step still reaches
    // the ball, which can read itself.
    struct Remover : Component {
        void OnCollisionEnter2D(const Collision2D&) override {
            Destroy(&gameObject());
            *readable = gameObject().transform().position().y;
        }
        float* readable = nullptr;
    };
    float readable = 0;
    ball->AddComponent<Remover>()->readable = &readable;
    GameObject* second = Ball({0.2f, 0.9f + 1.0f}, 0.5f);  // would land on the first ball
    Step();
    EXPECT_EQ(Heard(floor).heard.size(), 1u);
    EXPECT_NEAR(readable, 1.0f, 0.1f) << "pushed out of the floor a little, and still readable";
    EXPECT_FALSE(ref) << "freed at the end of the frame";
    // The second ball falls to the floor without ever touching the removed one.
    Step(60);
    for (auto& h : Heard(second).heard) EXPECT_EQ(h.tag, "Ground");
}

TEST_F(Contacts, ASimulatedOffBodyLeavesTheWorldAtOnce) {
    GameObject* ball = Ball({0, 0});
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetSimulated(false);
    Step(10);
    EXPECT_EQ(ball->transform().position(), Vec3(0, 0, 0));
    rb->SetSimulated(true);
    Step(10);
    EXPECT_LT(ball->transform().position().y, 0);
}

}  // namespace
