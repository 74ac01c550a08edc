// The orb catalogue, the random draw, new preview orbs, the outline offset and the vector
// conversions.
#include <map>
#include <set>

#include "game/playfield/ScalePolygonCollider.h"
#include "game/playfield/VectorExtensions.h"
#include "tests/support/PlayfieldFixture.h"

namespace {

using namespace test;

class Catalogue : public PlayfieldTest {};

TEST_F(Catalogue, LookupsTakeTheFirstEntryOfALevelAndReportMissingOnes) {
    Load();
    // The list counts from zero, so index 2 is level 3. This is a copy, and clearing its sprite
    // marks it, so that a result shows which of the two entries it came from.
    Fruit second = fruits_->Fruits[2];  // level 3
    second.DefaultSprite = nullptr;
    fruits_->Fruits.push_back(second);  // a second entry of level 3, after the first

    Fruit found;
    ASSERT_TRUE(fruits_->TryGetMetadata(3, found));
    EXPECT_EQ(found.DefaultSprite, fruits_->Fruits[2].DefaultSprite);

    // A leftover value shows whether a failed lookup resets its output. The caller gets an empty
    // entry back, not the one found before.
    found.Value = 99;
    EXPECT_FALSE(fruits_->TryGetMetadata(12, found));
    EXPECT_EQ(found.Value, 0);
    EXPECT_FALSE(found.Template);
    EXPECT_EQ(found.DefaultSprite, nullptr);

    // If the draw could return either entry of level 3, 200 tries would almost certainly hit the
    // one without a sprite.
    for (int i = 0; i < 200; ++i) {
        Fruit drawn = fruits_->GetRandom(3, 3);
        ASSERT_EQ(drawn.Value, 3);
        ASSERT_NE(drawn.DefaultSprite, nullptr) << "a duplicate level resolves to its first entry";
    }
}

TEST_F(Catalogue, ThePreviewDrawYieldsLevelsOneToFourEquallyOften) {
    Load();
    std::map<int, int> counts;
    const int draws = 8000;
    // Both ends of the range are included. Each level should come up about 2000 times in 8000
    // draws; the permitted 200 either way is more than five standard deviations (about 39), so
    // chance alone hardly fails this.
    for (int i = 0; i < draws; ++i) ++counts[fruits_->GetRandom(1, 4).Value];
    ASSERT_EQ(counts.size(), 4u);
    for (auto [level, n] : counts) {
        EXPECT_GE(level, 1);
        EXPECT_LE(level, 4);
        EXPECT_NEAR(n, draws / 4, draws / 4 * 0.1) << "level " << level;
    }
    EXPECT_EQ(fruits_->GetRandom(20, 30).Value, 0) << "an empty range draws nothing";
}

// The record must be right from the moment of creation: its location is the holder's place, its
// radius follows from the drawn level, and its state is Preview.
TEST_F(Catalogue, ANewPreviewOrbWaitsWithItsColliderOff) {
    Load();
    GameObject* holder = CreateGameObject("Holder");
    holder->transform().SetPosition({2, 1});
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        FruitCollision* orb = fruits_->Instantiate(holder->transform());
        ASSERT_NE(orb, nullptr);
        EXPECT_EQ(orb->Details->State, OrbState::Preview);
        EXPECT_EQ(orb->Details->Velocity, (engine::Vec2{0, 0}));
        EXPECT_EQ(orb->Details->Location, (engine::Vec2{2, 1}));
        EXPECT_FLOAT_EQ(orb->Details->Radius, RadiusOf(orb->Details->Index));
        EXPECT_GE(orb->Details->Index, 1);
        EXPECT_LE(orb->Details->Index, 4);
        EXPECT_TRUE(orb->gameObject().activeInHierarchy());
        EXPECT_EQ(orb->transform().parent(), &holder->transform());
        auto* collider = orb->gameObject().GetComponent<CircleCollider2D>();
        EXPECT_FALSE(collider->enabled());
        // The disabled flag is not enough; there must be no fixtures either, so that a waiting orb
        // has no shape for others to touch.
        EXPECT_TRUE(collider->fixtures().empty());
        ids.insert(orb->Details->Id.ToString());
    }
    EXPECT_EQ(ids.size(), 20u) << "every orb has its own identifier";
    // The orb that the loaded scene already shows as preview must not share an identifier with the
    // new ones.
    EXPECT_EQ(ids.count(preview_->Fruit->Details->Id.ToString()), 0u);
}

