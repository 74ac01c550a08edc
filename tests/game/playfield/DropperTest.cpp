// The dropper: its drive and travel limits, the velocity history a drop inherits, fetching,
// arrival and dropping, the drop line and the snapshots it produces.
#include <cmath>

#include "tests/support/PlayfieldFixture.h"

namespace {

using namespace test;

class Dropper : public PlayfieldTest {
protected:
    void SetUp() override {
        // The scene has to be loaded before player_ can be subscribed to.
        Load();
        player_->OnOrbEvent.Add(this, this, [this](const AvailableEvent& e) { available_.push_back(e); });
        // Place and snapshot are taken in the same callback, so equal indices in the two lists
        // describe the same moment.
        player_->OnStep.Add(this, this, [this](float location) {
            steps_.push_back(location);
            snapshots_.push_back(player_->GetUpdateState());
        });
    }
    // Frames until the first orb is in the hand.
    void WaitForOrb() {
        // The limit turns a hand that stays empty into a failure instead of an endless loop. The
        // assertion returns from this helper alone; the calling test carries on.
        for (int i = 0; i < 100 && player_->FruitState != FruitState::Available; ++i) Step();
        ASSERT_EQ(player_->FruitState, FruitState::Available);
    }
    float BodyX() { return player_->Player->position().x; }

