/*
 * Builds the play field as a tree of objects in code and wires the components together through raw
 * pointers. BuildPlayField runs the steps in dependency order: controllers are created first, then
 * the helpers that hang pictures, texts and effects under them and store the resulting pointers in
 * their fields. Orbs are not placed here: each level gets a template function, which goes into the
 * fruits controller's catalogue together with its pictures and effects. Pictures sit in function
 * statics, so a second build reuses them. Local positions are relative to the parent, so interface
 * places are first converted by subtracting the anchor.
 */
#include "content/PlayField.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "content/Backgrounds.h"
#include "content/Characters.h"
#include "content/FieldArt.h"
#include "content/FieldDressing.h"
#include "content/FieldLayout.h"
#include "content/OrbArt.h"
#include "content/Sounds.h"
#include "content/Strings.h"
#include "content/UiKit.h"
#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LocalizedText.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/CustomizationController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/playfield/PreviewController.h"
#include "game/scenes/CameraScaler.h"

namespace content {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using L = PlayFieldLayout;

// Sorting orders, back to front.
enum Layer : int {
    // Values leave gaps because some pictures are placed relative to a layer, for example HudLayer
    // - 1 for the bar's glow and BubbleLayer - 2 for the hand's bubble. Check those offsets before
    // moving a value.
    BackgroundLayer = -100,
    JarBackLayer = -50,
    PanelLayer = -40,
    DropLineLayer = 5,
    EffectBehindLayer = 8,
    // Behind every orb: only the part outside its own orb shows, and neighbours cover it.
    RingLayer = 9,
    OrbLayer = 10,
    BubbleLayer = 12,
    SparkleLayer = 13,
    CharacterLayer = 20,
    // Higher than the orbs and the character, so the front of the jar is drawn over what is inside
    // it. The loss line and the interface come later still and stay readable on top.
    JarFrontLayer = 50,
    LossLineLayer = 55,
    HudLayer = 60,
};

constexpr Color TextInk = Color::Hex(0x5A3A36);
constexpr Color LabelInk = Color::Hex(0xB07D62);
constexpr Color ReadyInk = Color::Hex(0xE0561F);

// The pictures of every level, drawn once for the run.
struct OrbPictures {
    // Shared pointers: the static table keeps one reference, and renderers and catalogue entries
    // share the same sprites instead of drawing their own.
    std::shared_ptr<engine::Sprite> normal, alternate, ring;
};
// Levels count from 1 and the table from 0, so level 11 reads slot 10. The first call draws the
// pictures of every level at once, whichever level was asked for; later calls only index. The
// returned reference stays valid because the table is static.
const OrbPictures& PicturesOf(int level) {
    ORB_EXPECTS(level >= 1 && level <= art::MaximumLevel, "orb level out of range");
    static std::array<OrbPictures, art::MaximumLevel> all = [] {
        std::array<OrbPictures, art::MaximumLevel> out;
        for (int l = 1; l <= art::MaximumLevel; ++l)
            out[static_cast<size_t>(l - 1)] = {art::Orb(l, false), art::Orb(l, true), art::HighlightRing(l)};
        return out;
    }();
    return all[static_cast<size_t>(level - 1)];
}

// The field's fixed pictures, drawn once for the run: a restart only builds objects.
struct FieldPictures {
    std::shared_ptr<engine::Sprite> jarBack, jarFront, lossLine, track, scorePanel, nextPanel;
};
// Drawn on the first call and then kept. The sizes come from the layout constants, so the pictures
// match the colliders that AddJar builds from the same numbers.
const FieldPictures& Pictures() {
    static const FieldPictures pictures = [] {
        // The jar's inside is 2 * 3.6 = 7.2 wide and 3.15 + 4.45 = 7.6 tall. AddJar computes the
        // same size for the colliders; the two must stay equal.
        const Vec2 inner{2 * L::InnerHalfWidth, L::RimY - L::FloorY};
        FieldPictures p;
        p.jarBack = art::JarBack(inner, L::WallThickness);
        p.jarFront = art::JarFront(inner, L::WallThickness);
        // 7.2 - 0.2 = 7.0 wide, which leaves 0.1 free at either wall.
        p.lossLine = art::LossLine(2 * L::InnerHalfWidth - 0.2f);
        p.track = art::ChargeTrack(L::BarLength, L::BarThickness);
        p.scorePanel = art::Panel(L::ScorePanelSize);
        p.nextPanel = art::Panel(L::NextPanelSize);
        return p;
    }();
    return pictures;
}

// The position is local, so the object follows its parent when a layout or controller moves the
// parent. The scene tree holds the object; the returned pointer is only for further wiring.
GameObject* Child(GameObject& parent, const char* name, Vec2 local = {}) {
    GameObject* g = engine::CreateGameObject(name, &parent.transform());
    g->transform().SetLocalPosition(local);
    return g;
}

// The sprite may be null: the background, the bar's fill, the special orb, the character and the
// wheel start without a picture, and their renderer is handed or left to another component.
engine::SpriteRenderer* Picture(GameObject& g, std::shared_ptr<engine::Sprite> sprite, int order, Color tint = {}) {
    auto* r = g.AddComponent<engine::SpriteRenderer>();
    r->sprite = std::move(sprite);
    r->sortingOrder = order;
    r->color = tint;
    return r;
}

// An object of the interface, at its place on a 16:9 screen.
GameObject* InterfaceObject(GameObject& interface, const char* name, Vec2 at) {
    // The parent stands at the anchor, so subtracting the anchor here makes the sum come out at
    // the wanted place. The score box at (-6.25, 3.55) gets the local position (-6.27, 2.15), and
    // adding (0.02, 1.4) gives the place back. This holds only while the parent is at the anchor.
    return Child(interface, name, at - L::InterfaceAnchor);
}

// A text of the interface, at its place in its group.
engine::TextRenderer* Text(GameObject& group, const char* name, Vec2 local, std::string text, float size, Color color) {
    // Drawn one order above the interface's panels and track, so a text is not hidden by a picture
    // on HudLayer. An empty text is fine for labels whose words come from a component added
    // afterwards.
    GameObject* g = Child(group, name, local);
    auto* t = g->AddComponent<engine::TextRenderer>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->sortingOrder = HudLayer + 1;
    return t;
}

// Shows and hides a bubble by its "IsVisible" flag: it pops up with a little overshoot, breathes
// while shown and shrinks away.
void WireBubble(engine::Animator& animator, float size) {
    // The renderer is switched off at practically zero scale, so a hidden bubble costs no drawing.
    // The same call switches it on again as soon as the scale grows, so no state has to do it
    // separately. The lambda is captured by value because the states outlive this function.
    auto scaleTo = [](GameObject& g, float s) {
        g.transform().SetLocalScale({s, s});
        if (auto* r = g.GetComponent<engine::SpriteRenderer>()) r->SetEnabled(s > 0.001f);
    };
    // A state of no length that holds scale 0. As the default state it also hides a freshly
    // created bubble.
    animator.AddState("Hidden", {0, false, [scaleTo](GameObject& g, float) { scaleTo(g, 0); }, {}});
    animator.AddState("Showing", {0.18f,
                                  false,
                                  [scaleTo, size](GameObject& g, float t) {
                                      // The sine is zero at both ends, so the scale starts at 0
                                      // and finishes at exactly size. Halfway it is size * 0.5 *
                                      // 1.15 = 0.575 * size. Ending on size matters because Shown
                                      // begins there and the change must not jump.
                                      float overshoot = 1 + 0.15f * std::sin(t * std::numbers::pi_v<float>);
                                      scaleTo(g, size * t * overshoot);
                                  },
                                  {}});
    animator.AddState("Shown", {1.4f,
                                true,
                                [scaleTo, size](GameObject& g, float t) {
                                    // One full sine wave per loop of 1.4 seconds, between 0.965
                                    // and 1.035 times size. Start and end are both exactly size,
                                    // so the loop has no visible seam.
                                    scaleTo(g, size * (1 + 0.035f * std::sin(t * 2 * std::numbers::pi_v<float>)));
                                },
                                {}});
    animator.AddState("Hiding",
                      {0.12f, false, [scaleTo, size](GameObject& g, float t) { scaleTo(g, size * (1 - t)); }, {}});
    using C = engine::Animator::Condition;
    animator.AddTransition({"Hidden", "Showing", {C{"IsVisible", false, true}}, false});
    // No condition, only the end of the state: the pop-up has to play out before the breathing
    // starts. The transitions with a condition carry false in the last place and react during the
    // state.
    animator.AddTransition({"Showing", "Shown", {}, true});
    // Lets a bubble be hidden while it is still popping up, instead of finishing the animation
    // first.
    animator.AddTransition({"Showing", "Hiding", {C{"IsVisible", false, false}}, false});
    animator.AddTransition({"Shown", "Hiding", {C{"IsVisible", false, false}}, false});
    animator.AddTransition({"Hiding", "Hidden", {}, true});
    // The opposite case: the flag comes back while the bubble shrinks, and it pops up again
    // without passing through Hidden.
    animator.AddTransition({"Hiding", "Showing", {C{"IsVisible", false, true}}, false});
    animator.SetDefaultState("Hidden");
}

// Sets only what the effects have in common; callers fill in rate, lifetime, speed and size
// afterwards. With playOnAwake off, an effect stays quiet until something starts it.
engine::ParticleSystem* Sparkles(GameObject& g, Color color, float radius, int order) {
    auto* p = g.AddComponent<engine::ParticleSystem>();
    p->sprite = art::Sparkle();
    p->startColor = color;
    p->shapeRadius = radius;
    p->sortingOrder = order;
    p->playOnAwake = false;
    return p;
}

// Moves each channel the fraction f of its way to white and keeps alpha. A channel of 0.4 with f =
// 0.55 becomes 0.4 + 0.6 * 0.55 = 0.73; f = 0 changes nothing and f = 1 gives white.
Color Lighter(Color c, float f) { return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a}; }

