/*
 * Builds a playable scene for each test and records what the play field asks of the outside. The
 * fixture's constructor installs recorders in the static PlayfieldLinks and registers Build under
 * "Main"; a test then calls Load, which builds the scene, fills the component pointers and steps
 * one frame. From there Spawn puts orbs into play, Step advances the simulated clock, and the
 * recorders fill out_ for the test to check. The pointers are null before Load, so settings that
 * shape the scene, such as maxLevel_, must be changed before it and all else done after it. The
 * destructor takes the recorders out again.
 */
#pragma once
// A small "Main" scene with the whole play field on a live engine: the persistent controllers
// (scene, settings, profile) with their files in a temporary folder, a container with walls and
// a floor, the play area's region, the orb controller with a catalogue of levels 1 to 11, the
// energy bar, the preview and the dropper with both characters. Bodies are real Box2D bodies,
// stepped by the engine's simulated clock, one physics step per 0.02-second frame.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Platform.h"
#include "engine/render/Animator.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/CustomizationController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/Links.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/playfield/PreviewController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/ProfileController.h"
#include "game/settings/SettingsController.h"
#include "tests/support/Guards.h"
#include "tests/support/TempFolder.h"

namespace test {

using namespace engine;
using namespace game;

// Level 1 gives 0.25 and level 11 gives 0.75. The template's collider and the orb details in Spawn
// both take their radius from here, so the two agree.
inline float RadiusOf(int level) { return 0.2f + 0.05f * static_cast<float>(level); }

// What the play field asked of the controllers that are not part of it.
struct Outbound {
    // The argument of each bounce sound, in the order of the calls.
    std::vector<float> bounces;
    int combinationSounds = 0, dropSounds = 0, summonSounds = 0, oneShots = 0;
    // The integer and the float of each call, as a pair, in the order of the calls.
    std::vector<std::pair<int, float>> fireworks;
    int loosePopups = 0, interstitials = 0;
    // Kept and not run: a test calls an entry itself when it wants the reward to be taken.
    std::vector<std::function<void()>> rewardActions;
    std::vector<std::string> chestTexts;
};

// GoogleTest makes a new object for each test, so the engine, the physics world, the folder and
// the records are never shared between tests.
class PlayfieldTest : public ::testing::Test {
protected:
    // The members are ready before this body runs, so dataFolder_ already holds the old path when
    // the path changes here. The path is set before a scene can be built, so the controllers find
    // the temporary folder from the start.
    PlayfieldTest() {
        Platform::SetPersistentDataPath(dir_.Path());
        // A fixed seed makes the engine's random draws repeat from run to run.
        Random::InitState(20240611);
        // The engine is handed the address of a member, so the destructor has to take it back.
        engine_.AddSystem(&physics_);
        Connect();
        engine_.scenes().Register("Main", [this](Scene& s) { Build(s); });
    }
    // The links are static and outlive the fixture, while the recorders capture `this`; one left
    // behind would write into a destroyed object in the next test. SetMusic and ShowChestPanel are
    // cleared too, although Connect does not set them, so a handler that a test installs there
    // also goes.
    ~PlayfieldTest() override {
        PlayfieldLinks::PlayBounceSound = {};
        PlayfieldLinks::PlayCombinationSound = {};
        PlayfieldLinks::PlayDropSound = {};
        PlayfieldLinks::PlaySummonSound = {};
        PlayfieldLinks::PlayOneShot = {};
        PlayfieldLinks::SetMusic = {};
        PlayfieldLinks::CreateManyFireworkDelayed = {};
        PlayfieldLinks::OpenLoosePopup = {};
        PlayfieldLinks::ADShowChaPing = {};
        PlayfieldLinks::ShowRewardPanel = {};
        PlayfieldLinks::AddChestPanelReward = {};
        PlayfieldLinks::ShowChestPanel = {};
        // physics_ is declared after engine_ and so is destroyed before it; it must leave the
        // engine while both still exist.
        engine_.RemoveSystem(&physics_);
    }

