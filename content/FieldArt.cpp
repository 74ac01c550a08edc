/*
 * Draws the play field's pictures with Cairo: background, jar, loss line, panel, characters,
 * charge bar, combination wheel and special orbs. Each public function turns a size in world units
 * into pixels at its own scale and passes a drawing lambda to the sprite class, in whose space y
 * grows downwards. The private helpers either leave a path for the caller to paint or paint one
 * part of a character, sharing a small record of where it stands. Painting order matters
 * throughout, since later shapes cover earlier ones. The background alone is remembered between
 * calls; the others are drawn anew each time.
 */
#include "content/FieldArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "content/OrbArt.h"

namespace content::art {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr engine::Color Ink = engine::Color::Hex(0x3B2A2E);

// Rounds up so that no part of the shape is cut off, and never goes below one pixel: 0.16 units at
// 64 pixels per unit is 10.24, which gives 11, while a zero or negative size gives 1.
int Pixels(float units, float ppu) { return std::max(1, static_cast<int>(std::ceil(units * ppu))); }

// Leaves the ellipse as a path for the caller to fill or stroke. The scaling is undone before
// returning, so a later stroke has an even width instead of being stretched with the ellipse. Both
// radii must be non-zero, because Cairo cannot work with a scale of zero.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
    cairo_restore(cr);
}

// The jar's outline: down the left side, round the bottom corners, up the right side; `grow`
// pushes it outwards (the outer edge of the glass).
void JarOutline(cairo_t* cr, double x0, double y0, double w, double h, double grow, double corner) {
    // The top stays at y0 whatever `grow` is, because the jar is open there. Growing the radius
    // along with the sides keeps the inner and outer corners on one centre, so the glass is
    // equally thick round the bend: corner 0.25 and wall 0.2 give an outer radius of 0.45. The
    // path is left open at the top.
    double left = x0 - grow, right = x0 + w + grow, bottom = y0 + h + grow, r = corner + grow;
    cairo_move_to(cr, left, y0);
    cairo_line_to(cr, left, bottom - r);
    cairo_arc_negative(cr, left + r, bottom - r, r, Pi, Pi / 2);
    cairo_line_to(cr, right - r, bottom);
    cairo_arc_negative(cr, right - r, bottom - r, r, Pi / 2, 0);
    cairo_line_to(cr, right, y0);
}

// The horn is shaped in units of `u`, with its base at y 0.1 and its tip at a negative y, above
// `top`. The evil look moves the tip further out and up, which makes the horn longer and more
// swept.
void Horns(cairo_t* cr, double cx, double top, double u, const CharacterLook& look) {
    // Drawn once pointing outwards to the right, and mirrored for the left horn.
    double tipX = look.evil ? 0.2 : 0.09, tipY = look.evil ? -0.27 : -0.17;
    for (double side : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, cx + side * 0.27 * u, top);
        // A negative x scale mirrors the horn for the left side. The matrix is restored before
        // painting, so the outline's width is measured in pixels and not in horn units.
        cairo_scale(cr, side * u, u);
        cairo_move_to(cr, -0.1, 0.1);
        cairo_curve_to(cr, -0.09, -0.04, tipX - 0.08, tipY + 0.03, tipX, tipY);
        cairo_curve_to(cr, tipX + 0.01, tipY + 0.12, 0.12, 0.0, 0.1, 0.1);
        cairo_close_path(cr);
        cairo_restore(cr);
        SetColor(cr, look.accent);
        cairo_fill_preserve(cr);
        SetColor(cr, look.accent.Scaled(0.6f));
        cairo_set_line_width(cr, 0.035 * u);
        cairo_stroke(cr);
    }
}

// Paints the line twice, first darker and 1.35 times as wide, then in its own colour, so the
// darker one shows as an outline. A width of 20 pixels gets a 27 pixel line beneath it, a rim of
// 3.5 on each side. The path is laid again because stroking clears it.
void Limb(cairo_t* cr, double x1, double y1, double x2, double y2, double width, engine::Color c) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    SetColor(cr, c.Scaled(0.6f));
    cairo_set_line_width(cr, width * 1.35);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    SetColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Where a character stands on its picture: the unit (pixels per world unit), the body's centre