    std::vector<AvailableEvent> available_;
    std::vector<float> steps_;            // the dropper's place, every physics step
    std::vector<UpdateEvent> snapshots_;  // the field at each of those moments
};

TEST_F(Dropper, SetPositionClampsTheTravelAndStopsTheVelocityDrive) {
    struct Case {
        float requested, expected;
    };
    // The travel ends at -3 and 3. Each case first gets a drive to the right, so the three steps
    // at the end would carry the dropper off if SetPosition had not cancelled it.
    for (Case c : std::vector<Case>{{5, 3}, {-10, -3}, {1.5f, 1.5f}, {3, 3}}) {
        player_->SetVelocity(1);
        Step();
        player_->SetPosition(c.requested);
        EXPECT_TRUE(player_->TrackAverageVelocity);
        EXPECT_EQ(player_->VelocityFactor, 0);
        EXPECT_FLOAT_EQ(BodyX(), c.expected) << c.requested;
        EXPECT_FLOAT_EQ(player_->Player->position().y, 4) << "only x changes";
        Step(3);
        EXPECT_FLOAT_EQ(BodyX(), c.expected) << "no drive left";
    }
}

// Velocity changes just the factor, while SetVelocity also turns tracking off, even when it
// refuses the value. NaN must be refused as well, which a check for "below -1 or above 1" would
// miss.
TEST_F(Dropper, AVelocityOutsideTheRangeIsRefused) {
    player_->SetVelocity(0.5f);
    for (float bad : {1.5f, -1.01f, std::nanf("")}) {
        player_->Velocity(bad);
        EXPECT_EQ(player_->VelocityFactor, 0.5f) << bad;
    }
    player_->SetPosition(0);
    player_->SetVelocity(0.25f);
    player_->SetVelocity(1.5f);
    EXPECT_FALSE(player_->TrackAverageVelocity) << "the operation still switches tracking off";
    EXPECT_EQ(player_->VelocityFactor, 0.25f);
    // Keyboard drive keeps a single value in the queue, the speed it asks for: 7 * 0.25 = 1.75.
    // The refused 1.5 leaves it alone.
    ASSERT_EQ(player_->VelocityQueue.size(), 1u);
    EXPECT_FLOAT_EQ(player_->VelocityQueue.front(), 7 * 0.25f);
}

TEST_F(Dropper, TheDriveStopsAtTheFirstStepThatBeginsBeyondTheEdge) {
    player_->SetPosition(2.9f);
    player_->SetVelocity(1);
    Step();
    // One step at full speed covers 7 * 0.02 = 0.14. The step begins at 2.9, inside the limit, so
    // it runs in full and ends at 3.04; the next begins beyond 3 and does not move.
    EXPECT_NEAR(BodyX(), 2.9f + 7 * 0.02f, 1e-5f);
    Step(10);
    EXPECT_NEAR(BodyX(), 2.9f + 7 * 0.02f, 1e-5f) << "held just beyond 3";
    EXPECT_EQ(player_->VelocityFactor, 1) << "the factor itself stays";
    ASSERT_EQ(player_->VelocityQueue.size(), 1u);
    EXPECT_EQ(player_->VelocityQueue.front(), 0) << "held at the edge counts as standing";
    // The edge blocks just the outward direction. Otherwise a dropper at 3.04 could not be driven
    // back.
    player_->SetVelocity(-1);
    Step();
    EXPECT_LT(BodyX(), 3);
}

TEST_F(Dropper, ADropInheritsTheDriveWhenTheSettingIsOn) {
    struct Case {
        bool setting;
        float expected;
    };
    // Half drive at speed 7 gives 3.5. With the setting off the same drive must leave the orb at
    // rest sideways.
    for (Case c : std::vector<Case>{{true, 3.5f}, {false, 0}}) {
        Settings().HorizontalDropVelocityEnabled().SetValue(c.setting);
        WaitForOrb();
        player_->SetVelocity(0.5f);
        Step(3);
        FruitCollision* orb = player_->Fruit.Get();
        player_->Drop();
        auto* body = orb->gameObject().GetComponent<Rigidbody2D>();
        EXPECT_FLOAT_EQ(body->velocity().x, c.expected) << c.setting;
        EXPECT_FLOAT_EQ(body->velocity().y, 0) << "the dropper's own vertical velocity";
        // Stops the drive so that the dropper does not travel on while the next case waits for an
        // orb.
        player_->SetVelocity(0);
    }
}

TEST_F(Dropper, PointerControlRemembersOnlyTheLatestDirection) {
    Settings().HorizontalDropVelocityEnabled().SetValue(true);
    WaitForOrb();
    float x = 0;
    // Twenty moves of 0.05 record 2.5 units per second each, five more values than the queue
    // keeps.
    for (int i = 0; i < 20; ++i) {
        player_->SetPosition(x += 0.05f);
        Step();
    }
    EXPECT_EQ(player_->VelocityQueue.size(), 15u) << "at most fifteen values";
    // Turning round empties the queue, so three values of -0.04 / 0.02 = -2 remain. Were the
    // rightward speeds kept, they would outweigh the new direction in what the drop inherits.
    for (int i = 0; i < 3; ++i) {
        player_->SetPosition(x -= 0.04f);
        Step();
    }
    ASSERT_EQ(player_->VelocityQueue.size(), 3u);
    for (float v : player_->VelocityQueue) EXPECT_NEAR(v, -2, 1e-3f);
    FruitCollision* orb = player_->Fruit.Get();
    player_->Drop();
    EXPECT_NEAR(orb->gameObject().GetComponent<Rigidbody2D>()->velocity().x, -2, 1e-3f);
}

TEST_F(Dropper, AJumpRecordsItsSpeedButADropInheritsAtMostTheSpeedFactor) {
    Settings().HorizontalDropVelocityEnabled().SetValue(true);
    WaitForOrb();
    player_->SetPosition(0);
    Step();
    // A jump of 1 unit within one step of 0.02 s is 50 units per second. The queue holds that raw
    // figure, and the limit of 7 is applied when the orb is dropped.
    player_->SetPosition(1);
    Step();
    ASSERT_FALSE(player_->VelocityQueue.empty());
    EXPECT_NEAR(player_->VelocityQueue.back(), 50, 1e-3f);
    FruitCollision* orb = player_->Fruit.Get();
    player_->Drop();
    EXPECT_FLOAT_EQ(orb->gameObject().GetComponent<Rigidbody2D>()->velocity().x, 7);
}

TEST_F(Dropper, PointerControlAfterKeysMeasuresFromWhereTheDropperWas) {
    // Ten steps of 0.14 make 1.4. Measured from x = 0, the first tracked value would be 1.4 / 0.02
    // = 70 instead of 7.
    player_->SetVelocity(1);
    Step(10);  // driven to x = 1.4 without tracking
    player_->SetPosition(BodyX());
    Step();
    ASSERT_FALSE(player_->VelocityQueue.empty());
    // The speed it really moved at in its last step, not a leap of 1.4 units from x = 0, where
    // tracking last left it.
    EXPECT_NEAR(player_->VelocityQueue.back(), 7, 1e-3f);
}

// Follows one orb through the whole cycle: Loading while it is fetched, Available in the hand,
// None right after the drop, and Loading again one step later. Bubble, character sprite and drop
// line change along with the state.
TEST_F(Dropper, FetchingArrivalAndDropCycleTheHand) {
    EXPECT_EQ(player_->FruitState, FruitState::Loading) << "the first frame fetched";
    EXPECT_TRUE(log_.Contains("Taking Fruit from Preview"));
    EXPECT_TRUE(player_->HandBubble->GetBool("IsVisible"));
    EXPECT_EQ(custom_->CharacterRenderer->sprite, zandri_->Alternate);
    player_->Drop();  // nothing to drop yet
    EXPECT_EQ(out_.dropSounds, 0);

    WaitForOrb();
    FruitCollision* held = player_->Fruit.Get();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Details->State, OrbState::Inactive);
    EXPECT_EQ(held->transform().parent(), &player_->transform());
    EXPECT_FALSE(player_->HandBubble->GetBool("IsVisible"));
    EXPECT_EQ(custom_->CharacterRenderer->sprite, zandri_->Default);
    EXPECT_TRUE(player_->DropLine->enabled());
    EXPECT_TRUE(held->transform().Find("Bubble")->gameObject().GetComponent<Animator>()->GetBool("IsVisible"));
    ASSERT_EQ(available_.size(), 1u);
    EXPECT_EQ(available_[0].Player.Orb, held->Details);
    EXPECT_FLOAT_EQ(available_[0].Player.Location, 0);

