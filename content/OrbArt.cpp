/*
 * Draws the orbs and their accessories as vector pictures and hands them out as sprites. Orb turns
 * a level into a pixel radius R, sizes a square around it and, inside the draw callback, paints
 * from back to front: glow, body, face, crown. The helpers take a centre and R and state nearly
 * all sizes as fractions of R, so one set of proportions serves all levels. Path, colour and line
 * cap live in the shared cairo context, so each shape sets its own source and uses up its path
 * before the next begins. Orb and HighlightRing draw afresh on every call, while Bubble and
 * Sparkle draw once and share the result.
 */
#include "content/OrbArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace content::art {
namespace {

constexpr double Pi = std::numbers::pi;

// Eleven hues around the colour wheel, at least 24 degrees apart, in an order in which
// neighbouring levels are far apart: no two levels can be taken for each other.
constexpr std::array<uint32_t, MaximumLevel> Palette = {
    0xF25F7A,  // rose        348°
    0xFF8243,  // tangerine    20°
    0x9B6BE6,  // violet      262°
    0xB7E35A,  // lime         79°
    0x4CC9F0,  // sky         194°
    0xD65BD6,  // magenta     300°
    0x7AD66A,  // green       111°
    0x5B7FEF,  // blue        225°
    0xF78FD0,  // pink        323°
    0x3CC8A8,  // teal        166°
    0xFFC23A,  // gold         41°
};

// The line colour of eyes and mouths; the body's outline is derived from the orb's own colour
// instead.
constexpr engine::Color Ink = engine::Color::Hex(0x3B2A2E);

// Moves each channel the fraction f of its way to white and keeps alpha: a channel of 0.4 with f =
// 0.45 becomes 0.4 + 0.6 * 0.45 = 0.67. With f from 0 to 1 the result stays in range.
engine::Color Lighter(engine::Color c, float f) {
    return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a};
}

// Room around the body for the shadow, the outline and, on the top level, the glow.
double PadFactor(int level) { return level >= MaximumLevel ? 0.42 : 0.16; }

// R is the radius of the whole body, not of the eye. A closed eye ignores sparkly and returns
// before any glint is drawn.
void Eye(cairo_t* cr, double x, double y, double R, bool closed, bool sparkly) {
    if (closed) {
        // A happy closed eye: a small arch.
        cairo_new_sub_path(cr);
        // Cairo's y axis points down, so angles from Pi to 2 Pi pass over the top; that is what
        // makes this an arch rather than a cup.
        cairo_arc(cr, x, y + 0.03 * R, 0.085 * R, Pi * 1.1, Pi * 1.9);
        SetColor(cr, Ink);
        cairo_set_line_width(cr, 0.045 * R);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        return;
    }
    cairo_arc(cr, x, y, 0.085 * R, 0, 2 * Pi);
    SetColor(cr, Ink);
    cairo_fill(cr);
    cairo_arc(cr, x - 0.028 * R, y - 0.03 * R, (sparkly ? 0.036 : 0.026) * R, 0, 2 * Pi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
    if (sparkly) {
        // The second glint reuses the white source set above, since filling uses up only the path.
        cairo_arc(cr, x + 0.03 * R, y + 0.03 * R, 0.014 * R, 0, 2 * Pi);
        cairo_fill(cr);
    }
}

// The alternate face closes both eyes and opens the mouth at every level, not just from level 6.
void Face(cairo_t* cr, double cx, double cy, double R, int level, bool alternate) {
    double eyeY = cy - 0.06 * R, eyeDx = 0.3 * R;
    bool sparkly = level >= 9;
    Eye(cr, cx - eyeDx, eyeY, R, alternate, sparkly);
    Eye(cr, cx + eyeDx, eyeY, R, alternate, sparkly);

    // Cheeks from level 3 on.
    if (level >= 3) {
        for (double side : {-1.0, 1.0}) {
            // The scale flattens the circle into an ellipse. The path survives the restore because
            // it is not part of the saved state, but a colour set before the restore would be
            // lost, so it is set afterwards.
            cairo_save(cr);
            cairo_translate(cr, cx + side * 0.47 * R, cy + 0.12 * R);
            cairo_scale(cr, 1.0, 0.62);
            cairo_arc(cr, 0, 0, 0.11 * R, 0, 2 * Pi);
            cairo_restore(cr);
            cairo_set_source_rgba(cr, 1.0, 0.45, 0.55, 0.35);
            cairo_fill(cr);
        }
    }

    // The mouth widens with the level; from level 6 it opens in a laugh.
    double happiness = std::clamp((level - 1) / 10.0, 0.0, 1.0);
    double mouthY = cy + 0.14 * R;
    // This is half the mouth's width: 0.12 R at level 1, 0.17 R at level 6 and 0.22 R at level 11.
    double width = (0.12 + 0.1 * happiness) * R;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (level >= 6 || alternate) {
        double depth = (0.1 + 0.1 * happiness) * R;
        // A curve with both inner control points at depth d dips only to 0.75 d, so the factor 1.3
        // brings the mouth back to about the wanted depth: at level 6, 0.15 R * 1.3 * 0.75 is
        // about 0.146 R.
        OpenMouth(cr, cx, mouthY, width, depth * 1.3, engine::Color::Hex(0x7A2E3A), 0.035 * R);
        // The tongue.
        cairo_save(cr);
        cairo_translate(cr, cx, mouthY + depth * 0.78);
        cairo_scale(cr, 1.0, 0.55);
        // Only the upper half circle is traced; the fill closes it with a straight lower edge.
        cairo_arc(cr, 0, 0, width * 0.45, Pi, 2 * Pi);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 1.0, 0.5, 0.55, 0.9);
        cairo_fill(cr);
    } else {
        double curve = (0.05 + 0.08 * happiness) * R;
        cairo_move_to(cr, cx - width, mouthY);
        cairo_curve_to(cr, cx - width * 0.5, mouthY + curve * 1.6, cx + width * 0.5, mouthY + curve * 1.6, cx + width,
                       mouthY);
        SetColor(cr, Ink);
        cairo_set_line_width(cr, 0.045 * R);
        cairo_stroke(cr);
    }
}

