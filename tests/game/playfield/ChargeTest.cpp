// The energy bar's clamps and easing, the ability with its half-second delay, the gravity and
// shuffle abilities, and how the dropper takes on a character.
#include <cmath>
#include <stdexcept>

#include "tests/support/PlayfieldFixture.h"

namespace {

using namespace test;

class Charge : public PlayfieldTest {
protected:
    void SetUp() override { Load(); }
    void WaitForOrb() {
        // A hundred steps, two seconds, is the limit, so a hand that stays empty fails the test
        // instead of hanging it. The ASSERT leaves just this helper: the calling test still goes
        // on after a failure here.
        for (int i = 0; i < 100 && player_->FruitState != FruitState::Available; ++i) Step();
        ASSERT_EQ(player_->FruitState, FruitState::Available);
    }
    // Replaces the current character's ability with a counter.
    int* CountAbility() {
        // Entry 0 is the character in use after Load. Its own ability is cleared first, or it
        // would run beside the counter.
        player_->Npcs[0].Ability.Clear();
        player_->Npcs[0].Ability.Add(this, this, [this] {
            ++abilityRuns_;
            abilityTimes_.push_back(Time::time());
        });
        return &abilityRuns_;
    }
    int abilityRuns_ = 0;
    std::vector<float> abilityTimes_;
};

TEST_F(Charge, TheMaximumComesFromTheCharacterAndClampsTheTarget) {
    EXPECT_EQ(charge_->MaximumEnergy, 40);
    struct Case {
        const char* name;
        int start;
        int change;
        bool increase;  // IncreaseValue, or SetValue
        int expected;
    };
    // Both ways of changing the target end in the range from 0 to the maximum: 35 + 6 = 41 becomes
    // 40, and 3 - 10 = -7 becomes 0.
    const std::vector<Case> cases = {
        {"a level-3 merge past the top", 35, 6, true, 40},
        {"within range", 10, 6, true, 16},
        {"below zero", 3, -10, true, 0},
        {"set above the maximum", 0, 99, false, 40},
        {"set below zero", 20, -5, false, 0},
    };
    for (const Case& c : cases) {
        charge_->TargetValue = c.start;
        c.increase ? charge_->IncreaseValue(c.change) : charge_->SetValue(c.change);
        EXPECT_EQ(charge_->TargetValue, c.expected) << c.name;
    }
    charge_->TargetValue = 35;
    charge_->SetMaximumEnergy(30);
    EXPECT_EQ(charge_->TargetValue, 30);
    EXPECT_TRUE(charge_->IsFull());
}

TEST_F(Charge, TheBarEasesTowardsItsTargetInAFifthOfASecond) {
    SpriteMask* mask = charge_->Mask();
    ASSERT_NE(mask, nullptr);
    EXPECT_FLOAT_EQ(mask->transform().localPosition().x, -4.8f) << "empty";
    charge_->IncreaseValue(20);  // half of 40
    engine_.Step(0.1);           // t = 0.5
    // The easing factor is t * sin(t * pi / 2), not t itself. At t = 0.5 that is about 0.354, so a
    // bar bound for 0.5 shows about 0.177 and the mask stands near -3.95, on its way from -4.8 for
    // empty to 0 for full.
    float factor = 0.5f * std::sin(0.5f * 3.14159265f / 2);
    EXPECT_NEAR(charge_->Actual, 0.5f * factor, 1e-4f);
    EXPECT_NEAR(mask->transform().localPosition().x, (1 - charge_->Actual) * -4.8f, 1e-4f);
    engine_.Step(0.1);
    EXPECT_FLOAT_EQ(charge_->Actual, 0.5f);
    engine_.Step(0.1);
    EXPECT_FLOAT_EQ(charge_->Actual, 0.5f);

    // A change midway restarts from what the bar shows then.
    charge_->IncreaseValue(20);
    engine_.Step(0.1);
    float shown = charge_->Actual;
    // Restarting from the old start of 0.5 instead of the shown value, about 0.677, would make the
    // bar jump.
    charge_->SetValue(0);
    EXPECT_FLOAT_EQ(charge_->StartValue, shown);
    EXPECT_EQ(charge_->ElapsedTime, 0);
    engine_.Step(0.2);
    EXPECT_FLOAT_EQ(charge_->Actual, 0);
}

TEST_F(Charge, AChangeThatLeavesTheTargetDoesNotRestartTheAnimation) {
    charge_->IncreaseValue(40);
    Step(3);
    float elapsed = charge_->ElapsedTime;
    charge_->IncreaseValue(5);  // already at the maximum
    EXPECT_EQ(charge_->ElapsedTime, elapsed);
    charge_->SetMaximumEnergy(40);  // always restarts
    EXPECT_EQ(charge_->ElapsedTime, 0);
}

TEST_F(Charge, AFullBarRunsTheAbilityHalfASecondLater) {
    CountAbility();
    charge_->SetValue(39);
    player_->Ability();
    EXPECT_EQ(charge_->TargetValue, 39) << "not full: ignored";
    // Forty steps are 0.8 seconds, well past the delay, so an ability started by mistake would
    // have been counted by now.
    Step(40);
    EXPECT_EQ(abilityRuns_, 0);
    EXPECT_EQ(out_.oneShots, 0);

    charge_->SetValue(40);
    Step(15);
    ASSERT_NEAR(charge_->Actual, 1, 1e-6f);
    float used = Time::time();
    player_->Ability();
    EXPECT_EQ(charge_->TargetValue, 0) << "emptied at once";
    EXPECT_EQ(out_.oneShots, 2) << "both sounds at once";
    Step(10);
    EXPECT_NEAR(charge_->Actual, 0, 1e-6f) << "the bar animates to empty in 0.2 seconds";
    EXPECT_EQ(abilityRuns_, 0);
    // The ten steps above and these fifteen make up the 25 of the delay. The energy went to 0 at
    // the first press, which is why the second call below finds no full bar.
    Step(15);
    ASSERT_EQ(abilityRuns_, 1);
    EXPECT_NEAR(abilityTimes_[0] - used, 0.5f, 1e-4f);
    player_->Ability();
    Step(30);
    EXPECT_EQ(abilityRuns_, 1) << "a second use needs a full bar again";
}

TEST_F(Charge, TheAbilityOfTheCurrentCharacterRuns) {
    // EvilZandri's entry holds the shuffle.
    player_->ChangeNpc(evil_);
    EXPECT_EQ(charge_->MaximumEnergy, 60);
    // Two orbs allow a single pairing, so the random shuffle has one possible outcome and exact
    // positions can be expected. Gravity 0 keeps both in place while the delay runs.
    FruitCollision* a = Spawn(1, {-2, -1}, {}, 0);
    FruitCollision* b = Spawn(2, {2, -1}, {}, 0);
    Step();
    charge_->SetValue(60);
    player_->Ability();
    Step(30);
    EXPECT_FLOAT_EQ(a->transform().position().x, 2);
    EXPECT_FLOAT_EQ(b->transform().position().x, -2);
}

TEST_F(Charge, GravityMakesTheHeldOrbTenTimesHeavierForFourSeconds) {
    WaitForOrb();
    FruitCollision* held = player_->Fruit.Get();
    auto* body = held->gameObject().GetComponent<Rigidbody2D>();
    GameObject* effect = held->transform().Find("Effect") ? &held->transform().Find("Effect")->gameObject() : nullptr;
    ASSERT_NE(effect, nullptr);
    ASSERT_FLOAT_EQ(body->mass(), 1);
    charge_->SetValue(40);
    player_->Ability();
    Step(25);  // the half-second delay
    EXPECT_FLOAT_EQ(body->mass(), 10);
    EXPECT_FLOAT_EQ(body->body()->GetMass(), 10);
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_TRUE(effect->GetComponent<ParticleSystem>()->isPlaying());
    player_->Drop();  // it stays heavy after the drop
    // The four seconds are 200 steps counted from the moment the ability ran, so the drop in
    // between neither ends nor restarts them.
    Step(199);
    EXPECT_FLOAT_EQ(body->mass(), 10);
    Step(1);
    EXPECT_FLOAT_EQ(body->mass(), 1);
    EXPECT_FALSE(effect->activeSelf());
}

TEST_F(Charge, AHeavyOrbThatMergesAwayLeavesANewOrbOfNormalMass) {
    WaitForOrb();
    FruitCollision* held = player_->Fruit.Get();
    // Read before the merge destroys the held orb: the level is needed to place the partner and to
    // recognise the merged orb.
    int level = held->Details->Index;
    player_->GravityAbility();
    player_->SetPosition(0);
    Step();
    player_->Drop();
    // A partner of its level waiting on the floor below.
    Spawn(level, {0, -4 + RadiusOf(level)});
    FruitCollision* merged = nullptr;
    for (int i = 0; i < 150 && !merged; ++i) {
        Step();
        for (auto& e : area_->ActiveFruits)
            if (e.Fruit->Details->Index == level + 1) merged = e.Fruit.Get();
    }
    ASSERT_NE(merged, nullptr);
    EXPECT_FLOAT_EQ(merged->gameObject().GetComponent<Rigidbody2D>()->mass(), 1);
    Step(250);  // the routine's end finds its body gone and does nothing
    EXPECT_FLOAT_EQ(merged->gameObject().GetComponent<Rigidbody2D>()->mass(), 1);
}

TEST_F(Charge, TakingOnACharacterDressesTheFieldInItsPictures) {
    EXPECT_EQ(SceneController::Instance()->CurrentCharacter, zandri_) << "the first entry when none was chosen";
    EXPECT_EQ(custom_->BarRenderer->sprite, zandri_->ChargeBar);
    EXPECT_EQ(custom_->WheelRenderer->sprite, zandri_->CombinationWheel);
    EXPECT_EQ(custom_->SpecialOrbRenderer->sprite, zandri_->SpecialOrbDefault);

    player_->ChangeNpc(evil_);
    EXPECT_EQ(SceneController::Instance()->CurrentCharacter, evil_);
    EXPECT_EQ(custom_->BarRenderer->sprite, evil_->ChargeBar);
    EXPECT_EQ(player_->CurrentAnimation, NpcAnimation::Alternate) << "still fetching the first orb";
    EXPECT_EQ(custom_->CharacterRenderer->sprite, evil_->Alternate);
    player_->ChangeNpcAnimation(NpcAnimation::Default);
    EXPECT_EQ(custom_->CharacterRenderer->sprite, evil_->Default);
    EXPECT_THROW(PlayerController::GetSpriteOfAnimation(*evil_, static_cast<NpcAnimation>(7)), std::logic_error);
}

TEST_F(Charge, TheChosenCharacterIsTakenOnInTheNextGameScene) {
    SceneController::Instance()->CurrentCharacter = evil_;
    // The reloaded scene's records are new; the chosen one must be the same record.
    CharacterRef chosen = evil_;
    // This runs during the Load below. Build has to come first, since it sets up the entries, and
    // the chosen record is captured by value so that a rebuild cannot exchange it.
    engine_.scenes().Register("Main", [this, chosen](Scene& s) {
        Build(s);
        player_->Npcs[1].Base = chosen;
    });
    Load();
    EXPECT_EQ(SceneController::Instance()->CurrentCharacter, chosen);
    EXPECT_EQ(charge_->MaximumEnergy, 60);
}

TEST(Customization, AChangeBeforeSetUpWinsOverTheRenderersOwnPicture) {
    Engine engine;
    auto own = Sprite::Draw(2, 2, 10, [](cairo_t*, int, int) {});
    auto given = Sprite::Draw(3, 3, 10, [](cairo_t*, int, int) {});
    CustomizationController* c = nullptr;
    Instantiate([&](GameObject& g) {
        c = g.AddComponent<CustomizationController>();
        for (auto* slot : {&c->BarRenderer, &c->WheelRenderer, &c->CharacterRenderer, &c->SpecialOrbRenderer}) {
            auto* r = CreateGameObject("R", &g.transform())->AddComponent<SpriteRenderer>();
            r->sprite = own;
            *slot = r;
        }
    });
    // Given ahead of the first Step, which runs the set-up. Set-up takes over the renderer's own
    // sprite for the bar, which was given nothing, but must not do so for the wheel.
    c->ChangeWheel(given);
    engine.Step();
    EXPECT_EQ(c->BarRenderer->sprite, own);
    EXPECT_EQ(c->BarSprite, own);
    EXPECT_EQ(c->WheelRenderer->sprite, given);
    c->ChangeCharacter(nullptr);
    EXPECT_EQ(c->CharacterRenderer->sprite, nullptr);
}

}  // namespace
