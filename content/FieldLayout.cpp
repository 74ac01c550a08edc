#include "content/FieldLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <cairo.h>

#include "content/OrbArt.h"
#include "content/PlayField.h"
#include "content/UiKit.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "game/scenes/CameraScaler.h"

namespace content {
namespace {

using engine::Vec2;
using L = PlayFieldLayout;

// World units.
constexpr float Margin = 0.25f;
// The jar with its rim's knobs, and the dropper's character above it at any point of its travel.
constexpr float FieldHalfWidth = L::InnerHalfWidth + L::WallThickness + 0.1f;
constexpr float FieldTop = L::DropperY + 0.85f;
// The track's picture is a little larger than the bar, and the full bar's glow larger again.
constexpr float TrackLength = L::BarLength + 0.24f, TrackThickness = L::BarThickness + 0.24f;
constexpr float GlowLength = TrackLength + 2 * ReadyGlowSpread, GlowThickness = TrackThickness + 2 * ReadyGlowSpread;
constexpr float OrbGap = 0.2f, LabelRise = 0.35f, LabelHalfHeight = 0.25f;
// The boxes' centres below the top of the view, as on the 16:9 screen they are drawn for.
constexpr float ScoreFromTop = 1.45f, NextFromTop = 1.65f;
constexpr float WheelAboveBottom = 3.0f;
// The panels' pictures reach this far beyond the panels, with their shadows.
constexpr float PanelShadow = 0.25f;
// On the wide screen the columns keep the places they have on 16:9.
constexpr float DesignHalfWidth = 8.8889f;
// Upright, the lying bar is drawn larger, as the band gives it room.
constexpr float LyingBarScale = 1.35f;
// Beside the upright bar the label needs no more room than the orb; over the lying bar it adds
// this much.
// Below this the tools' labels grow too small to read in a column; another arrangement is tried.
constexpr float SmallestToolScale = 0.7f;

// Canvas units.
constexpr float ToolWidth = 300, ToolHeight = 92, ToolGap = 16, ToolRowGap = 30;

struct Box {
    float cx = 0, cy = 0, w = 0, h = 0;
    float left() const { return cx - w / 2; }
    float right() const { return cx + w / 2; }
    float bottom() const { return cy - h / 2; }
    float top() const { return cy + h / 2; }
};

bool Apart(const Box& a, const Box& b) {
    return a.right() <= b.left() || b.right() <= a.left() || a.top() <= b.bottom() || b.top() <= a.bottom();
}

// The view as the camera shows it now, and the reward canvas's units per world unit.
struct View {
    float halfWidth = 0, top = 0, bottom = 0, cameraX = 0, cameraY = 0;
    float canvasPerWorld = 1, canvasScale = 1;
};

// The energy bar's group around the bar's centre, unscaled: upright, the special orb above the
// bar and the label above the orb; lying, the orb before the bar and the label over it.
Box MeterExtent(bool upright) {
    const float orb = L::SpecialOrbDiameter;
    if (upright) {
        const float top = TrackLength / 2 + OrbGap + orb;
        return {0, (top - GlowLength / 2) / 2, std::max(orb, GlowThickness), top + GlowLength / 2};
    }
    const float left = TrackLength / 2 + OrbGap + orb, top = TrackThickness / 2 + LabelRise + LabelHalfHeight;
    const float bottom = std::max(orb, GlowThickness) / 2;
    return {(GlowLength / 2 - left) / 2, (top - bottom) / 2, left + GlowLength / 2, top + bottom};
}

}  // namespace

void FieldLayout::Update() {
    engine::Camera* camera = engine::Camera::main();
    engine::GameObject* ui = Interface.Get();
    if (!camera || !ui) return;
    const engine::Vec3 at = ui->transform().position();
    const std::array<float, 6> now{static_cast<float>(engine::Screen::width()),
                                   static_cast<float>(engine::Screen::height()),
                                   camera->orthographicSize,
                                   camera->transform().position().y,
                                   at.x,
                                   at.y};
    if (now != fittedFor_) Refit();
}

void FieldLayout::Refit() {
    engine::Camera* camera = engine::Camera::main();
    engine::GameObject* ui = Interface.Get();
    if (!camera || !ui) return;
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    const engine::Vec3 origin = ui->transform().position();
    fittedFor_ = {width, height, camera->orthographicSize, camera->transform().position().y, origin.x, origin.y};

    View v;
    v.cameraX = camera->transform().position().x;
    v.cameraY = camera->transform().position().y;
    v.halfWidth = camera->orthographicSize * width / height;
    v.top = v.cameraY + camera->orthographicSize;
    v.bottom = v.cameraY - camera->orthographicSize;
    v.canvasScale = std::min(width, height) / 1080.0f;
    for (auto& tool : Tools)
        if (engine::RectTransform* rt = tool.Get())
            if (engine::Canvas* canvas = engine::Canvas::Of(rt->gameObject())) v.canvasScale = canvas->scaleFactor();
    v.canvasPerWorld = height / (2 * camera->orthographicSize) / v.canvasScale;
    const float c = v.canvasPerWorld;

    auto put = [&](engine::Ref<engine::GameObject>& ref, Vec2 world, float scale = 1) {
        engine::GameObject* g = ref.Get();
        if (!g) return;
        const float z = g->transform().localPosition().z;
        g->transform().SetLocalPosition(engine::Vec3{world.x - origin.x, world.y - origin.y, z});
        g->transform().SetLocalScale({scale, scale});
    };
    auto putLocal = [](engine::Ref<engine::GameObject>& ref, Vec2 local) {
        if (engine::GameObject* g = ref.Get()) g->transform().SetLocalPosition(local);
    };
    auto putTool = [&](size_t i, Vec2 world, float scale) {
        if (i >= Tools.size()) return;
        engine::RectTransform* rt = Tools[i].Get();
        if (!rt) return;
        rt->anchoredPosition = {(world.x - v.cameraX) * c, (world.y - v.cameraY) * c};
        rt->transform().SetLocalScale({scale, scale});
    };
    // The energy bar with its bar's centre at `centre`.
    auto putMeter = [&](bool upright, Vec2 centre, float scale) {
        put(Meter, centre, scale);
        if (engine::GameObject* bar = Bar.Get()) {
            bar->transform().SetLocalPosition(Vec2{});
            bar->transform().SetLocalRotation(upright ? 90.0f : 0.0f);
        }
        const float orbAt = TrackLength / 2 + OrbGap + L::SpecialOrbDiameter / 2;
        putLocal(SpecialOrb, upright ? Vec2{0, orbAt} : Vec2{-orbAt, 0});
        // Upright, the label reads on from the orb; lying, it stands over the bar.
        putLocal(ReadyLabel,
                 upright ? Vec2{L::SpecialOrbDiameter / 2 + OrbGap, orbAt} : Vec2{0, TrackThickness / 2 + LabelRise});
        if (engine::GameObject* label = ReadyLabel.Get())
            if (auto* text = label->GetComponent<engine::TextRenderer>())
                text->alignment = upright ? engine::TextAlignment::Left : engine::TextAlignment::Center;
    };

    // The pause button's box in the world, where its own placement puts it for this screen.
    std::optional<Box> pause;
    if (engine::RectTransform* p = Pause.Get()) {
        Vec2 anchor = p->anchorMin, position = p->anchoredPosition;
        if (auto* place = p->gameObject().GetComponent<ui::PlaceByOrientation>()) {
            const bool portrait = engine::Screen::orientation() == engine::ScreenOrientation::Portrait;
            anchor = portrait ? place->PortraitAnchor : place->LandscapeAnchor;
            position = portrait ? place->PortraitPosition : place->LandscapePosition;
        }
        const Vec2 canvas{width / v.canvasScale, height / v.canvasScale};
        const Vec2 centre{anchor.x * canvas.x + position.x, anchor.y * canvas.y + position.y};
        pause = Box{v.cameraX + (centre.x - canvas.x / 2) / c, v.cameraY + (centre.y - canvas.y / 2) / c,
                    p->sizeDelta.x / c, p->sizeDelta.y / c};
    }

    // The top row: the score on the left, the next orb on the right, clear of the pause button.
    const Box score{-L::SideColumnX, v.top - ScoreFromTop, L::ScorePanelSize.x + 2 * PanelShadow,
                    L::ScorePanelSize.y + 2 * PanelShadow};
    Box next{L::SideColumnX, v.top - NextFromTop, L::NextPanelSize.x + 2 * PanelShadow,
             L::NextPanelSize.y + 2 * PanelShadow};
    if (pause && !Apart(next, *pause)) next.cx = pause->left() - Margin - next.w / 2;
    put(ScoreBox, {score.cx, score.cy});
    put(NextBox, {next.cx, next.cy});
    float topRowBottom = std::min(score.bottom(), next.bottom());

    const float toolW = ToolWidth / c, toolH = ToolHeight / c, toolGap = ToolGap / c;
    const float columnOuter = -std::min(v.halfWidth, DesignHalfWidth) + Margin;
    const float columnInner = -FieldHalfWidth - Margin;
    const Box upright = MeterExtent(true);
    const float uprightBarY = v.bottom + Margin + GlowLength / 2;
    const Vec2 wheelInColumn{L::SideColumnX, v.bottom + WheelAboveBottom};

    // On a screen at least as wide as 16:9 the columns always hold everything.
    const bool designView = camera->orthographicSize <= game::CameraScaler::DesignSize + 1e-4f;
    // In the columns the bar stands under the score's left edge, or further out when the tools
    // need the room.
    const float barGap = 0.2f;
    const float barX = std::clamp(columnInner - toolW - barGap - upright.w / 2, columnOuter + upright.w / 2,
                                  score.left() + upright.w / 2);
    const float toolsLeft = barX + upright.w / 2 + barGap;
    const float columnScale = std::min(1.0f, (columnInner - toolsLeft) / toolW);
    // Columns: the tools stack beside the bar down to the foot of the view.
    auto columns = [&] {
        current_ = Arrangement::Columns;
        putMeter(true, {barX, uprightBarY}, 1);
        put(Wheel, wheelInColumn);
        const float x = (toolsLeft + columnInner) / 2, h = toolH * columnScale, gap = toolGap * columnScale;
        for (size_t i = 0; i < 3; ++i)
            putTool(i, {x, v.bottom + Margin + h / 2 + static_cast<float>(2 - i) * (h + gap)}, columnScale);
    };
    if (columnScale >= SmallestToolScale || designView) return columns();

    // Band: upright screens. The lying bar over the wheel and the stacked tools, the block
    // centred between the top row and the dropper.
    if (pause && pause->cx > -L::SideColumnX && pause->cx < L::SideColumnX)
        topRowBottom = std::min(topRowBottom, pause->bottom());
    const float bandBottom = FieldTop + Margin, bandTop = topRowBottom - Margin;
    {
        const float scale = std::min(1.0f, (v.halfWidth - Margin - 0.3f) / toolW);
        const float h = toolH * scale, gap = toolGap * scale, stack = 3 * h + 2 * gap;
        const Box lying = MeterExtent(false);
        const float meterH = lying.h * LyingBarScale;
        const float spare = bandTop - bandBottom - stack - meterH;
        if (spare >= 0.9f) {
            current_ = Arrangement::Band;
            const float inner = std::min(1.2f, spare / 3), outer = (spare - inner) / 2;
            const float rowY = bandBottom + outer + stack / 2;
            put(Wheel, {-v.halfWidth / 2, rowY}, stack / L::WheelDiameter);
            for (size_t i = 0; i < 3; ++i)
                putTool(i, {v.halfWidth / 2, rowY + static_cast<float>(1 - static_cast<int>(i)) * (h + gap)}, scale);
            const float meterBottom = rowY + stack / 2 + inner;
            putMeter(false, {-lying.cx * LyingBarScale, meterBottom + (lying.h / 2 - lying.cy) * LyingBarScale},
                     LyingBarScale);
            return;
        }
    }

    // ToolRow: the bar and the wheel in the columns as on 16:9, the tools side by side in the
    // band above the dropper, where it is tall enough for them.
    const float rowWidth = 3 * ToolWidth + 2 * ToolRowGap;
    const float rowScale = std::min(1.0f, (2 * v.halfWidth - 2 * Margin) * c / rowWidth);
    if (bandTop - bandBottom < toolH * rowScale) return columns();
    current_ = Arrangement::ToolRow;
    putMeter(true, {barX, uprightBarY}, 1);
    put(Wheel, wheelInColumn);
    const float step = (ToolWidth + ToolRowGap) * rowScale / c;
    for (size_t i = 0; i < 3; ++i)
        putTool(i, {(static_cast<float>(i) - 1) * step, (bandBottom + bandTop) / 2}, rowScale);
}

void ReadySignal::Update() {
    game::ChargeController* charge = Charge.Get();
    const bool full = charge && charge->MaximumEnergy > 0 && charge->IsFull();
    if (full != shown_) phase_ = 0;
    shown_ = full;
    phase_ += engine::Time::unscaledDeltaTime();
    const float wave = 0.5f + 0.5f * std::sin(phase_ * 2 * std::numbers::pi_v<float> / 1.1f);
    if (engine::SpriteRenderer* glow = Glow.Get()) {
        glow->SetEnabled(full);
        glow->color.a = 0.45f + 0.55f * wave;
    }
    if (engine::TextRenderer* label = Label.Get()) {
        label->SetEnabled(full);
        const float s = 1 + 0.08f * wave;
        label->gameObject().transform().SetLocalScale({s, s});
    }
}

std::shared_ptr<engine::Sprite> ReadyGlow(float length, float thickness) {
    const float ppu = 64, spread = ReadyGlowSpread;
    auto pixels = [ppu](float units) { return static_cast<int>(std::ceil(units * ppu)); };
    return engine::Sprite::Draw(pixels(length + 2 * spread), pixels(thickness + 2 * spread), ppu,
                                [=](cairo_t* cr, int w, int h) {
                                    // Many faint layers, denser towards the bar: a soft warm light around it.
                                    const int layers = 16;
                                    for (int i = 0; i < layers; ++i) {
                                        const double inset = spread * ppu * i / layers;
                                        const double rh = h - 2 * inset;
                                        art::RoundedRectangle(cr, inset, inset, w - 2 * inset, rh, rh / 2);
                                        cairo_set_source_rgba(cr, 1.0, 0.78, 0.2, 0.07);
                                        cairo_fill(cr);
                                    }
                                });
}

}  // namespace content