TEST_F(Catalogue, NewOrbsTakeTheHighlightSettingWhenTheyAreMade) {
    Load();
    GameObject* holder = CreateGameObject("Holder");
    for (bool on : {false, true}) {
        // The value is set without being persisted, and each new orb takes it as it stands at that
        // moment.
        Settings().HighlightEnabled().SetValue(on);  // an unsaved change counts
        FruitCollision* orb = fruits_->Instantiate(holder->transform());
        // The outline is drawn by a child object and the orb by its own renderer, so the two can
        // be switched separately.
        auto* outline = orb->transform().Find("Highlight")->gameObject().GetComponent<SpriteRenderer>();
        EXPECT_EQ(outline->enabled(), on);
        EXPECT_TRUE(orb->gameObject().GetComponent<SpriteRenderer>()->enabled())
            << "only the outline follows the setting";
    }
}

TEST(ScalePath, OffsetsEachPointAlongTheNormalOfItsOutgoingEdge) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;
        float scale;
        std::vector<Vec2> expected;
    };
    // The scale is a distance, not a factor, and positive values push outwards on a
    // counterclockwise path. In the square, (0, 0) has the outgoing edge (1, 0) with normal (0,
    // -1); times -0.1 this moves it to (0, 0.1). The last point uses the edge back to the first. A
    // point followed by its own duplicate has an edge of length zero, hence no normal, and stays.
    const std::vector<Case> cases = {
        {"unit square inwards", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, -0.1f, {{0, 0.1f}, {0.9f, 0}, {1, 0.9f}, {0.1f, 1}}},
        {"scale zero", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"repeated point stays",
         {{0, 0}, {2, 0}, {2, 0}, {0, 2}},
         1,
         {{0, -1}, {2, 0}, {2.70710678f, 0.70710678f}, {-1, 2}}},
    };
    for (const Case& c : cases) {
        ScalePolygonCollider s;
        s.Path = c.path;
        auto out = s.ScalePath(c.scale);
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-5f) << c.name << " point " << i;
            EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-5f) << c.name << " point " << i;
        }
    }
}

TEST_F(Catalogue, TheOffsetReplacesTheFirstOutlineWhenTheComponentIsCreated) {
    Load();
    GameObject* g = Instantiate([](GameObject& o) {
        auto* p = o.AddComponent<PolygonCollider2D>();
        p->SetPath(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        p->SetPath(1, {{5, 5}, {6, 5}, {6, 6}});
        o.AddComponent<ScalePolygonCollider>();
    });
    auto* p = g->GetComponent<PolygonCollider2D>();
    // Path keeps the outline as it was before the offset; the collider receives the moved one.
    EXPECT_EQ(g->GetComponent<ScalePolygonCollider>()->Path, (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_EQ(p->GetPath(0).size(), 4u);
    EXPECT_NEAR(p->GetPath(0)[0].y, 0.1f, 1e-6f);
    EXPECT_EQ(p->GetPath(1).size(), 3u) << "other outlines are untouched";
    // The left edge now runs from (0, 0.1) to (0.1, 1), so at y = 0.5 it lies at about x = 0.044.
    // That puts 0.02 outside and 0.15 inside.
    EXPECT_FALSE(p->OverlapPoint({0.02f, 0.5f})) << "the shape itself shrank";
    EXPECT_TRUE(p->OverlapPoint({0.15f, 0.5f}));
}

// The components differ within each vector, so a swapped pair would show.
TEST(VectorExtensions, CopyComponentsBothWays) {
    EXPECT_EQ(VectorExtensions::ToNumerics(Vec2(1.5f, -2)), (engine::Vec2{1.5f, -2}));
    EXPECT_EQ(VectorExtensions::ToNumerics(Vec3(1, 2, 3)), (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(VectorExtensions::ToEngine(engine::Vec2{4, 5}), Vec2(4, 5));
    EXPECT_EQ(VectorExtensions::ToEngine(engine::Vec3{4, 5, 6}), Vec3(4, 5, 6));
}

}  // namespace