// and radius, and whether it is in its reaching pose.
struct Figure {
    // All lengths here are in pixels; the drawing helpers multiply their world-unit offsets by
    // `u`, so a change of resolution keeps the proportions.
    double u, cx, cy, R;
    bool reaching;
};

// The feet are centred slightly above the body's lowest point and painted before it, so the body
// covers their upper part and the toes show below.
void ShadowAndFeet(cairo_t* cr, const Figure& f, const CharacterLook& look) {
    const double u = f.u, cx = f.cx, cy = f.cy, R = f.R;
    Ellipse(cr, cx + 0.04 * u, cy + R + 0.02 * u, 0.4 * u, 0.08 * u);
    cairo_set_source_rgba(cr, 0.3, 0.15, 0.1, 0.18);
    cairo_fill(cr);
    for (double side : {-1.0, 1.0}) {
        Ellipse(cr, cx + side * 0.22 * u, cy + R - 0.04 * u, 0.14 * u, 0.09 * u);
        SetColor(cr, look.body.Scaled(0.75f));
        cairo_fill(cr);
    }
}

// Resting at the sides, or raised and reaching out for the orb on its way.
void Arms(cairo_t* cr, const Figure& f, const CharacterLook& look) {
    // The shoulders start 0.42 units from the centre, inside the body's radius of 0.5, and are
    // hidden when the body is painted over them. A raised arm ends at 0.72 units, and with its
    // thickness reaches about 0.81 of the 0.85 units between the centre and the picture's edge, so
    // a longer reach would be cut off.
    const double u = f.u, cx = f.cx, cy = f.cy;
    for (double side : {-1.0, 1.0}) {
        double sx = cx + side * 0.42 * u, sy = cy + 0.08 * u;
        double ex = f.reaching ? cx + side * 0.72 * u : cx + side * 0.6 * u;
        double ey = f.reaching ? cy - 0.2 * u : cy + 0.3 * u;
        Limb(cr, sx, sy, ex, ey, 0.13 * u, look.body.Scaled(0.92f));
    }
}

// The round body, lit from the upper left, with a paler belly.
void Body(cairo_t* cr, const Figure& f, const CharacterLook& look) {
    const double u = f.u, cx = f.cx, cy = f.cy, R = f.R;
    // The small inner circle sits up and to the left but wholly inside the outer one, which gives
    // a smooth ball-like shade without a cone-shaped edge.
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - 0.18 * u, cy - 0.22 * u, 0.05 * u, cx, cy, R);
    // Moves each channel 40 percent of the way to white, so 0.5 becomes 0.7 and a channel already
    // at 1 stays there.
    engine::Color light{look.body.r + (1 - look.body.r) * 0.4f, look.body.g + (1 - look.body.g) * 0.4f,
                        look.body.b + (1 - look.body.b) * 0.4f, 1};
    cairo_pattern_add_color_stop_rgb(g, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(g, 1, look.body.r * 0.9, look.body.g * 0.9, look.body.b * 0.9);
    cairo_arc(cr, cx, cy, R, 0, 2 * Pi);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so ours can be released as soon as it
    // has been set as the source.
    cairo_pattern_destroy(g);
    SetColor(cr, look.body.Scaled(0.55f));
    cairo_set_line_width(cr, 0.045 * u);
    cairo_stroke(cr);
    Ellipse(cr, cx, cy + 0.2 * u, 0.27 * u, 0.2 * u);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
    cairo_fill(cr);
}

