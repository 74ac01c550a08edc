/*
 * Places a sprite in the world and draws it, whole or cut by the masks that act on its
 * sortingOrder. Draw tests the sprite's pixels against those masks, keeps the cut picture as a
 * sprite of its own, and reuses it while the key built from its inputs stays equal.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/SpriteMask.h"

namespace engine {
namespace {
void PushMatrix(std::vector<double>& key, const Affine2& m) { key.insert(key.end(), {m.a, m.b, m.c, m.d, m.tx, m.ty}); }
}  // namespace

std::array<Vec2, 4> SpriteRenderer::WorldCorners() const {
    Affine2 m = transform().localToWorldMatrix() * Affine2::Scale(pictureScale);
    if (!sprite) {
        Vec2 p = m.Apply({0, 0});
        return {p, p, p, p};
    }
    // Corners run from the picture's lower left through lower right and upper right to upper left;
    // a flip mirrors them about the pivot, so one flip alone reverses the winding.
    Vec2 o = sprite->origin(), s = sprite->size();
    Vec2 local[4] = {{o.x, o.y}, {o.x + s.x, o.y}, {o.x + s.x, o.y + s.y}, {o.x, o.y + s.y}};
    std::array<Vec2, 4> out;
    for (int i = 0; i < 4; ++i) {
        Vec2 p = local[i];
        if (flipX) p.x = -p.x;
        if (flipY) p.y = -p.y;
        out[static_cast<size_t>(i)] = m.Apply(p);
    }
    return out;
}

void SpriteRenderer::Draw(RenderContext& context) {
    if (!sprite) return;
    Affine2 model = transform().localToWorldMatrix() * Affine2::Scale(pictureScale);
    if (maskInteraction == SpriteMaskInteraction::None) {
        context.DrawSprite(sprite, model, color, flipX, flipY);
        return;
    }

    std::vector<const SpriteMask*> masks;
    for (const SpriteMask* m : SpriteMask::All())
        if (m->IsActive() && m->AffectsOrder(sortingOrder)) masks.push_back(m);
    bool inside = maskInteraction == SpriteMaskInteraction::VisibleInsideMask;
    // With no mask acting, nothing is covered: an inside renderer vanishes and an outside one
    // shows whole.
    if (masks.empty()) {
        if (!inside) context.DrawSprite(sprite, model, color, flipX, flipY);
        return;
    }

    // The masked picture is computed on the CPU in the sprite's own pixels, so it works the
    // same on every backend; it is remade only when something that shapes it moved.
    std::vector<double> key;
    key.push_back(static_cast<double>(sprite->id()));
    key.push_back(inside ? 1.0f : 0.0f);
    // The two flips pack into one number: 0 none, 1 x, 2 y, 3 both.
    key.push_back((flipX ? 1.0f : 0.0f) + (flipY ? 2.0f : 0.0f));
    PushMatrix(key, model);
    std::vector<Affine2> toMask;
    for (const SpriteMask* m : masks) {
        Affine2 w = m->WorldToLocal();
        // Kept in step with masks by index, so each inverse is computed once and not per pixel.
        toMask.push_back(w);
        PushMatrix(key, w);
        key.insert(key.end(), {m->sprite ? static_cast<double>(m->sprite->id()) : -1.0, m->alphaCutoff, m->rectSize.x,
                               m->rectSize.y, m->rectCenter.x, m->rectCenter.y});
    }
    if (!masked_ || key != maskKey_) {
        int w = sprite->width(), h = sprite->height();
        float ppu = sprite->pixelsPerUnit();
        Vec2 o = sprite->origin();
        std::vector<uint32_t> pixels = sprite->pixels();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t& px = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                if (px == 0) continue;
                // Takes the pixel's centre and turns rows, counted from the top, into y up. With h
                // 4, ppu 2 and o.y -1, row 0 gives 0.75 and row 3 gives -0.75.
                Vec2 local{o.x + (static_cast<float>(x) + 0.5f) / ppu, o.y + (static_cast<float>(h - y) - 0.5f) / ppu};
                // The stored pixels stay unflipped because DrawSprite applies the flip; only the
                // tested point is mirrored, to where the pixel will appear.
                if (flipX) local.x = -local.x;
                if (flipY) local.y = -local.y;
                Vec2 world = model.Apply(local);
                bool covered = false;
                for (size_t i = 0; i < masks.size() && !covered; ++i)
                    covered = masks[i]->ContainsLocal(toMask[i].Apply(world));
                if (covered != inside) px = 0;
            }
        }
        // Same size, scale and pivot, so the same model places the cut picture exactly where the
        // original would be.
        masked_ = Sprite::FromPixels(w, h, ppu, std::move(pixels), sprite->pivot());
        maskKey_ = std::move(key);
    }
    context.DrawSprite(masked_, model, color, flipX, flipY);
}

}  // namespace engine
