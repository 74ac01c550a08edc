// Contact rules, the damped bounce, merging with its guards and its event, score, energy,
// fireworks, the character unlock and the highlight setting, on real contacts.
#include <algorithm>
#include <set>

#include "tests/support/PlayfieldFixture.h"

namespace {

using namespace test;

// Spawns orbs at chosen places and speeds, steps the engine and checks what the playfield reports.
// SetUp subscribes to the combination event, so each merge lands in events_ as a copy that tests
// can read after the merged orbs are gone. Orbs put in tracked_ also have their positions noted
// while the event is raised, which is the last moment they can be read. Scores, sounds, fireworks
// and bounces are read from the profile and the fixture's recorded output. Some tests skip the
// physics and call Merge, IncreaseScore or SetScore directly.
class Merging : public PlayfieldTest {
protected:
    void SetUp() override {
        Load();
        fruits_->OnCombinationEvent.Add(this, this, [this](const CombinationEvent& e) {
            events_.push_back(e);
            // The merged orbs are still readable while the event is raised.
            for (auto& ref : tracked_)
                if (ref) positionsAtMerge_.push_back(ref->transform().position());
        });
    }
    // Steps until a combination event arrives (or the limit).
    int StepUntilMerge(int limit = 60) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (!events_.empty()) return i;
        }
        return -1;
    }
    // Orbs in play other than the given ones.
    std::vector<FruitCollision*> Others(std::initializer_list<FruitCollision*> known) {
        std::vector<FruitCollision*> out;
        for (auto& e : area_->ActiveFruits)
            if (std::find(known.begin(), known.end(), e.Fruit.Get()) == known.end()) out.push_back(e.Fruit.Get());
        return out;
    }

    std::vector<CombinationEvent> events_;
    std::vector<Ref<FruitCollision>> tracked_;
    std::vector<Vec3> positionsAtMerge_;
};