// One eye, on the left (side -1) or the right (+1); it looks down at the orb when reaching.
void Eye(cairo_t* cr, const Figure& f, const CharacterLook& look, double side) {
    const double u = f.u;
    double ex = f.cx + side * 0.18 * u, ey = f.cy - 0.1 * u;
    Ellipse(cr, ex, ey, 0.1 * u, 0.12 * u);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill_preserve(cr);
    SetColor(cr, Ink);
    cairo_set_line_width(cr, 0.025 * u);
    cairo_stroke(cr);
    // Pupil and glint are both lowered by this amount, so the gaze moves as one.
    double look_down = f.reaching ? 0.04 * u : 0;
    // The factor of minus `side` brings each pupil a little towards the middle of the face. The
    // glint below leaves `side` out, so both eyes catch the light on the same side.
    cairo_arc(cr, ex + side * -0.015 * u, ey + 0.02 * u + look_down, 0.055 * u, 0, 2 * Pi);
    SetColor(cr, Ink);
    cairo_fill(cr);
    cairo_arc(cr, ex - 0.03 * u, ey - 0.01 * u + look_down, 0.018 * u, 0, 2 * Pi);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    if (look.evil) {
        // Mischievous brows.
        // Low at the middle, high at the outside: a scheming frown.
        cairo_move_to(cr, ex - side * 0.13 * u, ey - 0.11 * u);
        cairo_line_to(cr, ex + side * 0.1 * u, ey - 0.23 * u);
        SetColor(cr, Ink);
        cairo_set_line_width(cr, 0.04 * u);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

// A friendly smile, or a wide grin with teeth.
void Mouth(cairo_t* cr, const Figure& f, const CharacterLook& look) {
    const double u = f.u, cx = f.cx;
    double my = f.cy + 0.1 * u;
    if (look.evil) {
        OpenMouth(cr, cx, my, 0.22 * u, 0.2 * u, engine::Color::Hex(0x3A1F4D), 0.025 * u);
        // Two white teeth pointing down, mirrored about the middle and painted over the open
        // mouth. This grin is the same in both poses.
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, cx + side * 0.13 * u, my + 0.015 * u);
            cairo_line_to(cr, cx + side * 0.08 * u, my + 0.09 * u);
            cairo_line_to(cr, cx + side * 0.04 * u, my + 0.03 * u);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_fill(cr);
        }
    } else {
        cairo_move_to(cr, cx - 0.12 * u, my);
        // Lower control points deepen the smile in the reaching pose. The curve sinks to three
        // quarters of their depth, so 0.1 gives a dip of 0.075 units and 0.14 gives 0.105.
        cairo_curve_to(cr, cx - 0.06 * u, my + (f.reaching ? 0.14 : 0.1) * u, cx + 0.06 * u,
                       my + (f.reaching ? 0.14 : 0.1) * u, cx + 0.12 * u, my);
        SetColor(cr, Ink);
        cairo_set_line_width(cr, 0.035 * u);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

void Cheeks(cairo_t* cr, const Figure& f) {
    const double u = f.u;
    for (double side : {-1.0, 1.0}) {
        Ellipse(cr, f.cx + side * 0.32 * u, f.cy + 0.06 * u, 0.07 * u, 0.045 * u);
        cairo_set_source_rgba(cr, 1, 0.45, 0.6, 0.35);
        cairo_fill(cr);
    }
}

}  // namespace

std::shared_ptr<engine::Sprite> Background(engine::Vec2 size) {
    const float ppu = 40;
    // Pictures are matched by pixel size, not by the size asked for: at 40 pixels per unit, widths
    // of 10.01 and 10.02 both round up to 401 and share one picture.
    const int width = Pixels(size.x, ppu), height = Pixels(size.y, ppu);
    // Every scene asks again for the sizes it asked for before (a restart, a way back to the
    // title), and the picture is the costliest thing a scene's building draws: the last few
    // stay made. (Sprites do not change once made, so one may be shown in several places.)
    struct Kept {
        int width, height;
        std::shared_ptr<engine::Sprite> sprite;
    };
    // Lives for the whole run and has no lock, so this function is to be called from one thread.
    static std::vector<Kept> kept;
    for (const Kept& k : kept)
        if (k.width == width && k.height == height) return k.sprite;
    auto sprite = engine::Sprite::Draw(width, height, ppu, [ppu](cairo_t* cr, int w, int h) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
        engine::Color top = engine::Color::Hex(0xFFF5E1), bottom = engine::Color::Hex(0xFFCFAE);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // A faint pattern of large dots, every other row shifted.
        double step = 2.3 * ppu;
        // Rows lie 0.866 of a step apart, half the square root of three, and odd rows move by half
        // a step, so neighbouring dots are equally far apart in all directions: 92 pixels along a
        // row, with rows about 80 apart. Both loops run one step past the edges so that dots cut
        // by the border are drawn too.
        int row = 0;
        for (double y = step * 0.4; y < h + step; y += step * 0.8660254, ++row)
            for (double x = (row % 2 ? step / 2 : 0); x < w + step; x += step) {
                cairo_arc(cr, x, y, 0.5 * ppu, 0, 2 * Pi);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.2);
                cairo_fill(cr);
            }
    });
    constexpr size_t KeptPictures = 4;  // the view's and the canvases' sizes, and a resize's
    // The picture drawn longest ago leaves first, even if it was asked for a moment ago, since a
    // hit does not change the order. Holders of the dropped sprite keep it alive through their own
    // pointers.
    if (kept.size() == KeptPictures) kept.erase(kept.begin());
    // An empty result is handed back but not kept, so the next request for that size tries again.
    if (sprite) kept.push_back({width, height, sprite});
    return sprite;
}

