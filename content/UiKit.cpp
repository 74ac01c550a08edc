/*
 * Builds the objects behind the menus and popups: each Add function creates a UI object under the
 * given parent, places it by its centre, attaches components and hands back the part the caller
 * will wire further. The pictures come from the sprite functions at the top, which draw with cairo
 * and keep the result in statics, so widgets of one kind share one picture. Rounded shapes are
 * small nine-slice pictures, resized by their borders and coloured through the image. Entries that
 * can hold the menu focus finish with AddFocusRing. Windows start hidden from AddWindowFrame, and
 * two small components, FitInParent and PlaceByOrientation, keep sizes and places right as the
 * screen changes.
 */
#include "content/UiKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <cairo.h>

#include "content/Backgrounds.h"
#include "content/FieldArt.h"
#include "content/OrbArt.h"
#include "content/Strings.h"
#include "engine/platform/Screen.h"
#include "engine/render/Animator.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/LocalizedText.h"
#include "game/scenes/ButtonFocusComponent.h"
#include "game/scenes/PopupFade.h"

namespace content::ui {
namespace {

using engine::Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;
constexpr double Pi = 3.14159265358979323846;

using art::RoundedRectangle;
using art::SetColor;

// Picture sizes and the nine-slice borders that go with them (sprite pixels).
constexpr int RoundSide = 128;
// The border has to be at least the radius, so that the whole curve lies in the corner pieces,
// which are not stretched. Here 44 covers the radius of 40 and leaves 128 - 2 * 44 = 40 pixels for
// the stretched middle.
constexpr float RoundRadius = 40, RoundBorder = 44;
constexpr int ShadowSide = 192;
// The widest layer of the shadow has a corner radius of 40 + 48 = 88, which still fits in the
// border of 96.
constexpr float ShadowSpread = 48, ShadowBorder = 96;
constexpr int RingSide = 160;
// The outline runs 8 pixels inside the picture, so its corners end at 8 + 48 = 56, within the
// border of 64.
constexpr float RingRadius = 48, RingBorder = 64, RingInset = 8;

// Drawn in plain white so that the colour of the image using it decides what is seen; one picture
// serves panels, buttons and tracks alike.
const SpritePtr& RoundSprite() {
    static const SpritePtr s = Sprite::Draw(RoundSide, RoundSide, 1, [](cairo_t* cr, int w, int h) {
        RoundedRectangle(cr, 0, 0, w, h, RoundRadius);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    return s;
}

// A soft dark blur around a rounded rectangle, built from many faint layers.
const SpritePtr& ShadowSprite() {
    static const SpritePtr s = Sprite::Draw(ShadowSide, ShadowSide, 1, [](cairo_t* cr, int w, int h) {
        const int layers = 24;
        for (int i = 0; i < layers; ++i) {
            // Each layer lies inside the one before, from inset 0 to 48 * 23 / 24 = 46, so the
            // faint fills add up towards the middle. At the rim one layer gives an opacity of
            // 0.028; where all 24 overlap it is 1 - 0.972^24, about 0.49.
            double inset = ShadowSpread * i / layers;
            // The radius shrinks by as much as the inset grows, from 88 down to 42, which keeps
            // the corners of the layers concentric and the blur equally wide around them.
            RoundedRectangle(cr, inset, inset, w - 2 * inset, h - 2 * inset, RoundRadius + ShadowSpread - inset);
            cairo_set_source_rgba(cr, 0.16, 0.08, 0.12, 0.028);
            cairo_fill(cr);
        }
    });
    return s;
}

// The focus ring: a bright outline with a faint glow outside it.
const SpritePtr& RingSprite() {
    static const SpritePtr s = Sprite::Draw(RingSide, RingSide, 1, [](cairo_t* cr, int w, int h) {
        // The glow is three strokes along the same path, 21, 16 and 11 pixels wide. Near the line
        // all three overlap, for an opacity of about 0.32, and at the outer edge only the widest
        // remains, at 0.12.
        for (int i = 3; i >= 1; --i) {
            RoundedRectangle(cr, RingInset, RingInset, w - 2 * RingInset, h - 2 * RingInset, RingRadius);
            cairo_set_line_width(cr, 6.0 + 5.0 * i);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
            cairo_stroke(cr);
        }
        RoundedRectangle(cr, RingInset, RingInset, w - 2 * RingInset, h - 2 * RingInset, RingRadius);
        cairo_set_line_width(cr, 6);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_stroke(cr);
    });
    return s;
}

// A white disc with its shadow a little to the lower right (cairo's y runs down); the disc's
// outline stays the current path.
void WhiteDisc(cairo_t* cr, double cx, double cy, double r, double shadowX, double shadowY) {
    // Needs an empty path on entry: with a current point set, cairo_arc would first draw a line
    // from it to the start of the circle.
    cairo_arc(cr, cx + shadowX, cy + shadowY, r, 0, 2 * Pi);
    cairo_set_source_rgba(cr, 0.18, 0.1, 0.18, 0.25);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * Pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The fill keeps the outline so that a caller can stroke it, as the knob does. A caller that
    // goes on to other shapes has to clear it with cairo_new_path first.
    cairo_fill_preserve(cr);
}

// The disc has a radius of 48 - 8 = 40, so even its shadow, 4 pixels lower, ends at 92 and is not
// cut off by the picture's 96. The thin stroke follows the outline that WhiteDisc leaves behind.
const SpritePtr& KnobSprite() {
    static const SpritePtr s = Sprite::Draw(96, 96, 1, [](cairo_t* cr, int w, int) {
        double c = w / 2.0;
        WhiteDisc(cr, c, c, c - 8, 2, 4);
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgba(cr, 0.23, 0.18, 0.29, 0.25);
        cairo_stroke(cr);
    });
    return s;
}

// Draws a new picture at each call; AddSwitch keeps the two results in statics.
SpritePtr SwitchSprite(bool on) {
    return Sprite::Draw(240, 128, 1, [on](cairo_t* cr, int w, int h) {
        RoundedRectangle(cr, 4, 8, w - 8, h - 16, (h - 16) / 2.0);
        SetColor(cr, on ? palette::Accent : Color::Hex(0xD9CBB8));
        cairo_fill(cr);
        double r = (h - 16) / 2.0 - 8;
        // The knob keeps 8 pixels from the pill's edge in either state. With a height of 128 the
        // pill is 112 high and r is 48, so the centre is at 4 + 8 + 48 = 60 when off and at 240 -
        // 60 = 180 when on.
        double cx = on ? w - 4 - 8 - r : 4 + 8 + r, cy = h / 2.0;
        WhiteDisc(cr, cx, cy, r, 2, 4);
        cairo_new_path(cr);
    });
}

// Both states share the white disc and its rim, and the on state adds a dot of radius 64 - 34 = 30
// in the middle. The pictures have the same outline, so one can lie exactly over the other.
SpritePtr ChoiceSprite(bool on) {
    return Sprite::Draw(128, 128, 1, [on](cairo_t* cr, int w, int) {
        double c = w / 2.0;
        cairo_arc(cr, c, c, c - 12, 0, 2 * Pi);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 8);
        SetColor(cr, on ? palette::Accent : Color::Hex(0xC9B8A6));
        cairo_stroke(cr);
        if (on) {
            cairo_arc(cr, c, c, c - 34, 0, 2 * Pi);
            SetColor(cr, palette::Accent);
            cairo_fill(cr);
        }
    });
}

// The play field's warm background, at the canvas's 16:9.
const SpritePtr& BackgroundSprite() {
    static const SpritePtr s = art::Background({24, 13.5f});
    return s;
}

const SpritePtr& PauseSprite() {
    static const SpritePtr s = Sprite::Draw(160, 160, 1, [](cairo_t* cr, int w, int) {
        double c = w / 2.0;
        WhiteDisc(cr, c, c, c - 12, 3, 5);
        cairo_new_path(cr);
        SetColor(cr, palette::Accent);
        // The bars sit evenly about the centre at 80: the left one covers 54 to 72, the right one
        // 88 to 106.
        RoundedRectangle(cr, c - 26, c - 30, 18, 60, 6);
        cairo_fill(cr);
        RoundedRectangle(cr, c + 8, c - 30, 18, 60, 6);
        cairo_fill(cr);
    });
    return s;
}

// A round white button with an arrow in the accent colour, pointing right (or left, mirrored).
const SpritePtr& ArrowSprite(bool right) {
    auto draw = [](bool toRight) {
        return Sprite::Draw(160, 160, 1, [toRight](cairo_t* cr, int w, int) {
            double c = w / 2.0;
            WhiteDisc(cr, c, c, c - 12, 3, 5);
            // Without this the disc's outline would still be in the path, and the stroke below
            // would draw a thick accent circle along with the arrow.
            cairo_new_path(cr);
            SetColor(cr, palette::Accent);
            // Mirrors the arrow by flipping its x offsets only. To the right it runs from 64 to a
            // tip at 104, to the left from 96 to a tip at 56; the shadow stays at the lower right
            // in both.
            double s = toRight ? 1 : -1;
            cairo_move_to(cr, c - s * 16, c - 32);
            cairo_line_to(cr, c + s * 24, c);
            cairo_line_to(cr, c - s * 16, c + 32);
            cairo_set_line_width(cr, 16);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        });
    };
    static const SpritePtr toRight = draw(true), toLeft = draw(false);
    return right ? toRight : toLeft;
}

// The ring's pulse, on real time so it moves in a paused game; "Reverse" runs it half a beat
// later, so neighbouring entries that gain the focus in turn do not pulse in step.
void WirePulse(engine::Animator& animator) {
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    auto pulse = [](float phase) {
        return engine::AnimationClip{1.2f,
                                     true,
                                     [phase](engine::GameObject& g, float t) {
                                         // The wave repeats whenever t grows by 1, so a phase of
                                         // 0.5 is its exact opposite: at t = 0 the plain pulse has
                                         // an alpha of 1 and the reversed one 0.6. The alpha stays
                                         // between these two, so the ring dims but does not
                                         // vanish.
                                         float wave = 0.5f + 0.5f * std::cos(2 * static_cast<float>(Pi) * (t + phase));
                                         if (auto* img = g.GetComponent<engine::Image>())
                                             img->color.a = 0.6f + 0.4f * wave;
                                     },
                                     {}};
    };
    animator.AddState("Pulse", pulse(0));
    animator.AddState("PulseReverse", pulse(0.5f));
    animator.SetDefaultState("Pulse");
    // The two transitions test the same ReverseRef parameter for opposite values, so its value
    // alone picks the state to run.
    animator.AddTransition({"", "PulseReverse", {{game::ButtonFocusComponent::ReverseRef, false, true}}, false});
    animator.AddTransition({"", "Pulse", {{game::ButtonFocusComponent::ReverseRef, false, false}}, false});
}

}  // namespace

// Turns an image into a nine-slice of the rounded picture with a corner radius in canvas units.
engine::Image* Rounded(engine::Image* image, float radius) {
    image->sprite = RoundSprite();
    image->type = engine::Image::Type::Sliced;
    image->border = {RoundBorder, RoundBorder, RoundBorder, RoundBorder};
    // Scales the fixed 40 pixel corner to the wanted radius. For a radius of 20 the multiplier is
    // 2, and the 44 pixel border then takes 22 canvas units. The radius must be above zero, since
    // it is the divisor.
    image->pixelsPerUnitMultiplier = RoundRadius / radius;
    return image;
}

engine::Image* AddImage(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size, Color color) {
    engine::RectTransform* rt = engine::CreateUiObject(name, parent);
    rt->SetAnchored({0.5f, 0.5f}, center, size);
    auto* image = rt->gameObject().AddComponent<engine::Image>();
    image->color = color;
    return image;
}

engine::RectTransform* AddCanvas(const std::string& name, int sortingOrder) {
    engine::RectTransform* rt = engine::CreateUiObject(name, nullptr);
    auto* canvas = rt->gameObject().AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    // Sized by the shorter side: a portrait window shows the menus as large as a landscape one
    // of the same width, and what is wider than the screen is fitted by its own parts.
    canvas->screenMatchMode = engine::Canvas::ScreenMatchMode::ShorterSide;
    // The raycaster gets the same order as the canvas, so that presses are sorted between canvases
    // the way the drawing is.
    rt->gameObject().AddComponent<engine::GraphicRaycaster>()->sortingOrder = sortingOrder;
    return rt;
}

engine::Image* AddBackground(engine::Transform* canvas) {
    engine::RectTransform* rt = engine::CreateUiObject("Background", canvas);
    rt->Stretch();
    auto* image = rt->gameObject().AddComponent<engine::Image>();
    image->sprite = BackgroundSprite();
    // The picture covers the whole canvas and is only decoration, so it must not take part in the
    // search for what was pressed.
    image->raycastTarget = false;
    rt->gameObject().AddComponent<CanvasBackground>();
    return image;
}

void FitInParent::Update() {
    auto* rect = gameObject().GetComponent<engine::RectTransform>();
    engine::RectTransform* parent = rect ? rect->parentRect() : nullptr;
    // Leaves the scale as it is when there is no parent rectangle to measure; a Content not yet
    // set is refused too, which also keeps zero out of the divisions below.
    if (!parent || Content.x <= 0 || Content.y <= 0) return;
    Vec2 room = parent->size();
    // The tighter axis decides and both axes get the same scale, so the content keeps its shape.
    // Content of 1260 x 860 in a room of 1080 x 1920 gives min(1, 0.857, 2.23) = 0.857. The room
    // is the parent's, which this scale does not change, so the result does not feed back into
    // itself.
    float scale = std::min({1.0f, room.x / Content.x, room.y / Content.y});
    // A fit that holds leaves the transform's change stamp alone.
    if (transform().localScale() != Vec2{scale, scale}) transform().SetLocalScale({scale, scale});
}

engine::Image* AddOrb(engine::Transform* parent, int level, Vec2 center, float diameter) {
    engine::Image* image = AddImage(parent, "Orb", center, {diameter, diameter}, Color{});
    // One picture per level for the whole run.
    static std::array<SpritePtr, art::MaximumLevel + 1> pictures;
    // A level out of range still gets a picture: 0 or less shows level 1, and anything too high
    // shows the highest. Slot 0 of the array stays empty, as levels count from 1.
    int l = std::clamp(level, 1, art::MaximumLevel);
    // Drawn when a level is first asked for, then reused by later orbs of that level.
    if (!pictures[static_cast<size_t>(l)]) pictures[static_cast<size_t>(l)] = art::Orb(l, false);
    image->sprite = pictures[static_cast<size_t>(l)];
    image->raycastTarget = false;
    return image;
}

engine::RectTransform* AddPanel(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size,
                                Color color) {
    engine::RectTransform* panel = engine::CreateUiObject(name, parent);
    panel->SetAnchored({0.5f, 0.5f}, center, size);
    engine::RectTransform* shadow = engine::CreateUiObject("Shadow", &panel->transform());
    // Negative insets push the shadow out past the panel: 30 and 42 on the left and right, 42
    // below and 18 above. The uneven pairs shift it by 6 to the right and 12 down.
    shadow->Stretch({-30, -42}, {-42, -18});
    auto* s = shadow->gameObject().AddComponent<engine::Image>();
    s->sprite = ShadowSprite();
    s->type = engine::Image::Type::Sliced;
    s->border = {ShadowBorder, ShadowBorder, ShadowBorder, ShadowBorder};
    // The shadow reaches beyond the panel and would otherwise catch presses meant for what lies
    // beside it.
    s->raycastTarget = false;
    // Created after the shadow so that it covers it. The panel's own object carries no image, and
    // content added to it later comes after both.
    engine::RectTransform* surface = engine::CreateUiObject("Surface", &panel->transform());
    surface->Stretch();
    Rounded(surface->gameObject().AddComponent<engine::Image>(), 40)->color = color;
    return panel;
}

engine::Text* AddText(engine::Transform* parent, const std::string& name, const std::string& text, Vec2 center,
                      Vec2 size, float fontSize, Color color, engine::Text::HorizontalAlign align) {
    engine::RectTransform* rt = engine::CreateUiObject(name, parent);
    rt->SetAnchored({0.5f, 0.5f}, center, size);
    auto* t = rt->gameObject().AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    return t;
}

void RuledText::OnDraw(engine::RenderContext& context, const engine::Affine2& toPixels, const engine::Rect& local,
                       Color color) {
    // Looked up again at each draw and not stored, which is how a change of language shows without
    // anyone setting the text anew.
    std::string shown = Shown(text);
    if (shown == text) {
        Text::OnDraw(context, toPixels, local, color);
        return;
    }
    // Drawn with the player's words, then the rules' own are put back.
    std::swap(text, shown);
    Text::OnDraw(context, toPixels, local, color);
    // Has to follow the draw: `text` must hold the rules' words again for whoever reads it, and
    // for the next lookup, which starts from them.
    std::swap(text, shown);
}

engine::Text* AddRuledText(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size, float fontSize,
                           Color color) {
    // The view starts with no text; the caller sets the rules' words on it.
    RegisterStrings();
    engine::RectTransform* rt = engine::CreateUiObject(name, parent);
    rt->SetAnchored({0.5f, 0.5f}, center, size);
    auto* t = rt->gameObject().AddComponent<RuledText>();
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

engine::Text* AddLabel(engine::Transform* parent, const std::string& name, const std::string& key, Vec2 center,
                       Vec2 size, float fontSize, Color color, engine::Text::HorizontalAlign align) {
    RegisterStrings();
    engine::Text* t = AddText(parent, name, {}, center, size, fontSize, color, align);
    // With an empty key no LocalizedText is attached, so the text starts empty and stays under the
    // caller's control.
    if (!key.empty()) t->gameObject().AddComponent<engine::LocalizedText>(StringTable, key);
    return t;
}

// Call it once per entry, as each call adds another ring and MenuComponent. The ring is a child of
// the entry and so follows its position and its growth when selected.
void AddFocusRing(engine::Selectable& entry, Vec2 size, float radius) {
    entry.gameObject().AddComponent<game::MenuComponent>();
    engine::RectTransform* ring = engine::CreateUiObject("Focus", &entry.transform());
    // 28 more in each direction leaves the ring 14 units outside the entry on every side.
    ring->SetAnchored({0.5f, 0.5f}, {0, 0}, size + Vec2{28, 28});
    auto* image = ring->gameObject().AddComponent<engine::Image>();
    image->sprite = RingSprite();
    image->type = engine::Image::Type::Sliced;
    image->border = {RingBorder, RingBorder, RingBorder, RingBorder};
    // The corner grows by the same 14 units as the sides, which keeps the gap even around the
    // bend. An entry with a radius of 40 gets a ring radius of 54, so the multiplier is 48 / 54,
    // about 0.89.
    image->pixelsPerUnitMultiplier = RingRadius / (radius + 14);
    image->color = palette::Focus;
    image->raycastTarget = false;
    ring->gameObject().AddComponent<game::ButtonFocusComponent>();
    WirePulse(*ring->gameObject().AddComponent<engine::Animator>());
    // Entries start without the focus, so the marker starts hidden.
    ring->gameObject().SetActive(false);
}

engine::Button* AddButton(engine::Transform* parent, const std::string& name, const std::string& key, Vec2 center,
                          Vec2 size, ButtonStyle style) {
    // The button is the whole group (shadow, face, label, focus ring), so it grows as one.
    engine::RectTransform* root = engine::CreateUiObject(name, parent);
    root->SetAnchored({0.5f, 0.5f}, center, size);
    // A little less than half the height, so the ends keep a short straight edge: a button 104
    // high gets a radius of 40, where a full pill would have 52.
    float radius = size.y / 2.6f;
    engine::RectTransform* shadow = engine::CreateUiObject("Shadow", &root->transform());
    // A tight, light shadow a little below the face.
    const float spread = ShadowSpread / 3;
    // The shadow reaches 14 units out on the left, 18 on the right, 23 below and 11 above, that
    // is, 16 on average, moved 2 to the right and 6 down.
    shadow->Stretch({-spread + 2, -spread - 7}, {-spread - 2, -spread + 5});
    auto* s = shadow->gameObject().AddComponent<engine::Image>();
    s->sprite = ShadowSprite();
    s->type = engine::Image::Type::Sliced;
    s->border = {ShadowBorder, ShadowBorder, ShadowBorder, ShadowBorder};
    // Must match the division by 3 in `spread`: the blur of 48 pixels shrinks to 16 units, the
    // same distance the shadow is pushed out.
    s->pixelsPerUnitMultiplier = 3;
    s->color = Color{1, 1, 1, 0.45f};
    s->raycastTarget = false;
    Color fill = style == ButtonStyle::Primary ? palette::Accent
                 : style == ButtonStyle::Light ? palette::Light
                                               : palette::Secondary;
    engine::Image* face = Rounded(AddImage(&root->transform(), "Face", {0, 0}, size, fill), radius);
    auto* button = root->gameObject().AddComponent<engine::Button>();
    // The button sits on the root, which has no image of its own, so the face stands in as its
    // graphic.
    button->targetGraphic = face;
    button->selectedScale = 1.06f;
    // The text box leaves 20 units free at each side and 8 above and below, and the font follows
    // the height: 46 for a button 100 high. White text is kept for the accent fill, since the
    // other two fills are pale.
    AddLabel(&root->transform(), "Label", key, {0, 2}, size - Vec2{40, 16}, size.y * 0.46f,
             style == ButtonStyle::Primary ? Color{1, 1, 1, 1} : palette::Ink);
    AddFocusRing(*button, size, radius);
    return button;
}

namespace {
// The on picture lies over the off picture at the same size and hides it while shown, so the
// toggle only has to show or hide this one mark. The mark ignores presses, which leaves them to
// the back image that carries the toggle.
engine::Toggle* AddToggleWith(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size, SpritePtr off,
                              SpritePtr on) {
    engine::Image* back = AddImage(parent, name, center, size, Color{});
    back->sprite = std::move(off);
    auto* toggle = back->gameObject().AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    toggle->selectedScale = 1.08f;
    engine::Image* mark = AddImage(&back->transform(), "On", {0, 0}, size, Color{});
    mark->sprite = std::move(on);
    mark->raycastTarget = false;
    toggle->graphic = mark;
    AddFocusRing(*toggle, size, size.y / 2);
    return toggle;
}
}  // namespace

engine::Toggle* AddSwitch(engine::Transform* parent, const std::string& name, Vec2 center) {
    static const SpritePtr off = SwitchSprite(false), on = SwitchSprite(true);
    return AddToggleWith(parent, name, center, {112, 60}, off, on);
}

// Only builds the one toggle; a choice knows nothing of its partner, so the caller has to keep
// just one of a pair on.
engine::Toggle* AddChoice(engine::Transform* parent, const std::string& name, Vec2 center) {
    static const SpritePtr off = ChoiceSprite(false), on = ChoiceSprite(true);
    return AddToggleWith(parent, name, center, {60, 60}, off, on);
}

engine::Slider* AddSlider(engine::Transform* parent, const std::string& name, Vec2 center, float width) {
    const float height = 44, knob = 56;
    engine::RectTransform* root = engine::CreateUiObject(name, parent);
    root->SetAnchored({0.5f, 0.5f}, center, {width, height});
    auto* slider = root->gameObject().AddComponent<engine::Slider>();
    // The root takes the presses along the whole bar.
    auto* hit = root->gameObject().AddComponent<engine::Image>();
    // Fully transparent, there only to be hit. The track, the fill and the handle all refuse
    // presses, so the root gets them wherever they land.
    hit->color = Color{1, 1, 1, 0};
    engine::Image* track = Rounded(AddImage(&root->transform(), "Track", {0, 0}, {width, 22}, palette::Secondary), 11);
    track->raycastTarget = false;
    engine::RectTransform* fillArea = engine::CreateUiObject("Fill Area", &root->transform());
    fillArea->SetAnchored({0.5f, 0.5f}, {0, 0}, {width, 22});
    engine::RectTransform* fill = engine::CreateUiObject("Fill", &fillArea->transform());
    Rounded(fill->gameObject().AddComponent<engine::Image>(), 11)->color = palette::Accent;
    fill->gameObject().GetComponent<engine::Image>()->raycastTarget = false;
    engine::RectTransform* slide = engine::CreateUiObject("Handle Slide Area", &root->transform());
    // Insets the handle's path by 56 / 2 - 6 = 22 units at each end. On a slider 400 wide its
    // centre runs from 22 to 378, and the knob sticks out 6 units past the track at either end.
    slide->Stretch({knob / 2 - 6, 0}, {knob / 2 - 6, 0});
    engine::RectTransform* handle = engine::CreateUiObject("Handle", &slide->transform());
    // Both anchors share one point, so the knob keeps its fixed size of 56 while the slider moves
    // it along the slide area.
    handle->anchorMin = {0, 0.5f};
    handle->anchorMax = {0, 0.5f};
    handle->sizeDelta = {knob, knob};
    auto* handleImage = handle->gameObject().AddComponent<engine::Image>();
    handleImage->sprite = KnobSprite();
    handleImage->raycastTarget = false;
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = handleImage;
    // Sized to clear the knob, which is taller than the bar and overhangs its ends; a radius of
    // half the height makes the ring a pill.
    AddFocusRing(*slider, {width + 40, knob + 8}, (knob + 8) / 2);
    return slider;
}

// Gets no focus ring, in keeping with the navigation mode that takes it out of the menu's moves.
engine::Button* AddPauseButton(engine::Transform* parent, Vec2 center) {
    engine::Image* image = AddImage(parent, "PauseButton", center, {112, 112}, Color{});
    image->sprite = PauseSprite();
    auto* button = image->gameObject().AddComponent<engine::Button>();
    button->targetGraphic = image;
    // A touch control, not a menu entry: moves never land on it.
    button->navigation.mode = engine::Navigation::Mode::None;
    return button;
}

engine::Button* AddArrowButton(engine::Transform* parent, const std::string& name, Vec2 center, bool right) {
    engine::Image* image = AddImage(parent, name, center, {104, 104}, Color{});
    image->sprite = ArrowSprite(right);
    auto* button = image->gameObject().AddComponent<engine::Button>();
    button->targetGraphic = image;
    button->navigation.mode = engine::Navigation::Mode::None;
    return button;
}

engine::Button* AddTopPauseButton(engine::Transform* parent) {
    engine::Button* button = AddPauseButton(parent, {});
    auto* place = button->gameObject().AddComponent<PlaceByOrientation>();
    place->LandscapeAnchor = {1, 1};
    // Measured from the corner to the button's centre: with a half width of 56 this leaves 29
    // units to each edge.
    place->LandscapePosition = {-85, -85};
    place->PortraitAnchor = {0.5f, 1};
    place->PortraitPosition = {0, -85};
    // Run once by hand so that the button is in place from the start and not in the middle of its
    // parent until the first update.
    place->Update();
    return button;
}

void PlaceByOrientation::Update() {
    auto* rect = gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    bool portrait = engine::Screen::orientation() == engine::ScreenOrientation::Portrait;
    // Anchors are set before the position, which is counted from them. Both get the same point, so
    // the rectangle keeps its size. This is written at every update, so a position set elsewhere
    // does not last.
    rect->anchorMin = rect->anchorMax = portrait ? PortraitAnchor : LandscapeAnchor;
    rect->anchoredPosition = portrait ? PortraitPosition : LandscapePosition;
}

WindowParts AddWindowFrame(engine::Transform* canvas, const std::string& name, Vec2 panelSize) {
    engine::RectTransform* root = engine::CreateUiObject(name, canvas);
    root->Stretch();
    auto* backdrop = root->gameObject().AddComponent<engine::Image>();
    backdrop->color = palette::Backdrop;
    // Hidden at the start, as every window starts.
    root->gameObject().AddComponent<engine::GraphicRaycaster>()->SetEnabled(false);
    // An alpha of 0 only hides the window while its object stays active; the raycaster switched
    // off above is what keeps the screen-wide backdrop from taking presses meant for the scene.
    root->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0;
    // Between the backdrop and the panel: shrinks the panel into a window narrower than it.
    engine::RectTransform* fit = engine::CreateUiObject("Fit", &root->transform());
    fit->Stretch();
    // The extra 60 keeps 30 units free on each side before any shrinking. The fit has its own
    // object so that whatever the fade does to the panel cannot overwrite the fitted scale.
    fit->gameObject().AddComponent<FitInParent>()->Content = panelSize + Vec2{60, 60};
    engine::RectTransform* panel = AddPanel(&fit->transform(), "Panel", {0, 0}, panelSize);
    game::WirePopupFade(*root->gameObject().AddComponent<engine::Animator>(), 0.25f, &panel->gameObject());
    return {&root->gameObject(), panel};
}

}  // namespace content::ui
