// The character picker on the title screen, played with keys and the mouse, the chosen character
// in the next game, and the play field's fireworks, with screenshots of both.
#include <filesystem>

#include <gtest/gtest.h>

#include "content/Audio.h"
#include "content/Characters.h"
#include "content/PlayField.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Localization.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioController.h"
#include "game/playfield/CharacterSelect.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/CustomizationController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/Links.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/settings/Encryption.h"
#include "game/settings/Profile.h"
#include "game/settings/ProfileController.h"
#include "tests/content/PlayerFixture.h"

using namespace menutest;

namespace {

// Fixture for the picker and the play field: a test writes a profile if it needs one, starts a
// scene, then reads the outcome from the scene's objects, SceneController and the recorded sounds.
// The order matters, since a profile written after Start would come too late for the characters
// and best score the scene shows.
class Characters : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        engine_.AddSystem(&physics_);
        // The real play field behind the picker's Play button.
        engine_.scenes().Register("Main", [](Scene& s) {
            content::AddPersistentControllers(s);
            content::AddPopupControllers(s);
            content::BuildPlayField(s);
            content::AddFireworks(s);
            content::BuildMainPopups(s);
        });
    }
    void TearDown() override {
        // physics_ belongs to this class and is destroyed before the inherited part of the
        // fixture, so it has to leave the engine before the base takes its own things down.
        engine_.RemoveSystem(&physics_);
        PlayerFixture::TearDown();
    }

    // Replaces the whole stored profile, so every field not set here keeps its default. Call it
    // before Start. A failed write ends only this helper, not the test that called it.
    void Unlocked(std::vector<game::CharacterFlag> flags, int best = 0) {
        game::Profile profile;
        profile.Characters = std::move(flags);
        profile.Highscore = best;
        ASSERT_TRUE(game::Encryption::EncryptTo(folder_ / "profile.json", game::SerializeProfile(profile)));
    }
    // Looks the picker up afresh in the current scene, so Start("Menu") must come first. The
    // reference is good only while that scene is loaded.
    static game::CharacterSelect& Picker() {
        auto* p = Current().scenes().FindObjectOfType<game::CharacterSelect>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // The choice is read from SceneController rather than from the picker, because that is where
    // it must be for the next scene to find it.
    static game::CharacterRef Chosen() { return game::SceneController::Instance()->CurrentCharacter; }
    static float ControlsAlpha() { return Named("Controls", "CharacterSelect")->GetComponent<CanvasGroup>()->alpha; }
    // The music source heard loudest now, by its clip's name.
    std::string LoudestMusic() const {
        // Only looping voices count as music, which keeps one-shot effects out. While two themes
        // cross, the louder one wins; a voice at volume 0 never beats the starting 0, so silence
        // gives an empty name.
        std::string name;
        float best = 0;
        for (auto [id, voice] : backend_->Playing())
            if (voice->loop && voice->volume > best) {
                best = voice->volume;
                name = voice->clip->name();
            }
        return name;
    }

    AudioSystem audio_{std::make_unique<NullAudioBackend>()};
    // A plain view of the backend that audio_ owns. It must stay declared after audio_, because
    // members are initialised in order of declaration and this one reads audio_.
    NullAudioBackend* backend_ = static_cast<NullAudioBackend*>(&audio_.backend());
    PhysicsWorld physics_;
};

// No profile is written here, so the picker starts with what a new player has.
TEST_F(Characters, WithOnlyTheFirstThereIsNoChoice) {
    Start("Menu");
    game::CharacterSelect& picker = Picker();
    ASSERT_EQ(picker.AvailableCharacters.size(), 1u);
    EXPECT_FALSE(picker.Selector->GetBool("Has Multiple"));
    EXPECT_EQ(Chosen(), content::Zandri());
    EXPECT_EQ(picker.Renderer->sprite, content::Zandri()->Default);
    EXPECT_EQ(ControlsAlpha(), 0);
    Screenshot("picker-single");

    // Both swaps select the only character again, with its line and its music.
    log_.Clear();
    Key(SDL_SCANCODE_E);
    Key(SDL_SCANCODE_Q);
    // One line for each key press: a swap that did nothing for a lone character would leave fewer
    // than two. The same words also end the other character's line, so the next check settles who
    // was selected.
    EXPECT_EQ(log_.Count("Zandri (Character)"), 2u);
    EXPECT_EQ(Chosen(), content::Zandri());
    Settle(1.5);
    EXPECT_EQ(LoudestMusic(), "ZandriTheme");
}