// The template of one level. Like every template it is inactive: copies wake when the game
// activates them.
engine::Prefab OrbTemplate(game::FruitsController* fruits, int level) {
    // The function is stored and runs after OrbTemplate has returned, so it captures the level by
    // value and the controller as a plain pointer. The controller must therefore still exist
    // whenever the template is used.
    return [fruits, level](GameObject& g) {
        const float r = art::OrbRadius(level);
        const Color color = art::OrbColor(level);
        const OrbPictures& pictures = PicturesOf(level);
        g.tag = "Fruit";
        // Comes before the components are added, so that they are put on an object that is already
        // inactive.
        g.SetActive(false);

        auto* body = g.AddComponent<engine::Rigidbody2D>();
        body->SetGravityScale(0);  // given on dropping or merging
        body->SetAngularDrag(0.6f);
        auto* collider = g.AddComponent<engine::CircleCollider2D>();
        // The collider has the same radius as the drawn body. The ring, the bubble and the
        // particles reach further out but have no collider, so they do not affect stacking.
        collider->SetRadius(r);
        collider->SetFriction(0.3f);
        // Gives the collision component its way back to the controller that owns the catalogue.
        g.AddComponent<game::FruitCollision>()->Fruits = fruits;
        g.AddComponent<MergePop>();
        Picture(g, pictures.normal, OrbLayer);

        // A gentle sway while the orb waits in the preview; the preview switches it on.
        auto* sway = g.AddComponent<engine::Animator>();
        sway->AddState("Idle", {1.6f,
                                true,
                                [](GameObject& o, float t) {
                                    // Swings 5 degrees to either side and passes through 0 at the
                                    // loop's start and end. It writes the orb's own rotation, so
                                    // while it is enabled it competes with the physics body for
                                    // that value.
                                    o.transform().SetLocalRotation(5 * std::sin(t * 2 * std::numbers::pi_v<float>));
                                },
                                {}});
        sway->SetEnabled(false);

        GameObject* ring = Child(g, "Highlight");
        ring->tag = "Highlight";
        Picture(*ring, pictures.ring, RingLayer);

        GameObject* bubble = Child(g, "Bubble");
        bubble->tag = "Bubble";
        Picture(*bubble, art::Bubble(), BubbleLayer);
        // The bubble picture is one unit across, so the scale is its diameter in world units: the
        // orb's diameter and 30 % more. An orb of radius 0.5 gets a bubble 1.3 wide.
        WireBubble(*bubble->AddComponent<engine::Animator>(), 2 * r * 1.3f);

        GameObject* glitter = Child(g, "Glitter");
        glitter->tag = "Glitter";
        // Spawns just inside the orb's edge, in a tint more than halfway to white so it stands out
        // against the body.
        auto* sparkle = Sparkles(*glitter, Lighter(color, 0.55f), r * 0.95f, SparkleLayer);
        sparkle->rateOverTime = 14;
        sparkle->startLifetime = {0.35f, 0.7f};
        sparkle->startSpeed = {0.15f, 0.55f};
        sparkle->startSize = {0.08f, 0.17f};
        // A slightly negative gravity makes the glitter drift upwards; the aura below uses a
        // positive one and sinks.
        sparkle->gravityModifier = -0.03f;

        GameObject* heavy = Child(g, "EvilZandEffect");
        heavy->tag = "EvilZandEffect";
        auto* aura = Sparkles(*heavy, Color::Hex(0x7E3FD0, 0.9f), r, EffectBehindLayer);
        aura->rateOverTime = 40;
        aura->startLifetime = {0.4f, 0.8f};
        aura->startSpeed = {0.4f, 1.1f};
        aura->direction = 270;
        aura->spread = 70;
        aura->startSize = {0.12f, 0.26f};
        aura->gravityModifier = 0.2f;
        // The whole child is inactive, not just its particles, so activating the orb does not show
        // the aura. It has to be activated separately.
        heavy->SetActive(false);
    };
}