std::shared_ptr<engine::Sprite> JarBack(engine::Vec2 inner, float wall) {
    // The margin holds the wall plus half a unit for the rim and the shadow. Scale and margin must
    // match those of the front picture, or the two halves of the jar will not line up. An inner
    // width of 4 with a wall of 0.2 makes a picture 5.4 units wide.
    const float ppu = 64, margin = wall + 0.5f;
    return engine::Sprite::Draw(
        Pixels(inner.x + 2 * margin, ppu), Pixels(inner.y + 2 * margin, ppu), ppu, [=](cairo_t* cr, int w, int h) {
            double x0 = margin * ppu, y0 = (h - inner.y * ppu) / 2, iw = inner.x * ppu, ih = inner.y * ppu;
            (void)w;
            // Soft shadow of the jar on the background.
            JarOutline(cr, x0 + 0.12 * ppu, y0 + 0.18 * ppu, iw, ih, wall * ppu, 0.25 * ppu);
            // The outline is open at the top; closing it draws the straight edge across the mouth.
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 0.45, 0.25, 0.15, 0.16);
            cairo_fill(cr);
            // The back glass, a little brighter towards the top.
            JarOutline(cr, x0, y0, iw, ih, wall * ppu, 0.25 * ppu);
            cairo_close_path(cr);
            // The gradient runs over the inner height only. Below that, in the jar's floor, the
            // last colour simply continues.
            cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y0 + ih);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.5);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.93, 0.97, 1, 0.62);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        });
}