std::string TextOf(GameObject* labelled) {
    auto* t = labelled ? labelled->GetComponentInChildren<Text>() : nullptr;
    return t ? t->text : "<none>";
}

// The picker's name as drawn in the last frame (a screenshot draws one; the rules set the
// character's own name, the player reads another).
std::string ShownName(GameObject* name) {
    auto lines = name->GetComponent<Text>()->LaidOutLines();
    std::string out;
    // Lines are joined with nothing between them, so a name broken over two lines would lose the
    // space at the break.
    for (const std::string& l : lines) out += l;
    return out;
}

// A fresh profile: the second character shows below the card as a silhouette with what unlocks
// it, in the player's language, and stays out of reach of every swap.
TEST_F(Characters, ALockedCharacterShowsAsASilhouetteWithWhatUnlocksIt) {
    Start("Menu");
    game::CharacterSelect& picker = Picker();
    GameObject* locked = Named("Locked", "CharacterSelect");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->activeInHierarchy());
    EXPECT_EQ(TextOf(&locked->transform().Find("Hint")->gameObject()), "Make a level-11 orb with Zandri to unlock");
    // The character's outline in one flat colour: every pixel that shows is the same ink.
    auto* silhouette = locked->transform().Find("Silhouette")->gameObject().GetComponent<Image>();
    ASSERT_NE(silhouette->sprite, nullptr);
    const Sprite& original = *content::EvilZandri()->Default;
    // The loop below uses one index for both pictures, so unequal sizes must stop the test here.
    ASSERT_EQ(silhouette->sprite->pixels().size(), original.pixels().size());
    int opaque = 0;
    for (size_t i = 0; i < original.pixels().size(); ++i) {
        uint32_t p = silhouette->sprite->pixels()[i], o = original.pixels()[i];
        EXPECT_EQ(p >> 24, o >> 24);
        // The top byte is alpha, and the shift binds tighter than the comparison. For 0xFF3B2F4A
        // the shift gives 255 and the mask below leaves 0x3B2F4A. Partly transparent pixels are
        // compared by alpha alone.
        if (p >> 24 == 255) {
            ++opaque;
            EXPECT_EQ(p & 0xFFFFFF, 0x3B2F4Au);
        }
    }
    // Without this a fully transparent picture would pass, since the colour check would never run.
    EXPECT_GT(opaque, 1000);
    Screenshot("picker-locked-en");  // draws the frame
    EXPECT_EQ(ShownName(Named("Name", "CharacterSelect")), "Zandri");

    Key(SDL_SCANCODE_E);
    Key(SDL_SCANCODE_Q);
    EXPECT_EQ(picker.AvailableCharacters.size(), 1u);
    EXPECT_EQ(Chosen(), content::Zandri());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "profile.json")) << "showing it stores nothing";

    Localization::SetSelectedLocale({"zh-Hans", "简体中文"});
    Frame();
    EXPECT_EQ(TextOf(&locked->transform().Find("Hint")->gameObject()), "用赞德里合成一个 11 级球即可解锁");
    Screenshot("picker-locked-zh");
    EXPECT_EQ(ShownName(Named("Name", "CharacterSelect")), "赞德里");
    // The locale is set by a static call and not held by this test's objects, so it is put back by
    // hand.
    Localization::SetSelectedLocale({"en", "English"});
}

