// The music cross-fade, the sound effects and the volume settings, heard on the recording backend.
#include <gtest/gtest.h>

#include "game/playfield/Links.h"
#include "tests/game/audio/AudioFixture.h"

using namespace audiotest;

namespace {

class CrossFadeTest : public AudioFixture {
protected:
    AudioClipRef first_ = Clip("First"), second_ = Clip("Second"), third_ = Clip("Third");
    AudioSource* A() { return Music().componentA.Get(); }
    AudioSource* B() { return Music().componentB.Get(); }
};

TEST_F(CrossFadeTest, TwoSilentLoopingSourcesAtCreationThenTheFirstPieceFadesInOverOneSecond) {
    Start();
    ASSERT_NE(A(), nullptr);
    EXPECT_EQ(A()->gameObject().name, "MusicSourceA");
    EXPECT_EQ(B()->gameObject().name, "MusicSourceB");
    EXPECT_EQ(&A()->transform().parent()->gameObject(), &Music().gameObject());
    for (AudioSource* s : {A(), B()}) {
        EXPECT_TRUE(s->loop);
        EXPECT_EQ(LevelOf(s), 0);
        EXPECT_EQ(s->clip, nullptr);
    }
    EXPECT_FALSE(Music().activeIsA);

    Audio().SetMusic(first_);
    engine_.Step(0.25);
    EXPECT_TRUE(Music().activeIsA);
    EXPECT_EQ(A()->clip, first_);
    EXPECT_TRUE(A()->isPlaying());
    EXPECT_EQ(LevelOf(A()), 0.0f);  // the level moves from the frame after the swap
    engine_.Step(0.25);
    engine_.Step(0.25);
    EXPECT_NEAR(LevelOf(A()), 0.5f, 1e-4f);  // one unit per second of game time
    engine_.Step(0.25);
    engine_.Step(0.3);
    EXPECT_FLOAT_EQ(LevelOf(A()), 1.0f);  // and it lands exactly on the target

    // The same piece again changes nothing.
    Audio().SetMusic(first_);
    engine_.StepSeconds(1);
    EXPECT_EQ(Starts(first_), 1u);
    EXPECT_TRUE(Music().activeIsA);
    EXPECT_FLOAT_EQ(LevelOf(A()), 1.0f);
}

// On a slow machine a piece may be heard only seconds after it was asked for, once its sound
// is made: its fade-in starts then, from silence, and not where it would have been by then.
TEST_F(CrossFadeTest, APieceNotHeardYetWaitsAtSilenceAndFadesInFromItsFirstSound) {
    Start();
    backend().SetStartsWait(true);
    Audio().SetMusic(first_);
    engine_.StepSeconds(3);
    ASSERT_TRUE(Music().activeIsA);
    EXPECT_TRUE(A()->isPlaying());
    EXPECT_FALSE(A()->isSounding());
    EXPECT_EQ(LevelOf(A()), 0.0f);

    backend().SoundWaitingVoices();
    engine_.Step(0.25);
    engine_.Step(0.25);
    EXPECT_NEAR(LevelOf(A()), 0.5f, 1e-4f);
    EXPECT_NEAR(backend().Find(backend().PlaysOf("First").back().voice)->volume, 0.5f * Music().Volume(), 1e-4f);
    engine_.StepSeconds(1);
    EXPECT_FLOAT_EQ(LevelOf(A()), 1.0f);

    // The next piece waits likewise, while the one heard falls as always.
    Audio().SetMusic(second_);
    engine_.StepSeconds(3);
    EXPECT_EQ(LevelOf(A()), 0.0f);
    ASSERT_FALSE(Music().activeIsA);
    EXPECT_EQ(B()->clip, second_);
    EXPECT_EQ(LevelOf(B()), 0.0f);
    backend().SoundWaitingVoices();
    engine_.StepSeconds(0.5);
    EXPECT_NEAR(LevelOf(B()), 0.5f, 0.02f);
}

TEST_F(CrossFadeTest, AThirdPieceWaitsForTheFadingSourceToFallSilent) {
    Start();
    Audio().SetMusic(first_);
    engine_.StepSeconds(1.5);
    Audio().SetMusic(second_);
    engine_.StepSeconds(0.3);  // second rising on B, first falling on A
    ASSERT_EQ(B()->clip, second_);
    float firstLevel = LevelOf(A());
    ASSERT_GT(firstLevel, 0.5f);

    Audio().SetMusic(third_);
    engine_.StepSeconds(firstLevel - 0.1);
    EXPECT_EQ(Starts(third_), 0u) << "the third piece must wait while the first is still heard";
    EXPECT_EQ(A()->clip, first_);
    engine_.StepSeconds(0.2);
    EXPECT_EQ(Starts(third_), 1u);
    EXPECT_EQ(A()->clip, third_);  // it took the place of the first piece
    EXPECT_TRUE(Music().activeIsA);
    float secondLevel = LevelOf(B());
    engine_.StepSeconds(0.2);
    EXPECT_LT(LevelOf(B()), secondLevel);  // and the second fades out
    EXPECT_GT(LevelOf(A()), 0.1f);
}

TEST_F(CrossFadeTest, ChangingBackToTheFadingPieceTakesItBackAtOnceFromItsStart) {
    Start();
    Audio().SetMusic(first_);
    engine_.StepSeconds(1.5);
    Audio().SetMusic(second_);
    engine_.StepSeconds(0.3);
    float level = LevelOf(A());
    Audio().SetMusic(first_);
    engine_.Step(1.0 / 60);
    EXPECT_TRUE(Music().activeIsA);
    EXPECT_EQ(Starts(first_), 2u);            // restarted from its beginning
    EXPECT_NEAR(LevelOf(A()), level, 0.05f);  // at the level it had reached
    engine_.StepSeconds(1);
    EXPECT_FLOAT_EQ(LevelOf(A()), 1.0f);
    EXPECT_FLOAT_EQ(LevelOf(B()), 0.0f);
}

TEST_F(CrossFadeTest, WhileTimeStandsTheSwapHappensButNoLevelMoves) {
    Start();
    Time::SetTimeScale(0);
    Audio().SetMusic(first_);
    engine_.StepSeconds(2);
    EXPECT_EQ(A()->clip, first_);
    EXPECT_EQ(LevelOf(A()), 0.0f);
    Time::SetTimeScale(1);
    engine_.StepSeconds(0.5);
    EXPECT_NEAR(LevelOf(A()), 0.5f, 0.03f);
}

TEST_F(CrossFadeTest, SilenceForgetsTheTargetAndLeavesThePlayingPieceWhereItIs) {
    Start();
    Audio().SetMusic(first_);
    engine_.StepSeconds(1.5);
    Music().Silence();
    engine_.StepSeconds(1);
    EXPECT_FLOAT_EQ(LevelOf(A()), 1.0f);
    EXPECT_EQ(Music().targetData, nullptr);
}

// --- volumes ---

struct VolumeCase {
    float master, music, sound;
    float musicHeard;  // the music source at full level
    float mergeHeard;  // one merge sound
};

class VolumeRule : public AudioFixture, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeRule, TheMasterVolumeEntersTwice) {
    const VolumeCase& c = GetParam();
    Start();
    Settings().MasterVolume().SetValue(c.master);
    Settings().MusicVolume().SetValue(c.music);
    Settings().SoundVolume().SetValue(c.sound);
    AudioClipRef piece = Clip("Piece");
    Audio().SetMusic(piece);
    engine_.StepSeconds(1.5);
    AudioSource* playing = Music().componentA.Get();
    EXPECT_NEAR(playing->volume(), c.musicHeard, 1e-5f);
    EXPECT_NEAR(backend().Find(backend().PlaysOf("Piece").back().voice)->volume, c.musicHeard, 1e-5f);
    Audio().PlayCombinationSound();
    EXPECT_NEAR(backend().PlaysOf("Merge").back().volume, c.mergeHeard, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Settings, VolumeRule,
                         ::testing::Values(VolumeCase{0.5f, 1, 1, 0.25f, 0.075f},  // the defaults
                                           VolumeCase{1, 0.5f, 1, 0.5f, 0.3f}, VolumeCase{1, 1, 0.5f, 1, 0.15f},
                                           VolumeCase{0, 1, 1, 0, 0}, VolumeCase{0.8f, 0.5f, 0.25f, 0.32f, 0.048f}));

TEST_F(AudioFixture, SlidersAreHeardAtOnceAndCancelPutsTheSavedVolumesBack) {
    Start();
    AudioClipRef piece = Clip("Piece");
    Audio().SetMusic(piece);
    engine_.StepSeconds(1.5);
    AudioSource* music = Music().componentA.Get();
    AudioSource* effects = Audio().SoundSource.Get();
    ASSERT_NEAR(music->volume(), 0.25f, 1e-5f);
    // A long one-shot still sounding follows the slider too.
    AudioClipRef longSound = Clip("Long", 5);
    Audio().PlaySound(longSound, 1.0f);
    VoiceId voice = backend().PlaysOf("Long").back().voice;

    Settings().MasterVolume().SetValue(1);  // no frame in between
    EXPECT_NEAR(music->volume(), 1.0f, 1e-5f);
    EXPECT_NEAR(effects->volume(), 1.0f, 1e-5f);
    EXPECT_NEAR(backend().Find(voice)->volume, 1.0f, 1e-5f);
    Settings().SoundVolume().SetValue(0.5f);
    EXPECT_NEAR(effects->volume(), 0.5f, 1e-5f);
    EXPECT_NEAR(music->volume(), 1.0f, 1e-5f);

    SettingsController::Instance()->Cancel();
    EXPECT_NEAR(music->volume(), 0.25f, 1e-5f);
    EXPECT_NEAR(effects->volume(), 0.25f, 1e-5f);

    Settings().MusicVolume().SetValue(0.5f);
    SettingsController::Instance()->Save();
    EXPECT_NEAR(music->volume(), 0.125f, 1e-5f);  // applying leaves the new volume
}

TEST_F(AudioFixture, TheFourEffectsAndOneShotsAtTheirScales) {
    Start();
    const float source = Audio().SoundSource->volume();
    ASSERT_NEAR(source, 0.25f, 1e-5f);
    // Through the play field's slots, as the orbs, the dropper and the preview call them.
    PlayfieldLinks::Call(PlayfieldLinks::PlayCombinationSound);
    PlayfieldLinks::Call(PlayfieldLinks::PlayDropSound);
    PlayfieldLinks::Call(PlayfieldLinks::PlaySummonSound);
    PlayfieldLinks::Call(PlayfieldLinks::PlayBounceSound, 0.15f);
    PlayfieldLinks::Call(PlayfieldLinks::PlayOneShot, drop_, 0.3f);
    const std::pair<AudioClipRef, float> expected[] = {
        {merge_, 0.3f}, {drop_, 0.4f}, {summon_, 0.25f}, {bounce_, 0.15f}, {drop_, 0.3f}};
    auto& history = backend().History();
    ASSERT_EQ(history.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(history[i].clip, expected[i].first->name());
        EXPECT_EQ(history[i].source, "SoundSource");
        EXPECT_FALSE(history[i].loop);
        EXPECT_NEAR(history[i].volume, source * expected[i].second, 1e-6f);
    }
    // They overlap: all five sound at once.
    EXPECT_EQ(Audio().SoundSource->OneShotCount(), 5);
}

struct AmountCase {
    int amount;
    float lower, upper;
};

class PlaySoundAmounts : public AudioFixture, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(PlaySoundAmounts, EachCopyAtItsOwnScaleWithinTheBounds) {
    const AmountCase& c = GetParam();
    Start();
    Settings().MasterVolume().SetValue(1);
    Audio().PlaySound(drop_, c.amount, c.lower, c.upper);
    auto plays = backend().PlaysOf("Drop");
    ASSERT_EQ(plays.size(), static_cast<size_t>(std::max(0, c.amount)));
    for (auto& p : plays) {
        EXPECT_GE(p.volume, c.lower);
        EXPECT_LE(p.volume, c.upper);
        EXPECT_EQ(p.frame, plays.front().frame);  // started together
    }
}

INSTANTIATE_TEST_SUITE_P(Amounts, PlaySoundAmounts,
                         ::testing::Values(AmountCase{3, 0.01f, 0.03f}, AmountCase{0, 0.01f, 0.03f},
                                           AmountCase{-2, 0.01f, 0.03f}, AmountCase{500, 0.075f, 0.1f},
                                           AmountCase{4, 0.2f, 0.2f}));

TEST_F(AudioFixture, TheDrawnScalesReachBothBounds) {
    Start();
    Settings().MasterVolume().SetValue(1);
    // A range one float step wide: only its two ends can be drawn, and both must come up.
    const float lower = 0.5f, upper = std::nextafter(0.5f, 1.0f);
    Audio().PlaySound(drop_, 200, lower, upper);
    bool sawLower = false, sawUpper = false;
    for (auto& p : backend().PlaysOf("Drop")) {
        sawLower = sawLower || p.volume == lower;
        sawUpper = sawUpper || p.volume == upper;
    }
    EXPECT_TRUE(sawLower);
    EXPECT_TRUE(sawUpper);
}

// --- the check and the tear-down ---

TEST_F(AudioFixture, SourcesThatBypassTheControllerAreReportedAfterEveryLoad) {
    Start();
    EXPECT_TRUE(log_.Lines().empty() || !log_.Contains("Detected external audio sources: "));
    log_.Clear();
    engine_.scenes().Register("Other", [this](Scene& s) {
        Build(s);
        s.CreateObject("Radio")->AddComponent<AudioSource>();
        s.CreateObject("Jukebox")->AddComponent<AudioSource>();
        GameObject* off = s.CreateObject("Unplugged");
        off->AddComponent<AudioSource>();
        off->SetActive(false);
    });
    engine_.scenes().LoadScene("Other");
    Audio().CheckAudioSources("ignored");
    EXPECT_TRUE(log_.Contains("Detected external audio sources: Radio, Jukebox"));
    // The scene controller's notification after a load runs the same check.
    log_.Clear();
    SceneController::Instance()->OnSceneChanged.Invoke("Other");
    EXPECT_EQ(log_.Count("Detected external audio sources: Radio, Jukebox"), 1u);
}

TEST_F(AudioFixture, TheTearDownRemovesItsHandlersAndADuplicateRemovesNone) {
    Start();
    auto& master = Settings().MasterVolume().OnModify();
    size_t before = master.Count();
    ASSERT_GE(before, 2u);
    // A second scene brings a copy, which destroys itself at creation and removes nothing.
    engine_.scenes().LoadScene("Other");
    engine_.Step();
    EXPECT_EQ(master.Count(), before);
    EXPECT_TRUE(PlayfieldLinks::PlayCombinationSound);

    Destroy(&Audio().gameObject());
    engine_.Step();
    EXPECT_EQ(master.Count(), before - 2);
    EXPECT_EQ(Settings().MusicVolume().OnModify().Count(), 0u);
    EXPECT_EQ(Settings().SoundVolume().OnModify().Count(), 0u);
    EXPECT_FALSE(PlayfieldLinks::PlayCombinationSound);
    EXPECT_FALSE(PlayfieldLinks::SetMusic);
    Settings().MasterVolume().SetValue(0.1f);  // reaches no one, and nothing breaks
}

}  // namespace