TEST_F(Merging, OneContactMakesOneMergeAtTheMidpointWithTheSumOfTheVelocities) {
    FruitCollision* a = Spawn(3, {-0.37f, 0}, {2, 1}, 0);
    FruitCollision* b = Spawn(3, {0.37f, 0}, {0, 1}, 0);
    // The records are held separately because the components are destroyed with their objects,
    // while State and Id are still checked after the merge.
    OrbRef ra = a->Details, rb = b->Details;
    tracked_ = {a, b};

    ASSERT_GT(StepUntilMerge(), 0);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(ra->State, OrbState::Removed);
    EXPECT_EQ(rb->State, OrbState::Removed);
    const CombinationEvent& e = events_[0];
    ASSERT_EQ(e.Mergers.size(), 2u);
    // Compared as sets because either orb may be reported first.
    EXPECT_EQ((std::set<Orb*>{e.Mergers[0].get(), e.Mergers[1].get()}), (std::set<Orb*>{ra.get(), rb.get()}));
    // Two level-3 orbs pay for their own level, not the new one: 3 * 4 / 2 = 6. The same 6 goes to
    // the energy, still below its maximum.
    EXPECT_EQ(e.Score, 6);
    EXPECT_FLOAT_EQ(e.Charge, 6.0f);
    EXPECT_EQ(Profile().Score.Value(), 6);
    EXPECT_EQ(fruits_->ScoreField->text, "6");
    EXPECT_EQ(charge_->TargetValue, 6);
    EXPECT_EQ(out_.combinationSounds, 1);
    EXPECT_EQ(log_.Count("Destroyed old fruits"), 1u);
    EXPECT_FALSE(tracked_[0]) << "merged orbs are gone after the frame";

    auto created = Others({});
    ASSERT_EQ(created.size(), 1u);
    FruitCollision* c = created[0];
    EXPECT_EQ(c->Details->Index, 4);
    EXPECT_EQ(c->Details->State, OrbState::Active);
    // The result is a new orb with its own record, not one of the pair raised by a level.
    EXPECT_NE(c->Details->Id, ra->Id);
    EXPECT_EQ(c->transform().parent(), &fruits_->transform());
    auto* body = c->gameObject().GetComponent<Rigidbody2D>();
    EXPECT_FLOAT_EQ(body->gravityScale(), 1);
    EXPECT_TRUE(c->gameObject().GetComponent<CircleCollider2D>()->enabled());
    ASSERT_EQ(positionsAtMerge_.size(), 2u);
    // The midpoint is taken from the positions noted during the event, since the orbs have moved
    // from where they were spawned by the time they touch.
    Vec3 mid = (positionsAtMerge_[0] + positionsAtMerge_[1]) * 0.5f;
    EXPECT_NEAR(c->Details->Location.x, mid.x, 1e-5f);
    EXPECT_NEAR(c->Details->Location.y, mid.y, 1e-5f);
    EXPECT_FLOAT_EQ(c->Details->Radius, RadiusOf(4));
    // The record and the body differ here: the body already carries the summed velocity, while the
    // record still shows zero.
    EXPECT_EQ(c->Details->Velocity, (engine::Vec2{0, 0})) << "until its first physics step";
    // Momentum is shared out by the contact, so the sum is (2, 2), where a mean would be (1, 1).
    EXPECT_NEAR(body->velocity().x, 2, 1e-3f);
    EXPECT_NEAR(body->velocity().y, 2, 1e-3f);

    // A second report of the same pair in a later step is impossible: both are gone.
    Step(20);
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(Merging, AThirdOrbTouchingAMergingPairMergesWithNeither) {
    // Three level-2 orbs that all touch at once.
    float r = RadiusOf(2);
    // All three pairs overlap: a and b are 1.96 r apart, and c is sqrt(0.98² + 1.7²) r, about 1.96
    // r, from each of them, where touching needs 2 r. Which pair merges is left open, so the
    // checks below count states instead of naming orbs.
    FruitCollision* a = Spawn(2, {-r * 0.98f, 0}, {}, 0);
    FruitCollision* b = Spawn(2, {r * 0.98f, 0}, {}, 0);
    FruitCollision* c = Spawn(2, {0, r * 1.7f}, {}, 0);
    OrbRef records[] = {a->Details, b->Details, c->Details};
    Step();
    ASSERT_EQ(events_.size(), 1u);
    int removed = 0, active = 0;
    for (auto& rec : records) {
        removed += rec->State == OrbState::Removed;
        active += rec->State == OrbState::Active;
    }
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(log_.Count("Destroyed old fruits"), 1u);
    // One merge of level 2 pays 2 * 3 / 2 = 3; a second merge in the same step would have raised
    // the score further.
    EXPECT_EQ(Profile().Score.Value(), 3);
    Step(30);
    EXPECT_EQ(events_.size(), 1u) << "the survivor and the new level-3 orb differ";
    EXPECT_EQ(area_->ActiveFruits.size(), 2u);
}

TEST_F(Merging, TheHighestLevelVanishesAndStillPays) {
    FruitCollision* a = Spawn(11, {-0.6f, 0}, {}, 0);
    FruitCollision* b = Spawn(11, {0.6f, 0}, {}, 0);
    (void)a;
    (void)b;
    Step();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_TRUE(area_->ActiveFruits.empty()) << "no level 12 in the catalogue";
    // 11 * 12 / 2 = 66 is paid in full to the score, while the event's Charge holds the energy
    // after the cap at 40, not the points.
    EXPECT_EQ(events_[0].Score, 66);
    EXPECT_EQ(charge_->TargetValue, 40) << "the energy stops at the maximum";
    EXPECT_FLOAT_EQ(events_[0].Charge, 40.0f);
    ASSERT_EQ(out_.fireworks.size(), 1u);
    EXPECT_EQ(out_.fireworks[0], (std::pair<int, float>{16, 0.1f}));
    // The orbs leave ActiveFruits at the merge, but their objects are checked one step later, when
    // they have left the hierarchy too.
    Step();
    EXPECT_EQ(fruits_->gameObject().transform().childCount(), 0);
}

struct UnlockCase {
    const char* name;
    bool evilCurrent;
    // The level of the two orbs spawned, one below the level they make: 10 here produces the
    // level-11 orb that unlocks.
    int level;
    bool unlocked;
};

// WithParamInterface adds the parameter to the existing fixture without bringing in a second Test
// base, which TestWithParam would do.
class Unlock : public Merging, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlock, ALevelElevenOrbUnlocksTheSecondCharacterOnlyForTheFirst) {
    const UnlockCase& c = GetParam();
    // The flag has to be absent at the start, or the unlocking case would pass without a merge
    // having done anything.
    ASSERT_FALSE(Profile().Characters().Contains(CharacterFlag::EvilZandri));
    SceneController::Instance()->CurrentCharacter = c.evilCurrent ? evil_ : zandri_;
    float r = RadiusOf(c.level);
    // At 0.99 r each side the centres are 1.98 r apart, so orbs of any level overlap and merge in
    // the first step.
    Spawn(c.level, {-r * 0.99f, 0}, {}, 0);
    Spawn(c.level, {r * 0.99f, 0}, {}, 0);
    Step();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(Profile().Characters().Contains(CharacterFlag::EvilZandri), c.unlocked);
}