// The choice goes Zandri, Evil, Zandri, Evil, Zandri, Evil through the five swaps. With two
// characters both directions lead to the other one, so this proves that the ends wrap, not which
// way each control turns.
TEST_F(Characters, KeysAndArrowsCycleTheUnlockedOnesAndTheGameTakesTheChoice) {
    Unlocked({game::CharacterFlag::Zandri, game::CharacterFlag::EvilZandri});
    Start("Menu");
    game::CharacterSelect& picker = Picker();
    ASSERT_EQ(picker.AvailableCharacters.size(), 2u);
    EXPECT_TRUE(picker.Selector->GetBool("Has Multiple"));
    EXPECT_EQ(ControlsAlpha(), 1);

    log_.Clear();
    EXPECT_FALSE(picker.transform().Find("Locked")->gameObject().activeSelf()) << "nothing left to unlock";
    Key(SDL_SCANCODE_E);
    EXPECT_TRUE(log_.Contains("EvilZandri (Character)"));
    EXPECT_EQ(Chosen(), content::EvilZandri());
    EXPECT_EQ(picker.Renderer->sprite, content::EvilZandri()->Default);
    Key(SDL_SCANCODE_E);
    EXPECT_EQ(Chosen(), content::Zandri());
    Key(SDL_SCANCODE_Q);  // from the first, left wraps to the last
    EXPECT_EQ(Chosen(), content::EvilZandri());
    Click(Named("SwapRight", "CharacterSelect"));
    EXPECT_EQ(Chosen(), content::Zandri());
    Click(Named("SwapLeft", "CharacterSelect"));
    EXPECT_EQ(Chosen(), content::EvilZandri());
    // Its music fades in over a second of game time, at M x M x U with the default volumes.
    Settle(1.5);
    EXPECT_EQ(LoudestMusic(), "EvilZandriTheme");
    Screenshot("picker-evil");
    EXPECT_EQ(ShownName(Named("Name", "CharacterSelect")), "Evil Zandri");

    // Behind an open popup the picker stays as it is.
    Click(Named("Settings", "HomeMenu"));
    Key(SDL_SCANCODE_E);
    EXPECT_EQ(Chosen(), content::EvilZandri());
    Click(Named("Cancel", "SettingsWindow"));

    Click(Named("Play"));
    Settle(1.5);
    ASSERT_EQ(engine_.scenes().ActiveSceneName(), "Main");
    auto* dropper = engine_.scenes().FindObjectOfType<game::PlayerController>();
    ASSERT_NE(dropper, nullptr);
    // The choice was made in the scene just left; the dropper's energy limit, picture and charge
    // bar show that the new scene was built from it.
    EXPECT_EQ(dropper->Charge->MaximumEnergy, content::PlayFieldLayout::EvilZandriEnergy);
    EXPECT_EQ(dropper->Customization->CharacterRenderer->sprite, content::EvilZandri()->Default);
    EXPECT_EQ(dropper->Customization->BarSprite, content::EvilZandri()->ChargeBar);
    EXPECT_EQ(LoudestMusic(), "EvilZandriTheme");
}

TEST_F(Characters, FireworksBurstOverTheJarWithTheirSounds) {
    Start("Main");
    backend_->ClearHistory();
    // The link is a callable that may be unset, and calling an empty one would break the test
    // instead of failing it.
    ASSERT_TRUE(game::PlayfieldLinks::CreateManyFireworkDelayed);
    game::PlayfieldLinks::CreateManyFireworkDelayed(4, 0.1f);  // what a level-9 merge asks for
    // Four steps of 0.1 s take 0.4 s, so 0.45 s leaves a little over, yet is short enough that no
    // burst has ended when they are counted.
    Settle(0.45);
    Screenshot("fireworks");
    int live = 0;
    for (auto* p : engine_.scenes().FindObjectsOfType<ParticleSystem>())
        if (p->gameObject().name == "Firework") ++live;
    EXPECT_EQ(live, 4);

    // Every spark that flew out whistled quietly; sparks going out crackle louder.
    auto whistles = backend_->PlaysOf("FireworkWhistle");
    // With no whistles the loop below would check nothing and pass.
    ASSERT_FALSE(whistles.empty());
    const float source = game::AudioController::Instance()->SoundSource->volume();
    for (auto& p : whistles) {
        // Volumes are measured against the sound source's own: at a source volume of 0.5 the range
        // is 0.005 to 0.015. The 1e-6 allows for float rounding.
        EXPECT_GE(p.volume, 0.01f * source - 1e-6f);
        EXPECT_LE(p.volume, 0.03f * source + 1e-6f);
    }
    Settle(2.0);
    EXPECT_FALSE(backend_->PlaysOf("FireworkCrackle").empty());
    // Each copy is gone once its effect has run its course.
    for (auto* p : engine_.scenes().FindObjectsOfType<ParticleSystem>(true))
        EXPECT_NE(p->gameObject().name, "Firework");
}

