// The character picker on the title screen, played with keys and the mouse, the chosen character
// in the next game, and the play field's fireworks, with screenshots of both.
#include <gtest/gtest.h>

#include "content/Audio.h"
#include "content/Characters.h"
#include "content/PlayField.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "game/audio/AudioController.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/CharacterSelect.h"
#include "game/playfield/CustomizationController.h"
#include "game/playfield/Links.h"
#include "game/playfield/PlayerController.h"
#include "game/settings/Encryption.h"
#include "game/settings/Profile.h"
#include "tests/content/PlayerFixture.h"

using namespace menutest;

namespace {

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
        });
    }
    void TearDown() override {
        engine_.RemoveSystem(&physics_);
        PlayerFixture::TearDown();
    }

    void Unlocked(std::vector<game::CharacterFlag> flags) {
        game::Profile profile;
        profile.Characters = std::move(flags);
        ASSERT_TRUE(game::Encryption::EncryptTo(folder_ / "profile.json", game::SerializeProfile(profile)));
    }
    static game::CharacterSelect& Picker() {
        auto* p = Current().scenes().FindObjectOfType<game::CharacterSelect>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static game::CharacterRef Chosen() { return game::SceneController::Instance()->CurrentCharacter; }
    static float ControlsAlpha() { return Named("Controls", "CharacterSelect")->GetComponent<CanvasGroup>()->alpha; }
    // The music source heard loudest now, by its clip's name.
    std::string LoudestMusic() const {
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
    NullAudioBackend* backend_ = static_cast<NullAudioBackend*>(&audio_.backend());
    PhysicsWorld physics_;
};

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
    EXPECT_EQ(log_.Count("Zandri (Character)"), 2u);
    EXPECT_EQ(Chosen(), content::Zandri());
    Settle(1.5);
    EXPECT_EQ(LoudestMusic(), "ZandriTheme");
}

TEST_F(Characters, KeysAndArrowsCycleTheUnlockedOnesAndTheGameTakesTheChoice) {
    Unlocked({game::CharacterFlag::Zandri, game::CharacterFlag::EvilZandri});
    Start("Menu");
    game::CharacterSelect& picker = Picker();
    ASSERT_EQ(picker.AvailableCharacters.size(), 2u);
    EXPECT_TRUE(picker.Selector->GetBool("Has Multiple"));
    EXPECT_EQ(ControlsAlpha(), 1);

    log_.Clear();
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
    EXPECT_EQ(dropper->Charge->MaximumEnergy, content::PlayFieldLayout::EvilZandriEnergy);
    EXPECT_EQ(dropper->Customization->CharacterRenderer->sprite, content::EvilZandri()->Default);
    EXPECT_EQ(dropper->Customization->BarSprite, content::EvilZandri()->ChargeBar);
    EXPECT_EQ(LoudestMusic(), "EvilZandriTheme");
}

TEST_F(Characters, FireworksBurstOverTheJarWithTheirSounds) {
    Start("Main");
    backend_->ClearHistory();
    ASSERT_TRUE(game::PlayfieldLinks::CreateManyFireworkDelayed);
    game::PlayfieldLinks::CreateManyFireworkDelayed(4, 0.1f);  // what a level-9 merge asks for
    Settle(0.45);
    Screenshot("fireworks");
    int live = 0;
    for (auto* p : engine_.scenes().FindObjectsOfType<ParticleSystem>())
        if (p->gameObject().name == "Firework") ++live;
    EXPECT_EQ(live, 4);

    // Every spark that flew out whistled quietly; sparks going out crackle louder.
    auto whistles = backend_->PlaysOf("FireworkWhistle");
    ASSERT_FALSE(whistles.empty());
    const float source = game::AudioController::Instance()->SoundSource->volume();
    for (auto& p : whistles) {
        EXPECT_GE(p.volume, 0.01f * source - 1e-6f);
        EXPECT_LE(p.volume, 0.03f * source + 1e-6f);
    }
    Settle(2.0);
    EXPECT_FALSE(backend_->PlaysOf("FireworkCrackle").empty());
    // Each copy is gone once its effect has run its course.
    for (auto* p : engine_.scenes().FindObjectsOfType<ParticleSystem>(true)) EXPECT_NE(p->gameObject().name, "Firework");
}

}  // namespace
