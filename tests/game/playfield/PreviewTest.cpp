// The preview: the refill half a second after a take, the arc travel of 0.8 seconds on game
// time, and the arrival in the dropper's hand.
#include <cmath>

#include "tests/support/PlayfieldFixture.h"

namespace {

using namespace test;

class Preview : public PlayfieldTest {
protected:
    void SetUp() override {
        engine_.scenes().Register("Main", [this](Scene& s) {
            Build(s);
            preview_->OnPreviewEvent.Add(this, this, [this](const PreviewEvent& e) {
                previews_.push_back({Time::time(), e.Orb});
            });
            player_->OnOrbEvent.Add(this, this, [this](const AvailableEvent&) { arrivals_.push_back(Time::time()); });
        });
        engine_.scenes().LoadScene("Main");
    }
    struct Seen {
        float time;
        OrbRef orb;
    };
    std::vector<Seen> previews_;
    std::vector<float> arrivals_;
};

TEST_F(Preview, ATakeRefillsAfterHalfASecondAndArrivesAfterPointEight) {
    Step();  // set-up makes the first preview orb; the first frame takes it
    float taken = Time::time();
    ASSERT_EQ(previews_.size(), 1u);
    OrbRef first = previews_[0].orb;
    EXPECT_TRUE(log_.Contains("InitializeFruit"));
    EXPECT_TRUE(log_.Contains("Initializing new Fruit"));
    EXPECT_TRUE(log_.Contains("ChangeFruit"));
    EXPECT_TRUE(log_.Contains("MoveFruit"));
    EXPECT_EQ(out_.summonSounds, 1);
    FruitCollision* travelling = preview_->Fruit.Get();
    ASSERT_EQ(travelling->Details, first);

    while (previews_.size() < 2) {
        // Until the refill, the preview still reports the travelling orb, waiting.
        EXPECT_EQ(preview_->GetPreviewState().Orb, first);
        EXPECT_EQ(player_->GetUpdateState().Preview, first);
        EXPECT_EQ(first->State, OrbState::Preview);
        Step();
    }
    EXPECT_NEAR(previews_[1].time - taken, 0.5f, 1e-4f);
    EXPECT_NE(previews_[1].orb, first);
    EXPECT_EQ(preview_->Fruit->Details, previews_[1].orb);

    while (arrivals_.empty()) Step();
    // The first frame at which 0.8 seconds have passed (the float sum may need one more).
    EXPECT_GE(arrivals_[0] - taken, 0.8f - 1e-4f);
    EXPECT_LE(arrivals_[0] - taken, 0.82f + 1e-4f);
    EXPECT_EQ(first->State, OrbState::Inactive);
    EXPECT_EQ(previews_.size(), 2u);
}

TEST_F(Preview, TheOrbFliesOnAnArcThatLiftsItAtMidTravel) {
    Step();
    FruitCollision* orb = preview_->Fruit.Get();
    EXPECT_FALSE(orb->gameObject().GetComponent<Animator>()->enabled());
    Fruit kind;
    fruits_->TryGetMetadata(orb->Details->Index, kind);
    EXPECT_EQ(orb->gameObject().GetComponent<SpriteRenderer>()->sprite, kind.AlternateSprite);
    // From the preview at (5, 4) to the resting dropper at (0, 4) in 0.8 s: worked by hand, the
    // way there eases in (t sin(t pi/2) of it at t = elapsed / 0.8) and an arc of 0.8 lifts it
    // by sin(t pi) * 0.8. The take frame has used 0.02 s of the travel.
    struct Checkpoint {
        int moreFrames;
        Vec2 at;
    };
    const Checkpoint checkpoints[] = {
        {9, {4.52165f, 4.56569f}},   // t = 0.25: a tenth of the way, well up
        {10, {3.23223f, 4.80000f}},  // t = 0.5: a third of the way, at the top of the arc
        {10, {1.53545f, 4.56569f}},  // t = 0.75: most of the way, coming down
    };
    for (const Checkpoint& c : checkpoints) {
        Step(c.moreFrames);
        Vec2 p = orb->transform().position();
        EXPECT_NEAR(p.x, c.at.x, 1e-3f) << "after " << c.moreFrames << " more frames";
        EXPECT_NEAR(p.y, c.at.y, 1e-3f) << "after " << c.moreFrames << " more frames";
    }
}

TEST_F(Preview, TheOrbFollowsAMovingDropperToItsPlaceOnArrival) {
    Step();
    FruitCollision* orb = preview_->Fruit.Get();
    player_->SetVelocity(-1);
    while (arrivals_.empty()) Step();
    EXPECT_LT(player_->Player->position().x, -2);
    EXPECT_NEAR(orb->transform().position().x, player_->transform().position().x, 1e-5f);
    EXPECT_EQ(orb->transform().parent(), &player_->transform());
}

TEST_F(Preview, StoppedGameTimeHaltsTheTravelMidAir) {
    Step(10);
    FruitCollision* orb = preview_->Fruit.Get();
    Vec3 halted = orb->transform().position();
    Time::SetTimeScale(0);
    Step(100);
    EXPECT_EQ(orb->transform().position(), halted);
    EXPECT_TRUE(arrivals_.empty());
    EXPECT_EQ(previews_.size(), 1u) << "the refill waits too";
    Time::SetTimeScale(1);
    while (arrivals_.empty()) Step();
    EXPECT_EQ(previews_.size(), 2u);
}

}  // namespace