// Merges two orbs directly, without waiting for a collision, then unlocks a character through the
// profile controller, so neither part depends on how a game happens to go.
TEST_F(Characters, AMergedOrbPopsItsPictureOnlyAndAnUnlockIsAnnounced) {
    Start("Main");
    auto* fruits = engine_.scenes().FindObjectOfType<game::FruitsController>();
    ASSERT_NE(fruits, nullptr);
    auto make = [&](float x) {
        // Templates are counted from 0 and Index from 1, so Fruits[2] goes with Index 3. The
        // object is switched on last, once its details and position are in place.
        GameObject* g = Instantiate(fruits->Fruits[2].Template, &fruits->transform(), "Fruit 3");
        auto* f = g->GetComponent<game::FruitCollision>();
        f->Details = std::make_shared<game::Orb>();
        f->Details->Index = 3;
        f->Details->State = game::OrbState::Active;
        g->transform().SetPosition({x, -4});
        g->SetActive(true);
        return f;
    };
    game::FruitCollision* a = make(-0.3f);
    game::FruitCollision* b = make(0.3f);
    Frame();
    fruits->Merge(a, b);
    Frame(3);
    game::FruitCollision* made = nullptr;
    // Two orbs of index 3 make one of index 4. Details is tested first because an orb may have
    // none.
    for (auto* f : engine_.scenes().FindObjectsOfType<game::FruitCollision>())
        if (f->Details && f->Details->Index == 4 && f->Details->State == game::OrbState::Active) made = f;
    ASSERT_NE(made, nullptr);
    auto* picture = made->gameObject().GetComponent<SpriteRenderer>();
    // Measured in mid-pop, to be compared once the pop is over: the picture's scale changes while
    // the transform's scale and the collider's radius hold, so the pop does not push neighbouring
    // orbs.
    const float radius = made->gameObject().GetComponent<CircleCollider2D>()->radius();
    EXPECT_NE(picture->pictureScale.x, 1.0f);  // popping
    EXPECT_EQ(made->transform().localScale().x, 1.0f);
    Settle(0.4);
    EXPECT_EQ(picture->pictureScale.x, 1.0f);
    EXPECT_EQ(made->gameObject().GetComponent<CircleCollider2D>()->radius(), radius);

    backend_->ClearHistory();
    game::ProfileController::Instance()->Unlock(game::CharacterFlag::EvilZandri);
    Settle(0.5);
    GameObject* banner = Named("UnlockNotice");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetComponent<CanvasGroup>()->alpha, 1.0f);
    // The character by the name the player reads, in the player's language.
    EXPECT_EQ(banner->GetComponentInChildren<Text>()->text, "New character unlocked: Evil Zandri!");
    Localization::SetSelectedLocale({"zh-Hans", "简体中文"});
    // Read with no frame in between, so the banner's text has to change within the locale call
    // itself.
    EXPECT_EQ(banner->GetComponentInChildren<Text>()->text, "解锁新角色：邪恶赞德里！");
    Localization::SetSelectedLocale({"en", "English"});
    // Exactly one: the sound plays for the unlock and is not repeated when the language changes
    // the text.
    EXPECT_EQ(backend_->PlaysOf("Unlocked").size(), 1u);
    EXPECT_FALSE(CanvasGroup::BlocksRaycastsOf(*banner));  // a click on it still drops an orb
    Screenshot("unlock-notice");
    Settle(3.5);
    // The banner fades but its object stays, which is why the pointer found earlier is still used
    // here.
    EXPECT_EQ(banner->GetComponent<CanvasGroup>()->alpha, 0.0f);
}

// One lost game: the best score stored beforehand, the score it ends with, and whether the badge
// and its sound are expected.
struct LossCase {
    int bestBefore, score;
    bool badge;
};

class NewBest : public Characters, public ::testing::WithParamInterface<LossCase> {};

TEST_P(NewBest, TheLossWindowCelebratesABeatenBestScore) {
    const LossCase& c = GetParam();
    Unlocked({game::CharacterFlag::Zandri}, c.bestBefore);
    Start("Main");
    backend_->ClearHistory();
    // The score is set directly and the loss called at once, so no orbs need to be played to reach
    // the case's numbers.
    game::ProfileController::Instance()->Score.SetValue(c.score);
    engine_.scenes().FindObjectOfType<game::PlayArea>()->Loose();
    Settle();
    GameObject* badge = nullptr;
    // The search includes inactive objects, because the badge exists in every case and is merely
    // switched off when the best score stands.
    for (auto* t : engine_.scenes().FindObjectsOfType<Text>(true))
        if (t->gameObject().name == "NewBest") badge = &t->gameObject();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->activeSelf(), c.badge);
    EXPECT_EQ(backend_->PlaysOf("NewBest").size(), c.badge ? 1u : 0u);
    // Each case its own file: the cases run side by side.
    if (c.badge) Screenshot("new-best-" + std::to_string(c.score));
}

// The best must be strictly beaten: against 500, a score of 500 earns nothing and 501 does. A
// first score of 120 over 0 counts, but 0 over 0 does not.
INSTANTIATE_TEST_SUITE_P(Scores, NewBest,
                         ::testing::Values(LossCase{0, 120, true}, LossCase{500, 120, false}, LossCase{500, 500, false},
                                           LossCase{500, 501, true}, LossCase{0, 0, false}));

}  // namespace
