#pragma once
// The look of the game's menus and popups, shared by the scenes that hold them: rounded panels
// with a soft shadow, large text in one font for Latin and Chinese, buttons that grow when
// focused and carry a glowing focus ring, pill switches, sliders, and popup windows that ease
// in over a dimmed screen. Every picture is drawn once with cairo and shared.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/scenes/PopupType.h"

namespace content::ui {

using engine::Color;
using engine::Vec2;

namespace palette {
inline constexpr Color Ink = Color::Hex(0x3B2F4A);      // text on light panels
inline constexpr Color InkSoft = Color::Hex(0x7A6A86);  // hints
inline constexpr Color Panel = Color::Hex(0xFFFBF5);
inline constexpr Color Accent = Color::Hex(0x5B8DEF);     // primary buttons, fills, switches on
inline constexpr Color Secondary = Color::Hex(0xF1E4D6);  // secondary buttons on panels, tracks
inline constexpr Color Light = Color::Hex(0xFFFDF9);      // buttons on the background
inline constexpr Color Focus = Color::Hex(0xFFC23A);      // the focus ring
inline constexpr Color Backdrop = Color{0.12f, 0.08f, 0.16f, 0.55f};
}  // namespace palette

// The canvas order of the play field's own controls (the pause button, the tools): beneath every
// dialog's dim.
inline constexpr int FieldControlsLayer = -2;

// The menus' canvas: 1920 x 1080 reference, scaled by the screen's shorter side.
engine::RectTransform* AddCanvas(const std::string& name, int sortingOrder);

// A plain image (a colour, or a sprite set afterwards) centred in its parent.
engine::Image* AddImage(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size, Color color);
// Turns an image into a nine-slice of the rounded picture with a corner radius in canvas units.
engine::Image* Rounded(engine::Image* image, float radius);

// The play field's warm gradient with faint large dots, over the whole canvas.
engine::Image* AddBackground(engine::Transform* canvas);
// An orb of a level (1 to 11), as a decoration.
engine::Image* AddOrb(engine::Transform* parent, int level, Vec2 center, float diameter);

// A rounded panel with a soft shadow beneath it.
engine::RectTransform* AddPanel(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size,
                                Color color = palette::Panel);
// A text view showing a localized entry of the string table (an empty key: a plain text view).
engine::Text* AddLabel(engine::Transform* parent, const std::string& name, const std::string& key, Vec2 center,
                       Vec2 size, float fontSize, Color color = palette::Ink,
                       engine::Text::HorizontalAlign align = engine::Text::HorizontalAlign::Center);
// A text view with a fixed text (not localized).
engine::Text* AddText(engine::Transform* parent, const std::string& name, const std::string& text, Vec2 center,
                      Vec2 size, float fontSize, Color color = palette::Ink,
                      engine::Text::HorizontalAlign align = engine::Text::HorizontalAlign::Center);

// A text view for a text that the game's rules set (a character's name, a reward's message):
// `text` keeps the rules' own words, as they set them, and the view draws what the player reads
// for them in the selected language (content::Shown), following a change of language at once.
class RuledText final : public engine::Text {
protected:
    void OnDraw(engine::RenderContext& context, const engine::Affine2& toPixels, const engine::Rect& local,
                Color color) override;
};
engine::Text* AddRuledText(engine::Transform* parent, const std::string& name, Vec2 center, Vec2 size, float fontSize,
                           Color color = palette::Ink);

// Primary: the accent colour; Secondary: a quiet fill for panels; Light: near-white, for the
// warm background.
enum class ButtonStyle { Primary, Secondary, Light };
// A menu button with a localized label (see AddLabel) and a focus ring.
engine::Button* AddButton(engine::Transform* parent, const std::string& name, const std::string& key, Vec2 center,
                          Vec2 size, ButtonStyle style = ButtonStyle::Primary);
// A pill switch (on/off) or a round choice (one of a pair), with a focus ring.
engine::Toggle* AddSwitch(engine::Transform* parent, const std::string& name, Vec2 center);
engine::Toggle* AddChoice(engine::Transform* parent, const std::string& name, Vec2 center);
// A horizontal slider from 0 to 1, with a focus ring.
engine::Slider* AddSlider(engine::Transform* parent, const std::string& name, Vec2 center, float width);
// The round pause button for touch screens.
engine::Button* AddPauseButton(engine::Transform* parent, Vec2 center);
// A round arrow button for pointers and touch, pointing right or left; moves never land on it.
engine::Button* AddArrowButton(engine::Transform* parent, const std::string& name, Vec2 center, bool right);

// The same at the top of the canvas: in its upper right corner on a landscape screen, above
// the middle on a portrait one (where the play field's panels take the corners).
engine::Button* AddTopPauseButton(engine::Transform* parent);

// Pins its rectangle to one of two places by the screen's orientation.
class PlaceByOrientation : public engine::Component {
public:
    Vec2 LandscapeAnchor, LandscapePosition, PortraitAnchor, PortraitPosition;
    void Update() override;
};

// Scales its object down (never up) so that content of the given size fits the parent's
// rectangle: a popup panel in a window narrower than the panel.
class FitInParent : public engine::Component {
public:
    Vec2 Content;
    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;
};

// Gives an entry its focus marker (a pulsing ring) and the parts the menu uses to show focus.
void AddFocusRing(engine::Selectable& entry, Vec2 size, float radius);

// A popup window of class W over the canvas: a dimmed backdrop that takes every press, a panel
// that eases in, a switched-off raycaster and a hidden look, as windows start. The panel is
// where the window's content goes.
struct WindowParts {
    engine::GameObject* root = nullptr;
    engine::RectTransform* panel = nullptr;
};
WindowParts AddWindowFrame(engine::Transform* canvas, const std::string& name, Vec2 panelSize);

// `incompatible` is moved into the window; clang-tidy does not see the move through the template's
// member.
template <class W>
W* AddWindow(engine::Transform* canvas, const std::string& name, Vec2 panelSize,
             std::vector<game::PopupType> incompatible,  // NOLINT(performance-unnecessary-value-param)
             engine::RectTransform*& panel) {
    WindowParts parts = AddWindowFrame(canvas, name, panelSize);
    W* window = parts.root->AddComponent<W>();
    window->IncompatiblePopups = std::move(incompatible);
    panel = parts.panel;
    return window;
}

}  // namespace content::ui