    // Sound and effect calls become counters or list entries, so tests need no audio, popup or
    // advert code behind the links.
    void Connect() {
        PlayfieldLinks::PlayBounceSound = [this](float v) { out_.bounces.push_back(v); };
        PlayfieldLinks::PlayCombinationSound = [this] { ++out_.combinationSounds; };
        PlayfieldLinks::PlayDropSound = [this] { ++out_.dropSounds; };
        PlayfieldLinks::PlaySummonSound = [this] { ++out_.summonSounds; };
        // The clip is ignored. The check on the scale runs inside the call, so a one-shot at
        // another volume fails whichever test caused it.
        PlayfieldLinks::PlayOneShot = [this](const std::shared_ptr<AudioClip>&, float scale) {
            ++out_.oneShots;
            EXPECT_FLOAT_EQ(scale, 0.3f);
        };
        PlayfieldLinks::CreateManyFireworkDelayed = [this](int n, float d) { out_.fireworks.push_back({n, d}); };
        PlayfieldLinks::OpenLoosePopup = [this] { ++out_.loosePopups; };
        PlayfieldLinks::ADShowChaPing = [this] { ++out_.interstitials; };
        PlayfieldLinks::ShowRewardPanel = [this](const std::string& dialog, std::function<void()> action) {
            EXPECT_EQ(dialog, "");
            out_.rewardActions.push_back(std::move(action));
        };
        // Only the text is kept; the list of components is dropped.
        PlayfieldLinks::AddChestPanelReward = [this](const std::vector<Ref<Component>>&, const std::string& text) {
            out_.chestTexts.push_back(text);
        };
    }

    // The template of one level: inactive until used, like every orb template.
    Prefab OrbTemplate(int level) {
        // The returned function runs when an orb is instantiated, not here. It therefore reads
        // fruits_ at that moment, while the level is copied into it.
        return [this, level](GameObject& g) {
            g.tag = "Fruit";
            g.SetActive(false);
            // Weightless until the code that puts the orb into play sets the gravity, as Spawn
            // does.
            g.AddComponent<Rigidbody2D>()->SetGravityScale(0);
            g.AddComponent<CircleCollider2D>()->SetRadius(RadiusOf(level));
            g.AddComponent<FruitCollision>()->Fruits = fruits_;
            g.AddComponent<SpriteRenderer>();
            g.AddComponent<Animator>();
            auto child = [&](const char* name, const char* tag) {
                GameObject* c = CreateGameObject(name, &g.transform());
                c->tag = tag;
                return c;
            };
            child("Highlight", "Highlight")->AddComponent<SpriteRenderer>();
            child("Bubble", "Bubble")->AddComponent<Animator>();
            // Without this the particles would start as soon as the orb is activated.
            child("Glitter", "Glitter")->AddComponent<ParticleSystem>()->playOnAwake = false;
            GameObject* effect = child("Effect", "EvilZandEffect");
            effect->AddComponent<ParticleSystem>()->playOnAwake = false;
            // Switched off in its own right, so activating the orb does not switch the effect on
            // with it.
            effect->SetActive(false);
        };
    }

    static CharacterRef MakeCharacter(CharacterFlag flag, const char* name) {
        auto c = std::make_shared<Character>();
        c->Flag = flag;
        c->Name = name;
        // Each picture has its own width, from 2 to 6 pixels, so a test can tell by width alone
        // which one a renderer shows. Nothing is drawn in them.
        auto pic = [](int w) { return Sprite::Draw(w, 2, 10, [](cairo_t*, int, int) {}); };
        c->Default = pic(2);
        c->Alternate = pic(3);
        c->ChargeBar = pic(4);
        c->CombinationWheel = pic(5);
        c->SpecialOrbDefault = pic(6);
        return c;
    }