// The size set here is the design size; the CameraScaler object created later in the build handles
// other screen shapes.
void AddCamera(engine::Scene& scene) {
    GameObject* g = scene.CreateObject("Main Camera");
    g->tag = "MainCamera";
    g->transform().SetPosition({0, 0, -10});
    auto* camera = g->AddComponent<engine::Camera>();
    camera->orthographicSize = game::CameraScaler::DesignSize;
    camera->backgroundColor = Color::Hex(0xFFE7CF);
}

void AddJar(engine::Scene& scene) {
    const Vec2 inner{2 * L::InnerHalfWidth, L::RimY - L::FloorY};
    // The jar's pictures are placed by their middle: (3.15 - 4.45) / 2 = -0.65.
    const Vec2 centre{0, (L::RimY + L::FloorY) / 2};
    const float t = L::WallThickness;

    GameObject* background = scene.CreateObject("Background");
    // The renderer is added before ViewBackground and without a sprite; the picture is left to
    // that component.
    Picture(*background, nullptr, BackgroundLayer);
    background->AddComponent<ViewBackground>();

    GameObject* back = scene.CreateObject("JarBack");
    back->transform().SetPosition(centre);
    Picture(*back, Pictures().jarBack, JarBackLayer);
    GameObject* front = scene.CreateObject("JarFront");
    front->transform().SetPosition(centre);
    Picture(*front, Pictures().jarFront, JarFrontLayer);

    // The walls reach well above the rim, so that nothing bounces out over them.
    const float wallHeight = inner.y + 4;
    for (float side : {-1.0f, 1.0f}) {
        GameObject* wall = scene.CreateObject(side < 0 ? "WallLeft" : "WallRight");
        wall->tag = "Wall";
        // The box is placed by its centre, so half the thickness is added to put the inner face
        // exactly at 3.6: the centre is at 3.75. With a height of 7.6 + 4 = 11.6 the wall runs
        // from the floor at -4.45 up to 7.15.
        wall->transform().SetPosition({side * (L::InnerHalfWidth + t / 2), L::FloorY + wallHeight / 2});
        wall->AddComponent<engine::PolygonCollider2D>()->SetBox({t, wallHeight});
    }
    GameObject* floor = scene.CreateObject("Floor");
    floor->tag = "Ground";
    // Lowered by half its thickness so that the top face lies at FloorY. The width is 7.2 + 0.6 =
    // 7.8, which reaches under both walls and leaves no gap in the corners.
    floor->transform().SetPosition({0, L::FloorY - t / 2});
    floor->AddComponent<engine::PolygonCollider2D>()->SetBox({inner.x + 2 * t, t});
}

