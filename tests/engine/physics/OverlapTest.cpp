// The point-in-collider test, and the cutting of concave outlines into convex pieces.
#include <cmath>

#include "engine/physics/Outline.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

namespace {

// Checks which world points a collider contains, and the outline geometry behind such shapes. The
// collider tests spawn objects in the fixture's live physics world; the first two ask each
// question both directly and through a prepared point test, because the two must agree. The
// trigger test steps the world and watches that a region finds a ball without touching it. The
// outline tests work on plain point lists, with no engine, and judge results by area, winding and
// turning direction.
class Overlap : public test::PhysicsTest {};

TEST_F(Overlap, PointsAgainstCirclesAndOutlines) {
    GameObject* circle = Instantiate(
        [](GameObject& g) {
            auto* c = g.AddComponent<CircleCollider2D>();
            c->SetRadius(1);
            c->SetOffset({2, 0});
        },
        Vec3(0, 1, 0));
    // An L: concave, so its bounding box and its convex hull both hold points it does not.
    GameObject* ell = Instantiate(
        [](GameObject& g) {
            auto* p = g.AddComponent<PolygonCollider2D>();
            // The object stands at x = 10, so the notch point (12, 2) is (2, 2) here: within the 3
            // by 3 bounding box, yet above the lower arm and to the right of the upper one.
            p->SetPath(0, {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}});
            p->SetTrigger(true);
        },
        Vec3(10, 0, 0));
    // Rotated a quarter turn and doubled in size.
    GameObject* turned = Instantiate(
        [](GameObject& g) {
            g.transform().SetLocalRotation(90);
            g.transform().SetLocalScale({2, 2});
            auto* p = g.AddComponent<PolygonCollider2D>();
            // The sizes are full lengths. With the offset the box runs from -0.25 to 0.75 along x;
            // doubled and turned it covers y from -0.5 to 1.5 and x from -10.5 to -9.5, so y = 1.4
            // is in and 1.6 is out.
            p->SetBox({1, 0.5f});
            p->SetOffset({0.25f, 0});  // along the box's own long side, so up once turned
        },
        Vec3(-10, 0, 0));
    // A frame: two box paths, the inner one a hole by the even-odd rule.
    GameObject* frame = Instantiate(
        [](GameObject& g) {
            auto* p = g.AddComponent<PolygonCollider2D>();
            // The point (-1.5, 20) lies within the outer path alone, an odd count, so it is
            // inside; (0, 20) lies within both, an even count, so it is outside.
            p->SetPaths({{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}});
            p->SetTrigger(true);
        },
        Vec3(0, 20, 0));

    struct Case {
        const char* name;
        GameObject* object;
        Vec2 point;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"circle centre at the offset", circle, {2, 1}, true},
        {"circle rim", circle, {2.99f, 1}, true},
        {"circle object position, outside the offset circle", circle, {0, 1}, false},
        {"L lower arm", ell, {12.5f, 0.5f}, true},
        {"L upper arm", ell, {10.5f, 2.5f}, true},
        {"L notch", ell, {12, 2}, false},
        {"L below", ell, {11, -0.1f}, false},
        {"turned box along its long side, now vertical", turned, {-10, 1.4f}, true},
        {"turned box, beyond its top end", turned, {-10, 1.6f}, false},
        {"turned box, below its offset bottom end", turned, {-10, -0.6f}, false},
        {"turned box across, now horizontal", turned, {-10.9f, 0.5f}, false},
        {"frame's rim", frame, {-1.5f, 20}, true},
        {"frame's hole", frame, {0, 20}, false},
        {"beyond the frame", frame, {2.5f, 20}, false},
    };
    for (const Case& c : cases) {
        auto* collider = c.object->GetComponent<Collider2D>();
        EXPECT_EQ(collider->OverlapPoint(c.point), c.inside) << c.name;
        EXPECT_EQ(collider->PreparePointTest().Contains(c.point), c.inside) << c.name << ", made ready";
    }
}

TEST_F(Overlap, ASwitchedOffColliderContainsNothing) {
    GameObject* g = Instantiate([](GameObject& o) { o.AddComponent<PolygonCollider2D>()->SetBox({2, 2}); });
    auto* p = g->GetComponent<PolygonCollider2D>();
    EXPECT_TRUE(p->OverlapPoint({0, 0}));
    EXPECT_TRUE(p->PreparePointTest().Contains({0, 0}));
    // The object itself stays active, so the component's own switch must be enough. The second
    // test is prepared after the switch.
    p->SetEnabled(false);
    EXPECT_FALSE(p->OverlapPoint({0, 0}));
    EXPECT_FALSE(p->PreparePointTest().Contains({0, 0}));
    EXPECT_FALSE(Collider2D::PointTest{}.Contains({0, 0})) << "a test made of nothing";
}

TEST_F(Overlap, ATriggerOverlapsWithoutPushingOrReporting) {
    GameObject* region = Instantiate([](GameObject& o) {
        auto* p = o.AddComponent<PolygonCollider2D>();
        p->SetBox({4, 4});
        p->SetTrigger(true);
        o.AddComponent<test::ContactRecorder>();
    });
    GameObject* ball = Ball({0, 0});
    auto* area = region->GetComponent<PolygonCollider2D>();
    Step(1);
    EXPECT_TRUE(area->OverlapPoint(Vec2(ball->transform().position())));
    // A trigger's shape pairs with no other: Box2D would otherwise keep a contact with every
    // body inside it and test their overlap in every step, for reports nobody hears.
    EXPECT_EQ(world_.world().GetContactCount(), 0);
    EXPECT_FALSE(area->fixtures().empty()) << "its shape is still in the world";
    // With the first step this makes 20 steps of 0.02 s, or 0.4 s, in which a fall at 9.81 covers
    // about 0.8. The region reaches down to -2, so the ball is still inside it when checked.
    Step(19);
    EXPECT_LT(ball->transform().position().y, -0.5f) << "falls freely through the region";
    EXPECT_TRUE(Heard(ball).heard.empty());
    EXPECT_TRUE(Heard(region).heard.empty());
}