    // The order matters where pointers are copied: the area and the energy bar come before the orb
    // controller, and that comes before the preview and the dropper that refer to it.
    void Build(Scene& s) {
        s.CreateObject("SceneController")->AddComponent<SceneController>();
        s.CreateObject("SettingsController")->AddComponent<SettingsController>();
        s.CreateObject("ProfileController")->AddComponent<ProfileController>();

        auto box = [&](const char* name, const char* tag, Vec2 at, Vec2 size) {
            GameObject* g = s.CreateObject(name);
            g->tag = tag;
            g->transform().SetPosition(at);
            g->AddComponent<PolygonCollider2D>()->SetBox(size);
            return g;
        };
        // With boxes centred on their objects, the floor's top is at -4.5 + 0.5 = -4 and the
        // walls' inner faces are at -3.5 and 3.5. The region below has the same bottom and sides,
        // so change them together.
        box("Floor", "Ground", {0, -4.5f}, {9, 1});
        box("Left", "Wall", {-4, 0}, {1, 10});
        box("Right", "Wall", {4, 0}, {1, 10});

        GameObject* areaObject = s.CreateObject("PlayArea");
        auto* region = areaObject->AddComponent<PolygonCollider2D>();
        region->SetPaths({{{-3.5f, -4}, {3.5f, -4}, {3.5f, 2}, {-3.5f, 2}}});
        // A trigger reports overlaps without blocking, so orbs fall through the region's top edge
        // at y = 2.
        region->SetTrigger(true);
        area_ = areaObject->AddComponent<PlayArea>();

        GameObject* chargeObject = s.CreateObject("Charge");
        charge_ = chargeObject->AddComponent<ChargeController>();
        s.CreateObject("Mask", &chargeObject->transform())->AddComponent<SpriteMask>();

        GameObject* custom = s.CreateObject("Customization");
        custom_ = custom->AddComponent<CustomizationController>();
        custom_->BarRenderer = s.CreateObject("Bar", &custom->transform())->AddComponent<SpriteRenderer>();
        custom_->WheelRenderer = s.CreateObject("Wheel", &custom->transform())->AddComponent<SpriteRenderer>();
        custom_->CharacterRenderer = s.CreateObject("Npc", &custom->transform())->AddComponent<SpriteRenderer>();
        custom_->SpecialOrbRenderer = s.CreateObject("Special", &custom->transform())->AddComponent<SpriteRenderer>();

        GameObject* fruitsObject = s.CreateObject("Fruits");
        fruits_ = fruitsObject->AddComponent<FruitsController>();
        fruits_->PlayArea = area_;
        fruits_->ChargeController = charge_;
        fruits_->ScoreField = s.CreateObject("Score")->AddComponent<TextRenderer>();
        // A known text, so a test can see whether the score has been written since.
        fruits_->ScoreField->text = "start";
        // Entries are added in level order, so the orb of level n is at index n - 1.
        for (int level = 1; level <= maxLevel_; ++level) {
            Fruit f;
            f.Template = OrbTemplate(level);
            f.Value = static_cast<uint8_t>(level);
            // The two sprites look alike but are separate objects, so tests tell them apart by
            // pointer.
            f.DefaultSprite = Sprite::Draw(4, 4, 10, [](cairo_t*, int, int) {});
            f.AlternateSprite = Sprite::Draw(4, 4, 10, [](cairo_t*, int, int) {});
            fruits_->Fruits.push_back(f);
        }

        GameObject* previewObject = s.CreateObject("Preview");
        // To the right of the right wall, whose outer face is at 4.5, so the preview stays out of
        // the container.
        previewObject->transform().SetPosition({5, 4});
        preview_ = previewObject->AddComponent<PreviewController>();
        preview_->FruitsController = fruits_;

        GameObject* dropper = s.CreateObject("Dropper");
        dropper->transform().SetPosition({0, 4});
        // Kinematic, so gravity and collisions do not move the dropper; only code does.
        dropper->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        player_ = dropper->AddComponent<PlayerController>();
        GameObject* hand = s.CreateObject("Hand", &dropper->transform());
        // Puts the hand at y = 4 - 0.8 = 3.2, above the region's top edge at 2.
        hand->transform().SetLocalPosition({0, -0.8f, 0});
        player_->HandBubble = hand->AddComponent<Animator>();
        s.CreateObject("Line", &dropper->transform())->AddComponent<LineRenderer>();
        player_->Fruits = fruits_;
        player_->Preview = preview_;
        player_->Charge = charge_;
        player_->Customization = custom_;
        zandri_ = MakeCharacter(CharacterFlag::Zandri, "Zandri");
        evil_ = MakeCharacter(CharacterFlag::EvilZandri, "EvilZandri");
        // The slots must exist before they are filled. The two differ in energy limit (40 and 60)
        // and ability, and only the first gets ability sounds.
        player_->Npcs.resize(2);
        player_->Npcs[0].Base = zandri_;
        player_->Npcs[0].MaximumEnergy = 40;
        player_->Npcs[0].AbilitySounds.resize(2);
        player_->Npcs[0].Ability.Add(player_, &PlayerController::GravityAbility);
        player_->Npcs[1].Base = evil_;
        player_->Npcs[1].MaximumEnergy = 60;
        player_->Npcs[1].Ability.Add(player_, &PlayerController::ShuffleAbility);
    }