game::PlayArea* AddPlayArea(engine::Scene& scene) {
    GameObject* g = scene.CreateObject("PlayArea");
    auto* region = g->AddComponent<engine::PolygonCollider2D>();
    // The inside of the jar, a little wider than its walls so that an orb resting against one
    // is inside, up to the loss line.
    const float x = L::InnerHalfWidth + 0.1f, bottom = L::FloorY - 0.1f;
    // The corners span x from -3.7 to 3.7 and y from -4.55 to 2.45. The top edge uses the same
    // constant as the drawn line, so what the player sees is what the region measures.
    region->SetPath(0, {{-x, bottom}, {x, bottom}, {x, L::LossLineY}, {-x, L::LossLineY}});
    // A trigger reports overlaps without pushing; as a solid shape it would shove the orbs out of
    // the jar.
    region->SetTrigger(true);
    auto* area = g->AddComponent<game::PlayArea>();

    GameObject* line = scene.CreateObject("LossLine");
    line->transform().SetPosition({0, L::LossLineY});
    Picture(*line, Pictures().lossLine, LossLineLayer);
    // The glow reads the play area, so the area has to exist before the line is wired.
    line->AddComponent<LossLineGlow>()->Area = area;
    return area;
}

// The energy bar's group: the bar (turned upright: it fills upwards), its special orb above it,
// and the glow and label that show a full bar. The field's layout lays the bar down on an
// upright screen.
game::ChargeController* AddEnergyBar(GameObject& interface, game::CustomizationController& custom,
                                     FieldLayout& layout) {
    GameObject* meter = InterfaceObject(interface, "Meter", {-L::SideColumnX, -1.9f});
    GameObject* bar = Child(*meter, "EnergyBar");
    // Turns the bar's own x axis upwards, so the children below are still laid out along x. The
    // special orb and the label hang under the meter instead and stay upright.
    bar->transform().SetLocalRotation(90);
    auto* charge = bar->AddComponent<game::ChargeController>();
    // The offset of an empty bar, one bar length back along x; the mask below starts at the same
    // offset.
    charge->Empty = -L::BarLength;

    GameObject* glow = Child(*bar, "Glow");
    // 0.24 larger than the bar in both directions, so a rim of 0.12 shows around it, and one order
    // lower so the track covers its middle.
    auto* glowRenderer = Picture(*glow, ReadyGlow(L::BarLength + 0.24f, L::BarThickness + 0.24f), HudLayer - 1);
    glowRenderer->SetEnabled(false);
    GameObject* track = Child(*bar, "Track");
    Picture(*track, Pictures().track, HudLayer);
    GameObject* fill = Child(*bar, "Fill");
    auto* fillRenderer = Picture(*fill, nullptr, HudLayer + 1);
    fillRenderer->maskInteraction = engine::SpriteMaskInteraction::VisibleInsideMask;
    custom.BarRenderer = fillRenderer;
    // The fill is visible only where the mask covers it. Starting a full bar length away, the mask
    // uncovers nothing, so the bar begins empty. The mask's extra 0.2 of thickness keeps its edge
    // from trimming the fill's sides.
    GameObject* mask = Child(*bar, "Mask", {-L::BarLength, 0});
    auto* m = mask->AddComponent<engine::SpriteMask>();
    m->rectSize = {L::BarLength, L::BarThickness + 0.2f};

    // Half the bar is 2.4, so the orb sits 3.15 above the meter's centre and clears the bar's
    // upper end by 0.75.
    GameObject* special = Child(*meter, "SpecialOrb", {0, L::BarLength / 2 + 0.75f});
    custom.SpecialOrbRenderer = Picture(*special, nullptr, HudLayer + 1);

    engine::TextRenderer* ready = Text(*meter, "ReadyLabel", {0, L::BarLength / 2 + 1.6f}, "", 0.36f, ReadyInk);
    ready->gameObject().AddComponent<FieldLabel>()->Key = "FieldReady";
    ready->SetEnabled(false);
    // The signal needs the charge to watch and the two renderers to switch; both renderers were
    // disabled above, so a new field starts without the full-bar sign.
    auto* signal = meter->AddComponent<ReadySignal>();
    signal->Charge = charge;
    signal->Glow = glowRenderer;
    signal->Label = ready;

    layout.Meter = meter;
    layout.Bar = bar;
    layout.SpecialOrb = special;
    layout.ReadyLabel = &ready->gameObject();
    return charge;
}