std::shared_ptr<engine::Sprite> JarFront(engine::Vec2 inner, float wall) {
    const float ppu = 64, margin = wall + 0.5f;
    return engine::Sprite::Draw(
        Pixels(inner.x + 2 * margin, ppu), Pixels(inner.y + 2 * margin, ppu), ppu, [=](cairo_t* cr, int w, int h) {
            (void)w;
            double x0 = margin * ppu, y0 = (h - inner.y * ppu) / 2, iw = inner.x * ppu, ih = inner.y * ppu;
            double t = wall * ppu;
            // The glass itself: between the outer and the inner outline.
            JarOutline(cr, x0, y0, iw, ih, t, 0.25 * ppu);
            // Leads the outer outline across the right wall's top to the inner edge. The inner
            // outline then starts a path of its own, so the two together enclose the walls and the
            // floor.
            cairo_line_to(cr, x0 + iw, y0);
            JarOutline(cr, x0, y0, iw, ih, 0, 0.25 * ppu);
            cairo_close_path(cr);
            // Both outlines run in the same direction, so the winding rule would fill the jar's
            // inside as well. Even-odd counts the inside twice and leaves it empty. The rule is
            // set back afterwards for the shapes that follow.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_set_source_rgba(cr, 0.86, 0.94, 1.0, 0.55);
            cairo_fill(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            // Its edges.
            cairo_set_line_width(cr, 0.06 * ppu);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // Stroked without closing, so no line crosses the jar's open mouth.
            JarOutline(cr, x0, y0, iw, ih, t, 0.25 * ppu);
            cairo_set_source_rgba(cr, 0.42, 0.55, 0.68, 0.85);
            cairo_stroke(cr);
            JarOutline(cr, x0, y0, iw, ih, 0, 0.25 * ppu);
            cairo_set_source_rgba(cr, 0.55, 0.68, 0.8, 0.6);
            cairo_stroke(cr);
            // The rim: a rounded lip on each wall.
            for (double side : {x0 - t, x0 + iw}) {
                // `side` is the left edge of a wall, and the lip reaches 0.12 units past the wall
                // on both sides. It is centred on y0 and covers the cut ends of the glass; a
                // radius of half its height makes the ends fully round.
                RoundedRectangle(cr, side - 0.12 * ppu, y0 - 0.18 * ppu, t + 0.24 * ppu, 0.36 * ppu, 0.18 * ppu);
                cairo_set_source_rgba(cr, 0.93, 0.97, 1.0, 0.95);
                cairo_fill_preserve(cr);
                cairo_set_source_rgba(cr, 0.42, 0.55, 0.68, 0.9);
                cairo_set_line_width(cr, 0.05 * ppu);
                cairo_stroke(cr);
            }
            // Reflections: a long streak on the left glass and a short one on the right.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
            cairo_set_line_width(cr, 0.08 * ppu);
            // Half a wall thickness outside the inner edge puts the streak in the middle of the
            // glass.
            cairo_move_to(cr, x0 - t * 0.5, y0 + 0.5 * ppu);
            cairo_line_to(cr, x0 - t * 0.5, y0 + ih * 0.55);
            cairo_stroke(cr);
            cairo_move_to(cr, x0 + iw + t * 0.5, y0 + ih * 0.62);
            cairo_line_to(cr, x0 + iw + t * 0.5, y0 + ih * 0.8);
            cairo_stroke(cr);
            // A faint sheen across the inside.
            cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
            cairo_set_line_width(cr, 0.35 * ppu);
            cairo_move_to(cr, x0 + 0.45 * ppu, y0 + 0.8 * ppu);
            cairo_line_to(cr, x0 + 0.45 * ppu, y0 + ih * 0.75);
            cairo_stroke(cr);
        });
}

std::shared_ptr<engine::Sprite> LossLine(float width) {
    const float ppu = 64;
    return engine::Sprite::Draw(Pixels(width, ppu), Pixels(0.16f, ppu), ppu, [ppu](cairo_t* cr, int w, int h) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, h * 0.6);
        double dash[] = {0.26 * ppu, 0.2 * ppu};
        cairo_set_dash(cr, dash, 2, 0);
        // Starting half the height in from the edge leaves room for the round cap, which sticks
        // out by 0.3 of the height.
        cairo_move_to(cr, h * 0.5, h / 2.0);
        cairo_line_to(cr, w - h * 0.5, h / 2.0);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
    });
}

