/*
 * Builds the tutorial window: three pictures with captions, a longer text and two buttons. The
 * pictures are drawn with cairo on first use and kept for later windows, while the captions come
 * from the string table by key. AddTutorialWindow assembles everything on one panel and gives the
 * window two callbacks, through which it reads and clears the tutorial setting. MouseCaption keeps
 * running afterwards and matches its label to the current mouse mode.
 */
#include "content/TutorialPopup.h"

#include <cmath>
#include <memory>

#include <cairo.h>

#include "content/OrbArt.h"
#include "content/Strings.h"
#include "content/UiKit.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "game/scenes/TutorialWindow.h"
#include "game/settings/SettingsController.h"

namespace content {
namespace {

using namespace ui;
using engine::Vec2;
using SpritePtr = std::shared_ptr<const engine::Sprite>;
constexpr double Pi = 3.14159265358979323846;

// A key cap: a rounded light face on a darker base, with its legend drawn by `legend`.
template <class F>
void KeyCap(cairo_t* cr, double x, double y, double w, double h, F legend) {
    // The base ends 8 units below the face, and that strip is what makes the key look raised. With
    // y = 16 and h = 96 the base reaches from 22 to 112 and the face from 16 to 104. The base is
    // drawn first so that the face covers the rest of it.
    art::RoundedRectangle(cr, x, y + 6, w, h - 6, 14);
    art::SetColor(cr, engine::Color::Hex(0xC9B8A6));
    cairo_fill(cr);
    art::RoundedRectangle(cr, x, y, w, h - 8, 14);
    art::SetColor(cr, engine::Color::Hex(0xFFFDF9));
    // Preserving the path lets the stroke below outline the same face without building it again.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    art::SetColor(cr, engine::Color::Hex(0xB8A48F));
    cairo_stroke(cr);
    art::SetColor(cr, palette::Ink);
    // The legend gets the centre of the face, not of the whole key: for a cap at 8, 16 of 100 by
    // 96 that is 58, 60. The ink colour is already set, so a legend need not choose one.
    legend(x + w / 2, y + (h - 8) / 2);
}

// The mouse, its left button lit: moving it moves the dropper, a click drops.
const SpritePtr& MouseSprite() {
    // The static is initialized on the first call only; later calls return the same sprite.
    static const SpritePtr s = engine::Sprite::Draw(160, 200, 1, [](cairo_t* cr, int w, int h) {
        // The body is 100 by 160 inside a 160 by 200 picture. The 30 units left free on either
        // side hold the arrows drawn at the end.
        double x = 30, y = 20, mw = w - 60, mh = h - 40;
        art::RoundedRectangle(cr, x, y, mw, mh, mw / 2);
        art::SetColor(cr, engine::Color::Hex(0xFFFDF9));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 5);
        art::SetColor(cr, palette::Ink);
        cairo_stroke(cr);
        // The left button.
        cairo_move_to(cr, x + mw / 2, y + mh * 0.42);
        cairo_line_to(cr, x + mw / 2, y);
        // The negative arc runs from the top, (80, 20), round the left corner to (30, 70), a
        // quarter circle. A plain cairo_arc with these angles would go the other way, through
        // three quarters of the circle.
        cairo_arc_negative(cr, x + mw / 2, y + mw / 2, mw / 2, -Pi / 2, Pi);
        cairo_line_to(cr, x, y + mh * 0.42);
        cairo_close_path(cr);
        art::SetColor(cr, palette::Accent);
        cairo_fill(cr);
        // The dividing lines come after the accent fill, which would otherwise cover half their
        // width. They still use the outline's line width of 5.
        cairo_move_to(cr, x, y + mh * 0.42);
        cairo_line_to(cr, x + mw, y + mh * 0.42);
        cairo_move_to(cr, x + mw / 2, y + mh * 0.42);
        cairo_line_to(cr, x + mw / 2, y);
        art::SetColor(cr, palette::Ink);
        cairo_stroke(cr);
        // Its sideways moves.
        for (double side : {-1.0, 1.0}) {
            // For the right side the tip lies at 156 and the base at 138, clear of the body's edge
            // at 130; the left side mirrors this with 4 and 22.
            double tip = w / 2.0 + side * (w / 2.0 - 4), base = tip - side * 18;
            cairo_move_to(cr, tip, h * 0.7);
            cairo_line_to(cr, base, h * 0.7 - 12);
            cairo_line_to(cr, base, h * 0.7 + 12);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    });
    return s;
}

void Arrow(cairo_t* cr, double cx, double cy, double side) {
    // `side` is 1 for an arrow to the right and -1 for one to the left. Around cx = 58 the left
    // arrow has its tip at 42 and its base at 68. It fills with the current colour, which KeyCap
    // has set to ink.
    cairo_move_to(cr, cx + side * 16, cy);
    cairo_line_to(cr, cx - side * 10, cy - 16);
    cairo_line_to(cr, cx - side * 10, cy + 16);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The arrow keys (and A, D) that move the dropper.
const SpritePtr& ArrowKeysSprite() {
    static const SpritePtr s = engine::Sprite::Draw(240, 120, 1, [](cairo_t* cr, int, int) {
        // The widths add up to the picture's 240: a margin of 8, a cap of 100, a gap of 24, a cap
        // of 100 and a margin of 8.
        KeyCap(cr, 8, 16, 100, 96, [cr](double cx, double cy) { Arrow(cr, cx, cy, -1); });
        KeyCap(cr, 132, 16, 100, 96, [cr](double cx, double cy) { Arrow(cr, cx, cy, 1); });
    });
    return s;
}

// The space bar that drops the orb.
const SpritePtr& SpaceSprite() {
    static const SpritePtr s = engine::Sprite::Draw(300, 120, 1, [](cairo_t* cr, int w, int) {
        KeyCap(cr, 8, 16, w - 16, 96, [cr](double cx, double cy) {
            // The cap's outline left the line width at 3, so the bracket sets its own.
            cairo_set_line_width(cr, 6);
            cairo_move_to(cr, cx - 50, cy - 8);
            cairo_line_to(cr, cx - 50, cy + 10);
            cairo_line_to(cr, cx + 50, cy + 10);
            cairo_line_to(cr, cx + 50, cy - 8);
            cairo_stroke(cr);
        });
    });
    return s;
}

void Picture(engine::Transform* parent, const char* name, const SpritePtr& sprite, Vec2 center, Vec2 size) {
    engine::RectTransform* rt = engine::CreateUiObject(name, parent);
    // The centre is an offset from the middle of the parent. The sizes passed in keep each
    // drawing's proportions, as 160 by 200 becomes 112 by 140; others would not fit the sprite's
    // shape.
    rt->SetAnchored({0.5f, 0.5f}, center, size);
    auto* image = rt->gameObject().AddComponent<engine::Image>();
    image->sprite = sprite;
    image->raycastTarget = false;
}

// The mouse's caption says how the pointer drops in the mode the settings choose (follow or
// drag), and changes with that choice while the tutorial is open.
class MouseCaption final : public engine::Component {
public:
    void Update() override {
        auto* settings = game::SettingsController::Instance();
        // Without a settings controller the caption falls back to the follow mode.
        bool drag = settings && settings->Settings().MouseControlIsDrag().Value();
        const char* key = drag ? "TutorialDrag" : "TutorialMouse";
        auto* caption = gameObject().GetComponent<engine::LocalizedText>();
        // The label must sit on the same object as this component. Its reference is set only when
        // the key differs, not on each update.
        if (caption && caption->String.key() != key) caption->String.SetReference(StringTable, key);
    }
};

}  // namespace

game::TutorialWindow* AddTutorialWindow(engine::Transform* canvas, bool opensByItself) {
    engine::RectTransform* panel = nullptr;
    // AddWindow fills in `panel`, which is used right after it as the parent of all that follows.
    auto* w = AddWindow<game::TutorialWindow>(canvas, "TutorialWindow", {1240, 860}, {game::PopupType::Loose}, panel);
    w->OpensByItself = opensByItself;
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", "TutorialTitle", {0, 350}, {900, 100}, 68);
    // What moves and drops, in pictures with their captions.
    Picture(p, "MousePicture", MouseSprite(), {-400, 185}, {112, 140});
    // The caption starts with the text for the follow mode, and MouseCaption replaces it if the
    // settings say drag.
    AddLabel(p, "MouseCaption", "TutorialMouse", {-400, 80}, {360, 60}, 30, palette::InkSoft)
        ->gameObject()
        .AddComponent<MouseCaption>();
    Picture(p, "ArrowKeysPicture", ArrowKeysSprite(), {0, 185}, {200, 100});
    AddLabel(p, "ArrowKeysCaption", "TutorialKeys", {0, 80}, {360, 60}, 30, palette::InkSoft);
    Picture(p, "SpacePicture", SpaceSprite(), {400, 185}, {250, 100});
    AddLabel(p, "SpaceCaption", "TutorialSpace", {400, 80}, {360, 60}, 30, palette::InkSoft);
    engine::Text* text = AddLabel(p, "Text", "TutorialText", {0, -110}, {1100, 280}, 34, palette::Ink,
                                  engine::Text::HorizontalAlign::Left);
    text->verticalAlignment = engine::Text::VerticalAlign::Middle;
    engine::Button* ok = AddButton(p, "Ok", "TutorialOk", {-230, -340}, {420, 100});
    ok->onClick.Add(w, &game::TutorialWindow::Close);
    ok->cancels = true;  // Esc closes it for now, as the button does
    AddButton(p, "NeverAgain", "TutorialNeverAgain", {230, -340}, {420, 100}, ButtonStyle::Secondary)
        ->onClick.Add(w, &game::TutorialWindow::CloseForGood);
    // Both callbacks look the controller up when they are called and capture nothing, so the
    // window can be built before the controller exists. Without one, the tutorial counts as
    // disabled.
    w->TutorialEnabled = [] {
        auto* settings = game::SettingsController::Instance();
        return settings && settings->Settings().TutorialEnabled().Value();
    };
    w->DisableTutorial = [] {
        auto* settings = game::SettingsController::Instance();
        if (!settings) return;
        // The reference matters: the value is changed in the settings record itself, and only then
        // is that same setting saved.
        auto& tutorial = settings->Record().TutorialEnabled();
        tutorial.SetValue(false);
        settings->SaveSetting(tutorial);
    };
    return w;
}

}  // namespace content
