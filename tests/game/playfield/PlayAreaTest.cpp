// The play area: loss timing summed in 32-bit floats, the single loss, the shuffle and the two
// board-clearing rewards.
#include <algorithm>
#include <map>

#include "tests/support/PlayfieldFixture.h"

namespace {

using namespace test;

// Above the region's upper edge (y = 2), out of reach of the container.
constexpr Vec2 Outside{-2, 3};
// Below the region's edge and at the same x as Outside, so that moving an orb between the two
// changes nothing but its height.
constexpr Vec2 Inside{-2, 0};

// Places orbs by hand inside or outside the region and counts steps, with the loss events gathered
// in losses_. The physics is kept out of the way, so the timing depends on the placement alone.
class Area : public PlayfieldTest {
protected:
    void SetUp() override {
        Load();
        area_->OnLooseEvent.Add(this, this, [this](const LooseEvent& e) { losses_.push_back(e); });
    }
    // A floating orb (no gravity, no collider) so that only the test moves it.
    FruitCollision* Floating(int level, Vec2 at) {
        FruitCollision* f = Spawn(level, at, {}, 0);
        // Without a collider the orbs can neither merge nor push one another, even when many of
        // one level are spawned. The loss timing still sees them.
        f->gameObject().GetComponent<CircleCollider2D>()->SetEnabled(false);
        return f;
    }
    static void MoveTo(FruitCollision* f, Vec2 p) { f->gameObject().GetComponent<Rigidbody2D>()->SetPosition(p); }