void Body(cairo_t* cr, double cx, double cy, double R, engine::Color base) {
    // Shadow at the lower right.
    cairo_arc(cr, cx + 0.05 * R, cy + 0.07 * R, R, 0, 2 * Pi);
    cairo_set_source_rgba(cr, 0.25, 0.12, 0.1, 0.22);
    cairo_fill(cr);

    // Body with a radial light from the upper left.
    cairo_pattern_t* fill = cairo_pattern_create_radial(cx - 0.35 * R, cy - 0.4 * R, 0.1 * R, cx, cy, R);
    engine::Color light = Lighter(base, 0.45), dark = base.Scaled(0.82f);
    cairo_pattern_add_color_stop_rgb(fill, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(fill, 0.55, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, dark.r, dark.g, dark.b);
    // The outline is centred on this path, so its outer edge lies at 0.97 R + 0.035 R, almost
    // exactly R.
    cairo_arc(cr, cx, cy, R * 0.97, 0, 2 * Pi);
    cairo_set_source(cr, fill);
    // The circle is kept because the outline below strokes the same path.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this only gives up ours.
    cairo_pattern_destroy(fill);

    // Thick, smooth, darker outline.
    SetColor(cr, base.Scaled(0.58f));
    cairo_set_line_width(cr, 0.07 * R);
    cairo_stroke(cr);

    // Gloss.
    cairo_save(cr);
    cairo_translate(cr, cx - 0.38 * R, cy - 0.46 * R);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, 1.0, 0.55);
    cairo_arc(cr, 0, 0, 0.26 * R, 0, 2 * Pi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_fill(cr);
    cairo_arc(cr, cx - 0.12 * R, cy - 0.66 * R, 0.06 * R, 0, 2 * Pi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_fill(cr);
}

void Glow(cairo_t* cr, double cx, double cy, double R, engine::Color base) {
    // The fade starts inside the body's edge, so no gap shows between orb and glow. It ends at 1.4
    // R, just within the 1.42 R that PadFactor leaves on the top level.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, R * 0.9, cx, cy, R * 1.4);
    cairo_pattern_add_color_stop_rgba(glow, 0, base.r, base.g, base.b, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, base.r, base.g, base.b, 0);
    cairo_arc(cr, cx, cy, R * 1.4, 0, 2 * Pi);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

void CrownOfLight(cairo_t* cr, double cx, double cy, double R) {
    // Straight up and about 26 degrees to either side. The middle star is larger and farther out;
    // its tip reaches 1.2 R + 0.16 R = 1.36 R, still inside the picture.
    const double angles[] = {-Pi / 2 - 0.45, -Pi / 2, -Pi / 2 + 0.45};
    for (int i = 0; i < 3; ++i) {
        double a = angles[i];
        double dist = R * (i == 1 ? 1.2 : 1.13);
        double size = R * (i == 1 ? 0.16 : 0.11);
        Star(cr, cx + std::cos(a) * dist, cy + std::sin(a) * dist, size, size * 0.42, 5);
        cairo_set_source_rgba(cr, 1.0, 0.98, 0.8, 0.95);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1.0, 0.75, 0.2, 0.9);
        cairo_set_line_width(cr, R * 0.02);
        cairo_stroke(cr);
    }
}

}  // namespace

// Expects an empty current path, since anything left in it would be filled and outlined too.
// Closing the path draws the straight upper lip.
void OpenMouth(cairo_t* cr, double cx, double y, double halfWidth, double depth, engine::Color inside, double outline) {
    cairo_move_to(cr, cx - halfWidth, y);
    cairo_curve_to(cr, cx - halfWidth * 0.8, y + depth, cx + halfWidth * 0.8, y + depth, cx + halfWidth, y);
    cairo_close_path(cr);
    SetColor(cr, inside);
    cairo_fill_preserve(cr);
    SetColor(cr, Ink);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
}

// The alpha argument multiplies the colour's own alpha and does not replace it.
void SetColor(cairo_t* cr, engine::Color c, float alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha); }

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side, so the corners cannot overlap: a 10 by 4 box
    // with r = 3 gets r = 2 and round ends.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would join the first arc to any current point with a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -Pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, Pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, Pi / 2, Pi);
    cairo_arc(cr, x + r, y + r, r, Pi, 1.5 * Pi);
    cairo_close_path(cr);
}