    void Load() {
        engine_.scenes().LoadScene("Main");
        engine_.Step(0.02);  // set-up of every component and the first frame
    }

    // Fifty frames make one simulated second, whatever time the test really takes.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_.Step(0.02);
    }

    // An orb in play, as a merge makes one: under the orb controller, gravity on, tracked.
    FruitCollision* Spawn(int level, Vec2 at, Vec2 velocity = {}, float gravity = 1) {
        // The level must be in the catalogue, from 1 to maxLevel_, and Load must have run.
        Fruit kind;
        EXPECT_TRUE(fruits_->TryGetMetadata(level, kind));
        GameObject* g = Instantiate(kind.Template, &fruits_->transform(), "Orb " + std::to_string(level));
        g->transform().SetPosition(at);
        auto* body = g->GetComponent<Rigidbody2D>();
        body->SetGravityScale(gravity);
        // Position and gravity are set while the orb is still inactive, so it is never active at
        // the wrong place; the velocity follows once it is active.
        g->SetActive(true);
        body->SetVelocity(velocity);
        auto* f = g->GetComponent<FruitCollision>();
        auto orb = std::make_shared<Orb>();
        // A new id for each orb, so two orbs of one level can still be told apart.
        orb->Id = Guid::NewGuid();
        orb->Index = static_cast<uint8_t>(level);
        orb->Location = {at.x, at.y};
        orb->Radius = RadiusOf(level);
        f->Details = orb;
        // Comes last, so the controller receives an orb whose details are already complete.
        fruits_->AddFruit(f);
        return f;
    }

    // This and Profile need the controllers that the scene creates, so call them only after Load.
    ISettingsValues& Settings() { return SettingsController::Instance()->Settings(); }
    ProfileController& Profile() { return *ProfileController::Instance(); }

    // Members are destroyed in reverse order: the engine goes while the temporary folder is still
    // there, and the old data path is put back last of all.
    test::Restore<std::filesystem::path> dataFolder_ = test::KeepDataFolder();
    test::TempFolder dir_;
    Engine engine_;
    PhysicsWorld physics_;
    Outbound out_;
    LogCapture log_;
    // Read while the scene is built; a test that wants a shorter catalogue lowers it before Load.
    int maxLevel_ = 11;
    CharacterRef zandri_, evil_;
    // Set while the scene is built.
    PlayArea* area_ = nullptr;
    // These pointers do not own anything: the components belong to the scene's objects, and
    // building "Main" again overwrites the pointers.
    ChargeController* charge_ = nullptr;
    CustomizationController* custom_ = nullptr;
    FruitsController* fruits_ = nullptr;
    PreviewController* preview_ = nullptr;
    PlayerController* player_ = nullptr;
};

}  // namespace test