std::shared_ptr<engine::Sprite> Panel(engine::Vec2 size) {
    // The sprite is larger than `size` by this margin on every side, which gives the shadow and
    // the outer half of the border their room. A caller that lays out by the sprite's full size
    // must allow for it.
    const float ppu = 64, margin = 0.25f;
    return engine::Sprite::Draw(
        Pixels(size.x + 2 * margin, ppu), Pixels(size.y + 2 * margin, ppu), ppu, [=](cairo_t* cr, int, int) {
            double x = margin * ppu, y = margin * ppu, w = size.x * ppu, h = size.y * ppu, r = 0.3 * ppu;
            RoundedRectangle(cr, x + 0.05 * ppu, y + 0.09 * ppu, w, h, r);
            cairo_set_source_rgba(cr, 0.45, 0.22, 0.12, 0.18);
            cairo_fill(cr);
            RoundedRectangle(cr, x, y, w, h, r);
            SetColor(cr, engine::Color::Hex(0xFFFCF6));
            cairo_fill_preserve(cr);
            SetColor(cr, engine::Color::Hex(0xF1D2B4));
            cairo_set_line_width(cr, 0.06 * ppu);
            cairo_stroke(cr);
        });
}

std::shared_ptr<engine::Sprite> Character(const CharacterLook& look, Pose pose) {
    // Both poses use the same canvas and the same body position, so switching between them moves
    // just the arms, the eyes and the smile.
    const float ppu = 160, size = 1.7f;
    return engine::Sprite::Draw(Pixels(size, ppu), Pixels(size, ppu), ppu,
                                [look, pose, ppu](cairo_t* cr, int w, int h) {
                                    double u = ppu;
                                    // At 160 pixels per unit the radius is 80, and the centre lies
                                    // 8 pixels below the middle, which leaves more room for the
                                    // horns above.
                                    const Figure f{u, w / 2.0, h / 2.0 + 0.05 * u, 0.5 * u, pose == Pose::Alternate};
                                    // Back to front: what stands behind the body first, the face last.
                                    ShadowAndFeet(cr, f, look);
                                    Arms(cr, f, look);
                                    // The horns' base falls 0.34 units above the body's centre,
                                    // where the body painted next covers nearly all of it.
                                    Horns(cr, f.cx, f.cy - f.R + 0.06 * u, u, look);
                                    Body(cr, f, look);
                                    for (double side : {-1.0, 1.0}) Eye(cr, f, look, side);
                                    Mouth(cr, f, look);
                                    Cheeks(cr, f);
                                });
}

std::shared_ptr<engine::Sprite> ChargeBar(const CharacterLook& look, float length, float thickness) {
    const float ppu = 64;
    return engine::Sprite::Draw(Pixels(length, ppu), Pixels(thickness, ppu), ppu,
                                [look, ppu](cairo_t* cr, int w, int h) {
                                    RoundedRectangle(cr, 1, 1, w - 2, h - 2, h / 2.0 - 1);
                                    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
                                    engine::Color c = look.body;
                                    cairo_pattern_add_color_stop_rgb(g, 0, c.r + (1 - c.r) * 0.45,
                                                                     c.g + (1 - c.g) * 0.45, c.b + (1 - c.b) * 0.45);
                                    cairo_pattern_add_color_stop_rgb(g, 1, c.r * 0.8, c.g * 0.8, c.b * 0.8);
                                    cairo_set_source(cr, g);
                                    cairo_fill_preserve(cr);
                                    cairo_pattern_destroy(g);
                                    // Diagonal stripes within the bar.
                                    cairo_save(cr);
                                    // The bar's shape becomes the limit for the stripes and the
                                    // highlight. The path survives the clip call and has to be
                                    // dropped, or the bar itself would be painted again along with
                                    // the stripes.
                                    cairo_clip_preserve(cr);
                                    cairo_new_path(cr);
                                    // A stripe leans right by the bar's full height on its way up,
                                    // so the first starts that far left of the bar to fill its top
                                    // left corner too.
                                    for (double x = -h; x < w + h; x += 0.36 * ppu) {
                                        cairo_move_to(cr, x, h);
                                        cairo_line_to(cr, x + h, 0);
                                        cairo_line_to(cr, x + h + 0.14 * ppu, 0);
                                        cairo_line_to(cr, x + 0.14 * ppu, h);
                                        cairo_close_path(cr);
                                    }
                                    cairo_set_source_rgba(cr, 1, 1, 1, 0.2);
                                    cairo_fill(cr);
                                    cairo_rectangle(cr, 0, h * 0.12, w, h * 0.22);
                                    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
                                    cairo_fill(cr);
                                    // Ends the clip set for the stripes.
                                    cairo_restore(cr);
                                });
}