// Only lays the path; the caller fills or strokes it.
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Starts at the top and alternates outer and inner corners: five points give ten corners,
        // 36 degrees apart.
        double a = -Pi / 2 + i * Pi / points;
        double r = i % 2 ? inner : outer;
        double x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// Levels outside the range take the nearest valid one. Level 1 gives 0.26, level 2 about 0.316 and
// level 11 about 1.81.
float OrbRadius(int level) {
    return 0.26f * std::pow(1.214f, static_cast<float>(std::clamp(level, 1, MaximumLevel) - 1));
}

engine::Color OrbColor(int level) {
    return engine::Color::Hex(Palette[static_cast<size_t>(std::clamp(level, 1, MaximumLevel) - 1)]);
}

std::shared_ptr<engine::Sprite> Orb(int level, bool alternate) {
    double R = OrbRadius(level) * OrbPixelsPerUnit;
    // Rounded up so the margin is never cut: level 1 has R = 33.28, and 2 * 33.28 * 1.16 = 77.2
    // gives 78 pixels.
    int side = static_cast<int>(std::ceil(2 * R * (1 + PadFactor(level))));
    return engine::Sprite::Draw(side, side, OrbPixelsPerUnit, [level, alternate, R](cairo_t* cr, int w, int h) {
        double cx = w / 2.0, cy = h / 2.0;
        engine::Color base = OrbColor(level);
        if (level >= MaximumLevel) Glow(cr, cx, cy, R, base);
        Body(cr, cx, cy, R, base);
        Face(cr, cx, cy, R, level, alternate);
        if (level >= MaximumLevel) CrownOfLight(cr, cx, cy, R);
    });
}

std::shared_ptr<engine::Sprite> HighlightRing(int level) {
    double R = OrbRadius(level) * OrbPixelsPerUnit;
    int side = static_cast<int>(std::ceil(2 * R * 1.2));
    return engine::Sprite::Draw(side, side, OrbPixelsPerUnit, [R](cairo_t* cr, int w, int h) {
        // The ring's inner edge lies near 1.05 R, clear of the body's outline.
        cairo_arc(cr, w / 2.0, h / 2.0, R * 1.075, 0, 2 * Pi);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
        cairo_set_line_width(cr, std::max(1.5, R * 0.045));
        cairo_stroke(cr);
    });
}

std::shared_ptr<engine::Sprite> Bubble() {
    static std::shared_ptr<engine::Sprite> sprite = engine::Sprite::Draw(256, 256, 256, [](cairo_t* cr, int w, int h) {
        // The four spare pixels hold the outer half of the three-pixel rim.
        double cx = w / 2.0, cy = h / 2.0, R = w / 2.0 - 4;
        cairo_pattern_t* fill = cairo_pattern_create_radial(cx, cy, R * 0.5, cx, cy, R);
        cairo_pattern_add_color_stop_rgba(fill, 0, 0.8, 0.93, 1.0, 0.06);
        cairo_pattern_add_color_stop_rgba(fill, 0.85, 0.75, 0.9, 1.0, 0.22);
        cairo_pattern_add_color_stop_rgba(fill, 1, 0.9, 0.85, 1.0, 0.5);
        cairo_arc(cr, cx, cy, R, 0, 2 * Pi);
        cairo_set_source(cr, fill);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(fill);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, R * 0.78, Pi * 1.08, Pi * 1.42);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_set_line_width(cr, 9);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        cairo_arc(cr, cx + R * 0.45, cy + R * 0.5, 6, 0, 2 * Pi);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_fill(cr);
    });
    return sprite;
}

std::shared_ptr<engine::Sprite> Sparkle() {
    // White throughout, so a particle's start colour decides the tint; 48 pixels at 240 per unit
    // make it 0.2 units wide.
    static std::shared_ptr<engine::Sprite> sprite = engine::Sprite::Draw(48, 48, 240, [](cairo_t* cr, int w, int h) {
        double cx = w / 2.0, cy = h / 2.0;
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, w / 2.0);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.7);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_arc(cr, cx, cy, w / 2.0, 0, 2 * Pi);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        Star(cr, cx, cy, w * 0.46, w * 0.1, 4);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_fill(cr);
    });
    return sprite;
}

}  // namespace content::art
