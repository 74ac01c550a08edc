/*
 * Draws a square application icon with Cairo and saves it as a PNG. The drawing goes onto an
 * in-memory surface: a rounded tile with a warm gradient and border, then three orbs from the
 * game's own art. Positions and sizes are fractions of the side, so the picture scales to whatever
 * size is asked for.
 */
#include "content/AppIcon.h"

#include <system_error>
#include <vector>

#include <cairo.h>

#include "content/OrbArt.h"

namespace content {
namespace {

// Paints an orb's picture centred at (cx, cy), `diameter` pixels across its body.
void PaintOrb(cairo_t* cr, int level, double cx, double cy, double diameter) {
    auto sprite = art::Orb(level, false);
    // Cairo's ARGB32 is the sprite's own premultiplied layout; the copy keeps the sprite const.
    std::vector<uint32_t> pixels = sprite->pixels();
    // The surface borrows the vector's memory, so the pixels must outlive it; it is destroyed
    // below before they go.
    cairo_surface_t* picture =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                            sprite->width(), sprite->height(), sprite->width() * 4);
    // Scaling goes by the orb's body, not the sprite's width, so any margin around the body falls
    // outside the requested diameter.
    double body = 2 * art::OrbRadius(level) * art::OrbPixelsPerUnit;
    double scale = diameter / body;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture, -sprite->width() / 2.0, -sprite->height() / 2.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
}

void DrawIcon(cairo_t* cr, int side) {
    const double s = side;
    art::RoundedRectangle(cr, s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.2);
    cairo_pattern_t* warm = cairo_pattern_create_linear(0, 0, 0, s);
    cairo_pattern_add_color_stop_rgb(warm, 0, 1.0, 0.96, 0.88);
    cairo_pattern_add_color_stop_rgb(warm, 1, 1.0, 0.81, 0.68);
    cairo_set_source(cr, warm);
    // Preserving the path lets the stroke below outline the same rectangle.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(warm);
    cairo_set_line_width(cr, s * 0.02);
    cairo_set_source_rgba(cr, 0.69, 0.49, 0.38, 0.6);
    cairo_stroke(cr);
    // The largest orb goes first, so the small ones overlap its edge.
    PaintOrb(cr, art::MaximumLevel, s * 0.56, s * 0.56, s * 0.58);
    PaintOrb(cr, 1, s * 0.25, s * 0.72, s * 0.24);
    PaintOrb(cr, 2, s * 0.24, s * 0.36, s * 0.18);
}

}  // namespace

bool WriteAppIcon(const std::filesystem::path& path, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    DrawIcon(cr, side);
    cairo_destroy(cr);
    std::filesystem::path temp = path;
    // The suffix keeps the temporary file in the target's folder, so the rename need not cross
    // file systems and a half-written PNG never stands under the final name.
    temp += ".part";
    bool ok = cairo_surface_write_to_png(surface, temp.string().c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) std::filesystem::remove(temp, ec);
    return ok && !ec;
}

}  // namespace content