std::shared_ptr<engine::Sprite> ChargeTrack(float length, float thickness) {
    // Makes the track larger than a bar of the same length and thickness by this much on each
    // side, so the bar lies within a visible frame.
    const float ppu = 64, margin = 0.12f;
    return engine::Sprite::Draw(Pixels(length + 2 * margin, ppu), Pixels(thickness + 2 * margin, ppu), ppu,
                                [=](cairo_t* cr, int w, int h) {
                                    RoundedRectangle(cr, 2, 2, w - 4, h - 4, h / 2.0 - 2);
                                    cairo_set_source_rgba(cr, 0.35, 0.22, 0.2, 0.25);
                                    cairo_fill_preserve(cr);
                                    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
                                    cairo_set_line_width(cr, margin * ppu * 0.7);
                                    cairo_stroke(cr);
                                });
}

std::shared_ptr<engine::Sprite> CombinationWheel(const CharacterLook& look, float diameter) {
    const float ppu = 100;
    return engine::Sprite::Draw(Pixels(diameter, ppu), Pixels(diameter, ppu), ppu, [look](cairo_t* cr, int w, int h) {
        // Everything below is a fraction of the picture's width, so the wheel looks the same at
        // any diameter.
        double cx = w / 2.0, cy = h / 2.0, D = w;
        // The ring the orbs sit on.
        cairo_arc(cr, cx, cy, D * 0.47, 0, 2 * Pi);
        SetColor(cr, engine::Color::Hex(0xFFFCF6));
        cairo_fill_preserve(cr);
        SetColor(cr, look.body, 0.8f);
        cairo_set_line_width(cr, D * 0.025);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, D * 0.36, 0, 2 * Pi);
        SetColor(cr, look.body, 0.25f);
        cairo_set_line_width(cr, D * 0.05);
        cairo_stroke(cr);
        // The eleven orbs in merge order, clockwise from the top, growing as they go.
        const double ringR = D * 0.36;
        for (int level = 1; level <= MaximumLevel; ++level) {
            // Level 1 sits at the top, and with y pointing down a growing angle runs clockwise.
            // With eleven levels the steps are about 32.7 degrees.
            double a = -Pi / 2 + (level - 1) * 2 * Pi / MaximumLevel;
            // Radii grow from 0.051 of the diameter at level 1 to 0.111 at level 11. Neighbours
            // are about 0.203 apart, so the largest overlap slightly and the higher level lies on
            // top.
            double r = D * (0.045 + 0.006 * level);
            double x = cx + std::cos(a) * ringR, y = cy + std::sin(a) * ringR;
            engine::Color c = OrbColor(level);
            cairo_arc(cr, x, y, r, 0, 2 * Pi);
            SetColor(cr, c);
            cairo_fill_preserve(cr);
            SetColor(cr, c.Scaled(0.58f));
            cairo_set_line_width(cr, r * 0.14);
            cairo_stroke(cr);
            for (double side : {-1.0, 1.0}) {
                cairo_arc(cr, x + side * r * 0.32, y - r * 0.05, r * 0.1, 0, 2 * Pi);
                SetColor(cr, Ink);
                cairo_fill(cr);
            }
            cairo_arc(cr, x - r * 0.35, y - r * 0.4, r * 0.18, 0, 2 * Pi);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
            cairo_fill(cr);
        }
        // The centre shows what the ring teaches: two make one bigger.
        cairo_arc(cr, cx, cy, D * 0.17, 0, 2 * Pi);
        SetColor(cr, look.body, 0.9f);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
        cairo_set_line_width(cr, D * 0.035);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_new_sub_path(cr);
        // A three-quarter circle from -36 to 234 degrees, leaving its gap at the top.
        cairo_arc(cr, cx, cy, D * 0.09, -Pi * 0.2, Pi * 1.3);
        cairo_stroke(cr);
        // A three-pointed star serves as the arrowhead, placed on the arc's starting point by
        // using the same angle and radius.
        Star(cr, cx + std::cos(-Pi * 0.2) * D * 0.09, cy + std::sin(-Pi * 0.2) * D * 0.09, D * 0.04, D * 0.02, 3);
        cairo_fill(cr);
    });
}