// The score's box and the next orb's box with the preview in it, each a group the field's layout
// moves as one.
game::PreviewController* AddPanels(GameObject& interface, game::FruitsController& fruits, FieldLayout& layout) {
    GameObject* scoreBox = InterfaceObject(interface, "ScoreBox", {-L::SideColumnX, 3.55f});
    Picture(*Child(*scoreBox, "ScorePanel"), Pictures().scorePanel, PanelLayer);
    Text(*scoreBox, "ScoreLabel", {0, 0.75f}, "", 0.42f, LabelInk)->gameObject().AddComponent<FieldLabel>()->Key =
        "FieldScore";
    // The controller writes the score through this pointer; "0" is what shows until then.
    fruits.ScoreField = Text(*scoreBox, "Score", {}, "0", 0.95f, TextInk);
    Text(*scoreBox, "BestScore", {0, -0.75f}, "", 0.36f, LabelInk)->gameObject().AddComponent<BestScoreText>();

    GameObject* nextBox = InterfaceObject(interface, "NextBox", {L::SideColumnX, 3.35f});
    Picture(*Child(*nextBox, "NextPanel"), Pictures().nextPanel, PanelLayer);
    Text(*nextBox, "NextLabel", {0, 0.95f}, "", 0.42f, LabelInk)->gameObject().AddComponent<FieldLabel>()->Key =
        "FieldNext";
    // Never scaled: the orb waiting here keeps its size when it moves on into the hand.
    auto* preview = Child(*nextBox, "Preview", {0, -0.2f})->AddComponent<game::PreviewController>();
    // The preview gets its controller here, while the catalogue is still empty; BuildPlayField
    // fills it later in the same build.
    preview->FruitsController = &fruits;

    layout.ScoreBox = scoreBox;
    layout.NextBox = nextBox;
    return preview;
}