    std::vector<LooseEvent> losses_;
};

TEST_F(Area, AnOrbOutsideLosesTheGameAtTheFiftyFirstStep) {
    // Repeats the play area's timing in the same float type. The sum after 50 steps lies just
    // under 1, so the limit is reached at step 51, and changing the type or the order of the
    // additions could move the loss by a step.
    float sum = 0;
    for (int i = 0; i < 50; ++i) sum += 0.02f;
    ASSERT_LT(sum, 1.0f) << "fifty float steps fall just short of a second";

    Floating(1, Outside);
    Step(50);
    EXPECT_FALSE(area_->IsLost);
    EXPECT_TRUE(losses_.empty());
    Step();
    EXPECT_TRUE(area_->IsLost);
    ASSERT_EQ(losses_.size(), 1u);
    EXPECT_EQ(log_.Count("triggered loose event"), 1u);
    EXPECT_EQ(out_.loosePopups, 1);
    EXPECT_EQ(out_.interstitials, 1);
}

TEST_F(Area, TheLossEventCarriesTheProfilesScores) {
    Profile().Highscore.SetValue(500);
    fruits_->SetScore(120);
    Floating(1, Outside);
    Step(51);
    ASSERT_EQ(losses_.size(), 1u);
    EXPECT_EQ(losses_[0].Score, 120);
    EXPECT_EQ(losses_[0].Highscore, 500);
}

TEST_F(Area, TimeInsideThRegionPausesTheCountWithoutClearingIt) {
    FruitCollision* f = Floating(1, Outside);
    // 49 steps leave the count near 0.98. The hundred steps inside must not alter it at all, hence
    // the exact comparison below; the next step outside is the 50th and still too few, and the one
    // after it is the 51st.
    Step(49);
    float paused = area_->ActiveFruits[0].InvalidTime;
    EXPECT_NEAR(paused, 0.98f, 1e-5f);
    MoveTo(f, Inside);
    Step(100);
    EXPECT_EQ(area_->ActiveFruits[0].InvalidTime, paused);
    EXPECT_FALSE(area_->IsLost);
    MoveTo(f, Outside);
    Step();
    EXPECT_FALSE(area_->IsLost) << "fifty steps outside in all";
    Step();
    EXPECT_TRUE(area_->IsLost);
}

TEST_F(Area, TheCheckPointSitsAboveTheCentreSoAnOrbsTopMayStickOut) {
    // The check point lies 0.6 r above the centre. A centre at 2 - 0.5 r puts it at 2 + 0.1 r,
    // outside, and one at 2 - 0.7 r puts it at 2 - 0.1 r, inside.
    float r = RadiusOf(5);
    // Centre 0.5 r below the edge: the check point is 0.1 r above it.
    FruitCollision* high = Floating(5, {1, 2 - 0.5f * r});
    // Centre 0.7 r below the edge: its top sticks out, the check point is still inside.
    FruitCollision* low = Floating(5, {-1, 2 - 0.7f * r});
    Step(5);
    EXPECT_GT(area_->ActiveFruits[0].InvalidTime, 0);
    EXPECT_EQ(area_->ActiveFruits[1].InvalidTime, 0);
    (void)high;
    (void)low;
}

TEST_F(Area, TwoOrbsAtTheLimitTogetherLoseOnceAndLaterOnesChangeNothing) {
    Floating(1, Outside);
    Floating(2, {2, 3});
    Step(51);
    EXPECT_EQ(losses_.size(), 1u);
    EXPECT_EQ(out_.loosePopups, 1);
    EXPECT_EQ(out_.interstitials, 1);
    EXPECT_EQ(log_.Count("triggered loose event"), 1u);
    // Sixty steps are 1.2 seconds, so this orb passes the limit by itself; the loss already
    // recorded has to keep it from raising another event.
    Floating(3, {0, 3});
    Step(60);
    EXPECT_EQ(losses_.size(), 1u);
    EXPECT_GE(area_->ActiveFruits[2].InvalidTime, 1.0f) << "the timing goes on after the loss";
}

TEST_F(Area, EntriesComeAndGoWithAddAndRemove) {
    FruitCollision* f = Floating(1, Inside);
    area_->AddFruit(f);
    EXPECT_EQ(area_->ActiveFruits.size(), 2u) << "adding does not look for an existing entry";
    EXPECT_EQ(area_->GetAll().size(), 2u);
    // One call takes out both entries of the orb. A leftover entry would refer to an orb that is
    // about to be destroyed.
    area_->RemoveFruit(f);
    EXPECT_TRUE(area_->ActiveFruits.empty());
    EXPECT_EQ(f->Details->State, OrbState::Removed);
    EXPECT_TRUE(f->gameObject().IsDestroyRequested());
    EXPECT_FALSE(f->gameObject().GetComponent<Rigidbody2D>()->body()->IsEnabled()) << "out of the physics at once";

    FruitCollision* stray = fruits_->Instantiate(fruits_->transform());
    area_->RemoveFruit(stray);  // never added: still removed and destroyed
    EXPECT_EQ(stray->Details->State, OrbState::Removed);
    EXPECT_TRUE(stray->gameObject().IsDestroyRequested());
}

TEST_F(Area, ShufflePairsUpARandomPermutationAndSwapsEachPairsPositions) {
    // Covers the empty board, a single orb without a partner, and even and odd counts. The result
    // is random, so each count is tried twenty times.
    for (int count : {0, 1, 2, 3, 8, 9}) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 20; ++round) {
            std::vector<FruitCollision*> orbs;
            std::vector<Vec2> before;
            for (int i = 0; i < count; ++i) {
                Vec2 p{-3 + 0.7f * static_cast<float>(i), -1};
                orbs.push_back(Floating(1 + i % 4, p));
                before.push_back(p);
            }
            Step();
            // Set after the Step, so that the orbs still stand exactly at the places in before
            // when the shuffle runs. The velocity belongs to the orb and must not travel with the
            // exchanged place.
            for (auto* f : orbs) f->gameObject().GetComponent<Rigidbody2D>()->SetVelocity({0.5f, 0});
            area_->Shuffle();
            // Where each orb went: to the place of exactly one partner, who came to its place.
            int moved = 0, kept = 0;
            for (int i = 0; i < count; ++i) {
                Vec2 now = orbs[i]->transform().position();
                auto at = std::find(before.begin(), before.end(), now);
                ASSERT_NE(at, before.end()) << "positions are only exchanged";
                int j = static_cast<int>(at - before.begin());
                if (j == i) {
                    ++kept;
                } else {
                    ++moved;
                    EXPECT_EQ(Vec2(orbs[j]->transform().position()), before[i]);
                }
                EXPECT_EQ(orbs[i]->gameObject().GetComponent<Rigidbody2D>()->velocity(), Vec2(0.5f, 0));
            }
            // An odd count leaves one orb without a partner: of 9 orbs, 8 move and 1 stays.
            EXPECT_EQ(kept, count % 2);
            EXPECT_EQ(moved, count - count % 2);
            for (auto* f : orbs) area_->RemoveFruit(f);
            Step();
        }
    }
}