    // The held orb rides in the hand.
    player_->SetPosition(-2);
    Step();
    EXPECT_FLOAT_EQ(held->transform().position().x, -2);
    // The orb hangs 0.8 below the dropper's own height of 4.
    EXPECT_FLOAT_EQ(held->transform().position().y, 4 - 0.8f);

    // The catalogue entry is looked up so that the sprite after the drop can be compared with the
    // default one for this level.
    Fruit kind;
    fruits_->TryGetMetadata(held->Details->Index, kind);
    player_->Drop();
    EXPECT_EQ(out_.dropSounds, 1);
    EXPECT_EQ(held->Details->State, OrbState::Active);
    EXPECT_EQ(area_->GetAll().back(), held->Details);
    // The orb leaves the dropper's transform, so later moves of the dropper no longer carry it
    // along. Its world position has to survive the change of parent.
    EXPECT_EQ(held->transform().parent(), &fruits_->transform());
    EXPECT_FLOAT_EQ(held->transform().position().x, -2) << "world placement kept";
    EXPECT_TRUE(held->gameObject().GetComponent<CircleCollider2D>()->enabled());
    EXPECT_FLOAT_EQ(held->gameObject().GetComponent<Rigidbody2D>()->gravityScale(), player_->GravityFactor);
    EXPECT_FALSE(held->gameObject().GetComponent<Animator>()->enabled());
    EXPECT_EQ(held->gameObject().GetComponent<SpriteRenderer>()->sprite, kind.DefaultSprite);
    EXPECT_FALSE(held->transform().Find("Bubble")->gameObject().GetComponent<Animator>()->GetBool("IsVisible"));
    EXPECT_FALSE(player_->DropLine->enabled());
    EXPECT_EQ(player_->FruitState, FruitState::None);
    EXPECT_EQ(player_->GetPlayerState().Orb, held->Details) << "the dropped orb until the next arrives";