// SignedArea2 is twice the area, its sign giving the winding, so the two L outlines differ in sign
// but both come out as 5.
float Area(const std::vector<Vec2>& p) { return std::abs(outline::SignedArea2(p)) / 2; }

TEST(Outline, ConcaveOutlinesAreCutIntoConvexPiecesThatCoverThemExactly) {
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        float a = static_cast<float>(i) * 3.14159265f / 5;
        // Odd points lie at 1, well inside the line between neighbouring tips, which passes about
        // 2.02 from the centre, so each is a concave corner.
        float r = i % 2 ? 1.0f : 2.5f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<Vec2> circle;
    for (int i = 0; i < 24; ++i) {
        float a = static_cast<float>(i) * 3.14159265f / 12;
        circle.push_back({std::cos(a), std::sin(a)});
    }
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
    };
    const std::vector<Case> cases = {
        {"L counter-clockwise", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"L clockwise", {{0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}, {0, 0}}},
        {"U cup", {{-3, 0}, {3, 0}, {3, 5}, {2.5f, 5}, {2.5f, 0.5f}, {-2.5f, 0.5f}, {-2.5f, 5}, {-3, 5}}},
        {"star", star},
        {"24-gon, convex but too many points for one piece", circle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = false;
        // Eight is the most corners a piece may have, as in Box2D's default polygon limit. The
        // 24-gon amounts to 22 triangles and an eight-cornered piece to six, so cuts between its
        // own corners give at least four pieces.
        auto pieces = outline::ConvexPieces(c.outline, 8, &complete);
        EXPECT_TRUE(complete);
        float sum = 0;
        for (auto& piece : pieces) {
            EXPECT_LE(piece.size(), 8u);
            EXPECT_GT(outline::SignedArea2(piece), 0) << "counter-clockwise";
            for (size_t i = 0; i < piece.size(); ++i) {
                // Three corners in a row, wrapping past the end, must not turn right. The small
                // negative bound below admits rounding and corners on a straight line.
                Vec2 a = piece[i], b = piece[(i + 1) % piece.size()], d = piece[(i + 2) % piece.size()];
                EXPECT_GE((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), -1e-5f) << "convex";
            }
            sum += Area(piece);
        }
        // A part left uncovered lowers the sum and an overlap raises it. The U, for one, must give
        // 7.5: 6 by 5, less a cavity of 5 by 4.5.
        EXPECT_NEAR(sum, Area(c.outline), 1e-4f);
    }
}

TEST(Outline, CleaningDropsRepeatedAndStraightPoints) {
    // Three points go: the repeated (0, 0), then (1, 0) on the straight run to (2, 0), and last
    // (0, 0.001), which is within the 0.01 tolerance of the first point, so the closing side
    // counts too.
    auto clean = outline::Clean({{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0.001f}}, 0.01f);
    EXPECT_EQ(clean, (std::vector<Vec2>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    EXPECT_TRUE(outline::Clean({{0, 0}, {1, 0}, {2, 0}}, 0.01f).size() < 3) << "a straight line encloses nothing";
}

// Regions that are boxes along the axes take a shorter point test; it must answer as the
// crossing test does everywhere, on the sides and corners too, whichever way the box was drawn.
TEST(Outline, ABoxAlongTheAxesAnswersPointTestsAsItsOutlineDoes) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
        bool box;
    };
    // Covering a rectangle is not enough to be accepted: the five-cornered outline does so, but
    // has an extra point on its top side. The self-crossing one has the right four corners in the
    // wrong order.
    const std::vector<Case> cases = {
        {"counter-clockwise from the lower left", {{-2, -1}, {3, -1}, {3, 4}, {-2, 4}}, true},
        {"clockwise from the upper right", {{3, 4}, {3, -1}, {-2, -1}, {-2, 4}}, true},
        {"starting with an upright side", {{-2, 4}, {-2, -1}, {3, -1}, {3, 4}}, true},
        {"turned a little", {{-2, -1}, {3, -1.01f}, {3, 4}, {-2, 4}}, false},
        {"a diamond", {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, false},
        {"crossing itself", {{-2, -1}, {3, 4}, {3, -1}, {-2, 4}}, false},
        {"no width", {{1, -1}, {1, -1}, {1, 4}, {1, 4}}, false},
        {"five corners", {{-2, -1}, {3, -1}, {3, 4}, {0, 4}, {-2, 4}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outline::AlignedBox box;
        ASSERT_EQ(outline::AsAlignedBox(c.outline, box), c.box);
        // A refused outline has no box to ask. For the others only agreement is checked, so
        // outline::Contains decides which sides count as inside.
        if (!c.box) continue;
        // Every corner, side and a point off each, on a grid through them.
        for (float x : {-3.0f, -2.0f, -1.999f, 0.5f, 2.999f, 3.0f, 3.5f})
            for (float y : {-2.0f, -1.0f, -0.999f, 1.5f, 3.999f, 4.0f, 5.0f})
                EXPECT_EQ(box.Contains({x, y}), outline::Contains(c.outline, {x, y})) << x << ", " << y;
    }
}

}  // namespace