INSTANTIATE_TEST_SUITE_P(Cases, Unlock,
                         ::testing::Values(UnlockCase{"ZandriMakesLevel11", false, 10, true},
                                           UnlockCase{"EvilZandriMakesLevel11", true, 10, false},
                                           UnlockCase{"ZandriMakesLevel10", false, 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Merging, OrbsOfDifferentLevelsOnlyPush) {
    FruitCollision* a = Spawn(2, {-0.4f, 0}, {1, 0}, 0);
    FruitCollision* b = Spawn(3, {0.4f, 0}, {-1, 0}, 0);
    Step(10);
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(out_.bounces.empty());
    EXPECT_EQ(a->Details->State, OrbState::Active);
    EXPECT_EQ(b->Details->State, OrbState::Active);
    // The orbs start 0.8 apart and head for each other, so only the contact keeps them separate.
    // The 0.02 allows for the slight overlap a physics solver leaves.
    EXPECT_GT(b->transform().position().x - a->transform().position().x, RadiusOf(2) + RadiusOf(3) - 0.02f);
}

TEST_F(Merging, TheContainerBouncesOrbsWithTheGamesDampedRebound) {
    struct Case {
        const char* name;
        Vec2 start;
        Vec2 velocity;
        float volume;
        // Only the part of the velocity that faces the surface is reversed and damped. The wall
        // returns 0.3 of it (3.5 becomes -1.05), the ground 0.15 (-5 becomes 0.75), and the part
        // along the surface is kept.
        Vec2 after;
    };
    float r = RadiusOf(1);
    const std::vector<Case> cases = {
        {"wall", {3.5f - r - 0.05f, 0}, {3.5f, -1}, 0.15f, {-1.05f, -1}},
        {"ground", {0, -4 + r + 0.05f}, {0.5f, -5}, 0.1f, {0.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out_.bounces.clear();
        FruitCollision* orb = Spawn(1, c.start, c.velocity, 0);
        // Stops at the first reported bounce, so the velocity read below is the one just after the
        // rebound.
        for (int i = 0; i < 10 && out_.bounces.empty(); ++i) Step();
        ASSERT_EQ(out_.bounces.size(), 1u);
        EXPECT_NEAR(out_.bounces[0], c.volume, 1e-6f);
        Vec2 v = orb->gameObject().GetComponent<Rigidbody2D>()->velocity();
        EXPECT_NEAR(v.x, c.after.x, 1e-4f);
        EXPECT_NEAR(v.y, c.after.y, 1e-4f);
        // The orb is taken out and a step run before the next case, so that it cannot touch the
        // next orb or add a bounce.
        fruits_->RemoveFruit(orb);
        Step();
    }
}

TEST_F(Merging, PointsAreTriangularAndHighMergesLaunchFireworks) {
    struct Case {
        int level, points, fireworks;
    };
    // Points are n(n + 1) / 2, so level 7 gives 28. Fireworks start at level 8 with 2 and double
    // with each level: 4, 8, then 16 at level 11.
    const std::vector<Case> cases = {{1, 1, 0},  {2, 3, 0},  {4, 10, 0},  {7, 28, 0},
                                     {8, 36, 2}, {9, 45, 4}, {10, 55, 8}, {11, 66, 16}};
    for (const Case& c : cases) {
        out_.fireworks.clear();
        // The score keeps growing through the cases, so each one checks the difference and not the
        // total.
        int before = fruits_->Score();
        fruits_->IncreaseScore(c.level);
        EXPECT_EQ(fruits_->Score() - before, c.points) << "level " << c.level;
        EXPECT_EQ(fruits_->ScoreField->text, std::to_string(fruits_->Score()));
        if (c.fireworks == 0) {
            EXPECT_TRUE(out_.fireworks.empty()) << "level " << c.level;
        } else {
            ASSERT_EQ(out_.fireworks.size(), 1u) << "level " << c.level;
            EXPECT_EQ(out_.fireworks[0].first, c.fireworks);
            EXPECT_FLOAT_EQ(out_.fireworks[0].second, 0.1f);
        }
    }
}

TEST_F(Merging, WritingTheSameScoreLeavesTheTextAlone) {
    fruits_->SetScore(12);
    EXPECT_EQ(fruits_->ScoreField->text, "12");
    // A marker that no score would produce: if the second SetScore wrote the text again, even with
    // the same number, the marker would be lost.
    fruits_->ScoreField->text = "untouched";
    fruits_->SetScore(12);
    EXPECT_EQ(fruits_->ScoreField->text, "untouched");
    EXPECT_EQ(Profile().Score.Value(), 12);
}

TEST_F(Merging, SetUpZeroesTheScoreAndHandsTheRewardToTheChest) {
    // Nothing is done before these checks, because loading the scene in the fixture has already
    // run the set-up.
    EXPECT_EQ(fruits_->Score(), 0);
    ASSERT_EQ(out_.chestTexts.size(), 1u);
    EXPECT_EQ(out_.chestTexts[0], "恭喜你解锁新功能");
}

TEST_F(Merging, AMergeNeedsBothOrbsSetUpPresentAndOfOneLevel) {
    // Each refusal below breaks one condition at a time, and the orbs are far apart so that no
    // contact merges them meanwhile. The last call then shows that the same pair does merge once
    // nothing stands in the way.
    FruitCollision* a = Spawn(5, {-2, 0}, {}, 0);
    FruitCollision* b = Spawn(5, {2, 0}, {}, 0);
    FruitCollision* c = Spawn(6, {0, 1}, {}, 0);
    // Before set-up there is no cached body: such an orb does not merge.
    EXPECT_EQ(a->Rigidbody(), nullptr);
    a->Merge(a, b);
    EXPECT_TRUE(events_.empty());
    // This step completes the set-up of the orbs, so the later refusals are not caused by a
    // missing body.
    Step();
    fruits_->Merge(nullptr, b);
    fruits_->Merge(a, c);
    EXPECT_TRUE(events_.empty());
    b->Details->State = OrbState::Removed;
    fruits_->Merge(a, b);
    EXPECT_TRUE(events_.empty());
    b->Details->State = OrbState::Active;
    a->Merge(a, b);  // a merge at a distance, as a report could ask
    // No step is run in between: the event is raised inside the call to Merge.
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(Merging, TheSavedHighlightSettingSwitchesEveryOutline) {
    FruitCollision* a = Spawn(1, {-2, 0}, {}, 0);
    FruitCollision* b = Spawn(2, {2, 0}, {}, 0);
    auto outline = [](FruitCollision* f) {
        return f->transform().Find("Highlight")->gameObject().GetComponent<SpriteRenderer>()->enabled();
    };
    ASSERT_TRUE(outline(a));
    Settings().HighlightEnabled().SetValue(false);
    EXPECT_TRUE(outline(a)) << "only saving switches existing outlines";
    // Persist is what reaches the orbs already in play; SetValue alone leaves their outlines as
    // they are.
    SettingsController::Instance()->Record().HighlightEnabled().Persist();
    EXPECT_FALSE(outline(a));
    EXPECT_FALSE(outline(b));
    // Only the renderer of the "Highlight" child is switched, so the orb itself stays visible.
    EXPECT_TRUE(a->gameObject().GetComponent<SpriteRenderer>()->enabled());
    Settings().HighlightEnabled().SetValue(true);
    SettingsController::Instance()->Record().HighlightEnabled().Persist();
    EXPECT_TRUE(outline(b));
}

}  // namespace