// Also fills npcEffects for the catalogue: slots 0 to 3 hold the summoning effects of levels 1 to
// 4, slots 4 to 7 the release effects.
GameObject* AddDropper(engine::Scene& scene, game::FruitsController& fruits, game::PreviewController& preview,
                       game::ChargeController& charge, game::CustomizationController& custom,
                       std::array<engine::ParticleSystem*, 8>& npcEffects) {
    GameObject* dropper = scene.CreateObject("Dropper");
    dropper->transform().SetPosition({0, L::DropperY});
    // Held up by nothing: a kinematic body only moves as it is driven.
    dropper->AddComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Kinematic);
    auto* player = dropper->AddComponent<game::PlayerController>();
    player->Fruits = &fruits;
    player->Preview = &preview;
    player->Charge = &charge;
    player->Customization = &custom;

    GameObject* character = Child(*dropper, "Character", {0, 0.14f});
    custom.CharacterRenderer = Picture(*character, nullptr, CharacterLayer);

    GameObject* hand = Child(*dropper, "HandBubble", {0, L::HandOffset});
    // Two below BubbleLayer is 10, the orbs' own order, so this bubble is drawn lower than the one
    // an orb carries itself.
    Picture(*hand, art::Bubble(), BubbleLayer - 2);
    auto* handAnimator = hand->AddComponent<engine::Animator>();
    WireBubble(*handAnimator, 1.25f);
    player->HandBubble = handAnimator;

    // Starts 0.5 below the hand, at 4.0 - 0.9 - 0.5 = 2.6 in the world, so the line does not begin
    // inside the held orb's centre.
    GameObject* line = Child(*dropper, "DropLine", {0, L::HandOffset - 0.5f});
    auto* lineRenderer = line->AddComponent<engine::LineRenderer>();
    lineRenderer->sortingOrder = DropLineLayer;
    lineRenderer->SetEnabled(false);  // shown when the first orb arrives

    // The character's effects for each level that can reach the hand.
    for (int level = 1; level <= 4; ++level) {
        Color c = art::OrbColor(level);
        GameObject* moving = Child(*dropper, ("Summon" + std::to_string(level)).c_str(), {0, 0.3f});
        auto* m = Sparkles(*moving, Lighter(c, 0.3f), 0.55f, CharacterLayer + 1);
        m->rateOverTime = 18;
        m->startLifetime = {0.3f, 0.6f};
        m->startSpeed = {0.3f, 0.8f};
        m->startSize = {0.07f, 0.15f};
        npcEffects[static_cast<size_t>(level - 1)] = m;

        GameObject* drop = Child(*dropper, ("Release" + std::to_string(level)).c_str(), {0, L::HandOffset});
        auto* d = Sparkles(*drop, c, 0.3f, SparkleLayer);
        d->looping = false;
        d->duration = 0.4f;
        // With no steady rate the particles come from the burst alone: ten at once for a drop,
        // against the steady stream of the summoning effect.
        d->rateOverTime = 0;
        d->burstCount = 10;
        d->direction = 270;
        d->spread = 80;
        d->startSpeed = {1.0f, 2.2f};
        d->startLifetime = {0.25f, 0.45f};
        d->startSize = {0.08f, 0.14f};
        // Level 3 goes to slot 4 + 3 - 1 = 6. BuildPlayField reads with the same formula, so the
        // two must change together.
        npcEffects[static_cast<size_t>(4 + level - 1)] = d;
    }

    // Sized first, then filled by index, so both entries exist before their fields are set. Entry
    // 0 has the gravity ability and entry 1 the shuffle.
    player->Npcs.resize(2);
    player->Npcs[0].Base = Zandri();
    player->Npcs[0].ChargeBar = Zandri()->ChargeBar;
    player->Npcs[0].MaximumEnergy = L::ZandriEnergy;
    // The callback is bound to the very player that holds the list, so it does not outlast its
    // target by way of this entry.
    player->Npcs[0].Ability.Add(player, &game::PlayerController::GravityAbility);
    player->Npcs[0].AbilitySounds = {sound::GravityWhoom(), sound::GravityBell()};
    player->Npcs[1].Base = EvilZandri();
    player->Npcs[1].ChargeBar = EvilZandri()->ChargeBar;
    player->Npcs[1].MaximumEnergy = L::EvilZandriEnergy;
    player->Npcs[1].Ability.Add(player, &game::PlayerController::ShuffleAbility);
    player->Npcs[1].AbilitySounds = {sound::ShuffleSwirl(), sound::ShuffleGiggle()};
    return dropper;
}