std::shared_ptr<engine::Sprite> SpecialOrb(const CharacterLook& look, float diameter, bool alternate) {
    const float ppu = 128;
    return engine::Sprite::Draw(
        Pixels(diameter, ppu), Pixels(diameter, ppu), ppu, [look, alternate](cairo_t* cr, int w, int h) {
            // A radius of 0.42 of the width leaves a border for the outline, whose outer edge
            // reaches about 0.44.
            double cx = w / 2.0, cy = h / 2.0, R = w * 0.42;
            cairo_pattern_t* g = cairo_pattern_create_radial(cx - R * 0.35, cy - R * 0.4, R * 0.1, cx, cy, R);
            // `alternate` changes just the colours; the symbol depends on `look.evil`.
            engine::Color c = alternate ? look.accent : look.body;
            cairo_pattern_add_color_stop_rgb(g, 0, c.r + (1 - c.r) * 0.5, c.g + (1 - c.g) * 0.5, c.b + (1 - c.b) * 0.5);
            cairo_pattern_add_color_stop_rgb(g, 1, c.r * 0.8, c.g * 0.8, c.b * 0.8);
            cairo_arc(cr, cx, cy, R, 0, 2 * Pi);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
            SetColor(cr, c.Scaled(0.55f));
            cairo_set_line_width(cr, R * 0.09);
            cairo_stroke(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
            if (!look.evil) {
                // A weight with a downward arrow: ten times heavier.
                cairo_move_to(cr, cx - R * 0.42, cy + R * 0.3);
                cairo_line_to(cr, cx - R * 0.28, cy - R * 0.22);
                cairo_line_to(cr, cx + R * 0.28, cy - R * 0.22);
                cairo_line_to(cr, cx + R * 0.42, cy + R * 0.3);
                cairo_close_path(cr);
                cairo_fill(cr);
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx, cy - R * 0.34, R * 0.15, Pi, 2 * Pi);
                cairo_set_line_width(cr, R * 0.09);
                cairo_stroke(cr);
                cairo_move_to(cr, cx, cy - R * 0.02);
                cairo_line_to(cr, cx, cy + R * 0.2);
                // The arrow lies on the white weight, so it takes a darkened orb colour to stand
                // out. Its tip at 0.24 R stays above the weight's lower edge at 0.3 R.
                SetColor(cr, c.Scaled(0.6f));
                cairo_set_line_width(cr, R * 0.1);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_stroke(cr);
                cairo_move_to(cr, cx - R * 0.12, cy + R * 0.1);
                cairo_line_to(cr, cx, cy + R * 0.24);
                cairo_line_to(cr, cx + R * 0.12, cy + R * 0.1);
                cairo_stroke(cr);
            } else {
                // Two chasing arrows: everything swaps places.
                cairo_set_line_width(cr, R * 0.13);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                for (int i = 0; i < 2; ++i) {
                    // The second arc is the first turned by half a circle. Cutting 0.3 radians
                    // from both ends leaves gaps of 0.6, about 34 degrees, in which the arrowheads
                    // have room.
                    double start = i * Pi;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, cx, cy, R * 0.5, start + 0.3, start + Pi - 0.3);
                    cairo_stroke(cr);
                    // The head sits where its arc ends, so both arrows run clockwise, each towards
                    // the start of the other.
                    double a = start + Pi - 0.3;
                    double ax = cx + std::cos(a) * R * 0.5, ay = cy + std::sin(a) * R * 0.5;
                    Star(cr, ax, ay, R * 0.2, R * 0.08, 3);
                    cairo_fill(cr);
                }
            }
        });
}

}  // namespace content::art