    log_.Clear();
    // Dropping does not fetch by itself; the next orb is taken from the preview in the following
    // step.
    Step();
    EXPECT_EQ(player_->FruitState, FruitState::Loading);
    EXPECT_TRUE(log_.Contains("Taking Fruit from Preview"));
    EXPECT_EQ(player_->GetPlayerState().Orb, held->Details);
    // It falls into the container.
    Step(60);
    EXPECT_LT(held->transform().position().y, -2);
}

TEST_F(Dropper, TheDropLineHangsBelowTheHandAndFollowsItsSetting) {
    WaitForOrb();
    player_->SetPosition(1.25f);
    Step();
    LineRenderer* line = player_->DropLine.Get();
    ASSERT_EQ(line->positionCount(), 2);
    // The line starts at the dropper's height and ends 8 units lower, fading from opaque to
    // transparent white.
    EXPECT_EQ(line->GetPosition(0), Vec3(1.25f, 4, 0));
    EXPECT_EQ(line->GetPosition(1), Vec3(1.25f, 4 - 8, 0));
    EXPECT_EQ(line->startColor, (Color{1, 1, 1, 1}));
    EXPECT_EQ(line->endColor, (Color{1, 1, 1, 0}));
    EXPECT_FLOAT_EQ(line->startWidth, 0.1f);

    auto& setting = SettingsController::Instance()->Record().DroplineEnabled();
    // The line reacts once the setting has been persisted. While it is off the line is not moved
    // either, so it still has its old x of 1.25 after the dropper goes to -1.
    setting.SetValue(false);
    setting.Persist();
    EXPECT_FALSE(line->enabled());
    player_->SetPosition(-1);
    Step();
    EXPECT_EQ(line->GetPosition(0).x, 1.25f) << "not placed while the setting is off";
    setting.SetValue(true);
    setting.Persist();
    EXPECT_TRUE(line->enabled());
    player_->Drop();
    // The value was already true, yet persisting it again shows the line that Drop has just
    // hidden.
    setting.SetValue(true);
    setting.Persist();
    EXPECT_TRUE(line->enabled()) << "the setting shows it whatever the hand holds";
}

TEST_F(Dropper, EveryPhysicsStepTellsWhereTheDropperIsAndTheSnapshotHoldsTheFieldWithTheChargeAsAFraction) {
    WaitForOrb();
    FruitCollision* a = Spawn(1, {-2, -3});
    FruitCollision* b = Spawn(2, {2, -3});
    charge_->SetValue(12);
    fruits_->SetScore(77);
    // Discards what was recorded while waiting for the orb, so the three steps below give exactly
    // three entries.
    steps_.clear();
    snapshots_.clear();
    Step(3);
    ASSERT_EQ(steps_.size(), 3u);
    EXPECT_FLOAT_EQ(steps_.back(), snapshots_.back().Player.Location);
    const UpdateEvent& u = snapshots_.back();
    // A charge of 12 reported as 0.3 means that 40 counts as full.
    EXPECT_FLOAT_EQ(u.Charge, 0.3f);
    EXPECT_EQ(u.Score, 77);
    // The list holds the orbs in the field in the order they were spawned. The preview orb and the
    // held one are reported in their own fields and do not appear here.
    EXPECT_EQ(u.Orbs, (std::vector<OrbRef>{a->Details, b->Details}));
    EXPECT_EQ(u.Preview, preview_->Fruit->Details);
    EXPECT_EQ(u.Player.Orb, player_->Fruit->Details);
    EXPECT_FLOAT_EQ(u.Player.Location, BodyX());
}

TEST_F(Dropper, TheSnapshotRecordsFollowTheirBodies) {
    FruitCollision* a = Spawn(1, {0, 0});
    Step(10);
    Vec2 p = a->gameObject().GetComponent<Rigidbody2D>()->position();
    Vec2 v = a->gameObject().GetComponent<Rigidbody2D>()->velocity();
    // The record is refreshed at the start of each step, so it trails the body by one step.
    EXPECT_NEAR(a->Details->Location.y, p.y - v.y * 0.02f, 1e-3f);
    EXPECT_NEAR(a->Details->Velocity.y, v.y + 9.81f * 0.02f, 1e-3f);
}

}  // namespace