// The banner's "name" variable: the character the notice last announced.
class UnlockedName final : public engine::IVariable {
public:
    explicit UnlockedName(UnlockNotice* notice) : notice_(notice) {}
    // Looks the name up at every call, so the banner can announce another character without being
    // wired again. Without a notice it gives an empty text instead of reading through a null
    // reference.
    std::string Text() override { return notice_ ? Shown(notice_->Name) : std::string(); }

private:
    engine::Ref<UnlockNotice> notice_;
};

void AddUnlockNotice() {
    // Above the popups' canvas, so the news shows even over the loss window.
    engine::RectTransform* canvas = ui::AddCanvas("NoticeCanvas", 5);
    engine::RectTransform* banner = ui::AddPanel(&canvas->transform(), "UnlockNotice", {0, 330}, {1000, 120});
    // News, not a control: presses pass through it to the jar beneath (a click there drops).
    auto* group = banner->gameObject().AddComponent<engine::CanvasGroup>();
    group->interactable = false;
    group->blocksRaycasts = false;
    auto* notice = banner->gameObject().AddComponent<UnlockNotice>();
    engine::Text* text = ui::AddLabel(&banner->transform(), "Text", "Unlocked", {0, 0}, {940, 90}, 52);
    // Relies on AddLabel having put a LocalizedText on the label, as the result is used unchecked.
    // The variable is shared with the text, which keeps it alive after this function returns.
    text->gameObject().GetComponent<engine::LocalizedText>()->String.Add("name",
                                                                         std::make_shared<UnlockedName>(notice));
}

}  // namespace