TEST_F(Area, ShuffleIsUnbiasedOverTheOrbsPartners) {
    std::vector<FruitCollision*> orbs;
    std::vector<Vec2> before;
    for (int i = 0; i < 4; ++i) {
        before.push_back({-3 + 1.5f * static_cast<float>(i), -1});
        orbs.push_back(Floating(1, before.back()));
    }
    // Orb 0's partner is each of the other three about a third of the time.
    std::map<int, int> partner;
    const int rounds = 3000;
    for (int round = 0; round < rounds; ++round) {
        // Back to the known places, so that the index found below names orb 0's partner of this
        // round and not the result of several shuffles.
        for (int i = 0; i < 4; ++i) orbs[i]->transform().SetPosition(before[i]);
        area_->Shuffle();
        Vec2 now = orbs[0]->transform().position();
        ++partner[static_cast<int>(std::find(before.begin(), before.end(), now) - before.begin())];
    }
    EXPECT_EQ(partner.count(0), 0u);
    // Each partner is expected 1000 times, give or take 150. The standard deviation is about 26,
    // so a fair shuffle practically cannot fail this, while a clear bias does.
    for (int j = 1; j < 4; ++j) EXPECT_NEAR(partner[j], rounds / 3, rounds / 3 * 0.15) << j;
}

TEST_F(Area, CleaningHalfTheBoardRemovesTheNewestHalfRoundedUp) {
    struct Case {
        int count, removed;
    };
    // Half is rounded up, so 5 orbs lose 3 and a single orb is removed too. The newest are the
    // last added: of 5, those at indexes 2, 3 and 4 go.
    for (Case c : std::vector<Case>{{5, 3}, {1, 1}, {0, 0}, {4, 2}}) {
        SCOPED_TRACE(c.count);
        out_.rewardActions.clear();
        log_.Clear();
        std::vector<FruitCollision*> orbs;
        for (int i = 0; i < c.count; ++i) orbs.push_back(Floating(1, {-3 + 0.8f * static_cast<float>(i), -1}));
        // This asks for the reward and changes nothing on the board. The clearing is the stored
        // action, which the test runs itself in place of a granted reward.
        fruits_->CleanHalf();
        EXPECT_TRUE(log_.Contains("激励"));
        ASSERT_EQ(out_.rewardActions.size(), 1u);
        EXPECT_EQ(orbs.empty() ? 0u : static_cast<size_t>(c.count), area_->ActiveFruits.size())
            << "nothing before the reward";
        out_.rewardActions[0]();
        EXPECT_TRUE(log_.Contains("对象一共有" + std::to_string(c.count) + "个"));
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(orbs[i]->Details->State, i >= c.count - c.removed ? OrbState::Removed : OrbState::Active) << i;
        EXPECT_EQ(static_cast<int>(area_->ActiveFruits.size()), c.count - c.removed);
        for (auto* f : orbs)
            if (f->Details->State != OrbState::Removed) area_->RemoveFruit(f);
        Step();
    }
}

TEST_F(Area, CleaningTheLowLevelsKeepsLevelSevenAndUp) {
    std::vector<FruitCollision*> orbs;
    for (int level = 1; level <= 9; ++level)
        orbs.push_back(Floating(level, {-3 + 0.7f * static_cast<float>(level), -1}));
    // The limit lies between levels 6 and 7, so of the nine orbs those of levels 7, 8 and 9
    // remain.
    fruits_->CleanLowLevelFruit();
    ASSERT_EQ(out_.rewardActions.size(), 1u);
    out_.rewardActions[0]();
    for (auto* f : orbs) EXPECT_EQ(f->Details->State, f->Details->Index <= 6 ? OrbState::Removed : OrbState::Active);
    EXPECT_EQ(area_->GetAll().size(), 3u);
    EXPECT_EQ(Profile().Score.Value(), 0) << "clearing pays nothing";
    EXPECT_EQ(charge_->TargetValue, 0);
}

TEST_F(Area, ARewardGrantedAfterTheSceneIsGoneDoesNothing) {
    Floating(1, Inside);
    fruits_->CleanHalf();
    // Copied out so that it can be run after the scene that asked for it has gone.
    auto action = out_.rewardActions.at(0);
    FruitsController* old = fruits_;
    engine_.scenes().LoadScene("Main");
    // Loading takes effect in a later step, so this waits until the rebuilt scene has put a new
    // controller into fruits_. The old pointer is just compared and not followed.
    for (int i = 0; i < 10 && fruits_ == old; ++i) Step();
    ASSERT_NE(fruits_, old) << "the scene was not reloaded";
    Step();
    // The new scene has an orb of its own, which the old scene's reward must not touch.
    FruitCollision* orb = Floating(1, Inside);
    log_.Clear();
    action();
    Step();
    EXPECT_FALSE(log_.Contains("对象一共有1个")) << "the reward reached a controller";
    EXPECT_EQ(orb->Details->State, OrbState::Active);
    EXPECT_EQ(area_->ActiveFruits.size(), 1u);
}

}  // namespace