void BuildPlayField(engine::Scene& scene) {
    // Comes first, because the labels built below refer to their texts by key.
    RegisterStrings();
    // Only logged: the build goes on, and the objects appear but stand still.
    if (!engine::PhysicsWorld::current())
        engine::Log::Error("The play field is built without a physics world; nothing in it will move");

    AddCamera(scene);
    AddJar(scene);
    game::PlayArea* area = AddPlayArea(scene);

    GameObject* customObject = scene.CreateObject("Customization");
    // Created before the bar, the wheel and the dropper, since each of them hands it a renderer to
    // fill.
    auto* custom = customObject->AddComponent<game::CustomizationController>();

    GameObject* interface = scene.CreateObject("Interface");
    // Must happen before children are used at their places, as InterfaceObject has already taken
    // this offset out of their positions.
    interface->transform().SetPosition(L::InterfaceAnchor);
    auto* scaler = scene.CreateObject("CameraScaler")->AddComponent<game::CameraScaler>();
    scaler->Interfaces.emplace_back(interface);
    // After the scaler, so that in the frame of a resize it lays out in the view just fitted.
    auto* layout = scene.CreateObject("FieldLayout")->AddComponent<FieldLayout>();
    layout->Interface = interface;

    game::ChargeController* charge = AddEnergyBar(*interface, *custom, *layout);

    GameObject* wheel = InterfaceObject(*interface, "CombinationWheel", {L::SideColumnX, -2.0f});
    custom->WheelRenderer = Picture(*wheel, nullptr, HudLayer);
    layout->Wheel = wheel;

    GameObject* fruitsObject = scene.CreateObject("Fruits");
    auto* fruits = fruitsObject->AddComponent<game::FruitsController>();
    fruits->PlayArea = area;
    fruits->ChargeController = charge;
    game::PreviewController* preview = AddPanels(*interface, *fruits, *layout);

    fruitsObject->AddComponent<MergeBursts>()->Fruits = fruits;

    // Value-initialised, so the slots are null until AddDropper fills them.
    std::array<engine::ParticleSystem*, 8> npcEffects{};
    // Has to run before the catalogue loop, which copies the effect pointers out of the array.
    AddDropper(scene, *fruits, *preview, *charge, *custom, npcEffects);

    // Pushed in rising order, so level n ends up at index n - 1 of the catalogue.
    for (int level = 1; level <= art::MaximumLevel; ++level) {
        game::Fruit kind;
        kind.Template = OrbTemplate(fruits, level);
        kind.Value = static_cast<uint8_t>(level);
        kind.DefaultSprite = PicturesOf(level).normal;
        kind.AlternateSprite = PicturesOf(level).alternate;
        // Only levels 1 to 4 have effects at the dropper; the guard also keeps the index inside
        // the eight slots. Level 5 would read slot 4, which belongs to level 1's release.
        if (level <= 4) {
            kind.NpcMovementParticles = npcEffects[static_cast<size_t>(level - 1)];
            kind.NpcDropParticles = npcEffects[static_cast<size_t>(4 + level - 1)];
        }
        fruits->Fruits.push_back(std::move(kind));
    }
    AddUnlockNotice();
}

}  // namespace content
