#pragma once
// Where the play field's parts land on the screen: the screen rectangle (pixels, lower left
// origin) of each named object's picture, through the main camera, and of the field's canvas
// controls. Tests of screen shapes check that the jar, its floor and the panels are inside the
// picture, and every control whole inside it and apart from the others; the title screen's too.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/PlayField.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace test {

struct ScreenBox {
    float left = 0, bottom = 0, right = 0, top = 0;
};

// What must always be seen: the jar ("Jar": its walls from the floor's underside to the rim),
// the score's panel, the next orb's panel, the energy bar's track, the wheel and the
// dropper's character.
inline const std::vector<std::string>& FieldParts() {
    static const std::vector<std::string> parts{"Jar",   "ScorePanel",       "NextPanel",
                                                "Track", "CombinationWheel", "Character"};
    return parts;
}

inline ScreenBox BoxOfWorld(const engine::Camera& camera, const std::vector<engine::Vec2>& corners) {
    ScreenBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (engine::Vec2 c : corners) {
        engine::Vec3 p = camera.WorldToScreenPoint({c.x, c.y, 0});
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    return box;
}

// The screen box of "Jar", or of the first sprite renderer on an object of that name (or on its
// child); the object must exist and draw a picture.
inline ::testing::AssertionResult BoxOf(const std::string& name, ScreenBox& box) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return ::testing::AssertionFailure() << "no camera";
    if (name == "Jar") {
        using L = content::PlayFieldLayout;
        const float x = L::InnerHalfWidth + L::WallThickness, bottom = L::FloorY - L::WallThickness;
        box = BoxOfWorld(*camera, {{-x, bottom}, {x, L::RimY}});
        return ::testing::AssertionSuccess();
    }
    for (auto* r : engine::Engine::Current().scenes().FindObjectsOfType<engine::SpriteRenderer>()) {
        if (r->gameObject().name != name &&
            !(r->gameObject().transform().parent() && r->gameObject().transform().parent()->gameObject().name == name))
            continue;
        if (!r->sprite) continue;
        engine::Vec2 o = r->sprite->origin(), s = r->sprite->size();
        const engine::Transform& t = r->gameObject().transform();
        box = BoxOfWorld(*camera, {t.TransformPoint(o), t.TransformPoint(o + engine::Vec2{s.x, 0}),
                                   t.TransformPoint(o + s), t.TransformPoint(o + engine::Vec2{0, s.y})});
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no picture named " << name;
}

// Whether the named picture lies inside the screen (a pixel of rounding allowed).
inline ::testing::AssertionResult OnScreen(const std::string& name) {
    ScreenBox b;
    if (auto found = BoxOf(name, b); !found) return found;
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    if (b.left >= -1 && b.bottom >= -1 && b.right <= w + 1 && b.top <= h + 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " spans x " << b.left << " ... " << b.right << ", y " << b.bottom
                                         << " ... " << b.top << " on a " << w << " x " << h << " screen";
}

// The first active object of that name that has a rectangle.
inline engine::RectTransform* Named(const std::string& name) {
    for (auto* rt : engine::Engine::Current().scenes().FindObjectsOfType<engine::RectTransform>())
        if (rt->gameObject().name == name) return rt;
    return nullptr;
}

// A control's rectangle on the screen (pixels, lower left origin).
struct Control {
    std::string name;
    engine::Rect box;
    std::string group = name;  // the parts of one control may touch
};

inline engine::Rect RectOf(const ScreenBox& b) { return {b.left, b.bottom, b.right - b.left, b.top - b.bottom}; }

inline bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.xMin() < b.xMax() - 0.5f && b.xMin() < a.xMax() - 0.5f && a.yMin() < b.yMax() - 0.5f &&
           b.yMin() < a.yMax() - 0.5f;
}

// The play field's controls as they stand now, and the field itself: the jar with the band the
// dropper's character travels in above it.
inline std::vector<Control> FieldControls() {
    std::vector<Control> out;
    using L = content::PlayFieldLayout;
    const float x = L::InnerHalfWidth + L::WallThickness, bottom = L::FloorY - L::WallThickness;
    out.push_back({"field", RectOf(BoxOfWorld(*engine::Camera::main(), {{-x, bottom}, {x, L::DropperY + 0.85f}}))});
    for (const char* name : {"ScorePanel", "NextPanel", "CombinationWheel"}) {
        ScreenBox b;
        EXPECT_TRUE(BoxOf(name, b)) << name;
        out.push_back({name, RectOf(b)});
    }
    // The energy bar: its glow (the track with a margin of light around it), its special orb and
    // its ready label's line (the font's height, and an em for each Chinese character, 0.62 of
    // one for each Latin one).
    ScreenBox glow, orb;
    EXPECT_TRUE(BoxOf("Glow", glow));
    EXPECT_TRUE(BoxOf("SpecialOrb", orb));
    auto join = [](const ScreenBox& a, const ScreenBox& b) {
        return ScreenBox{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
                         std::max(a.top, b.top)};
    };
    out.push_back({"energy bar", RectOf(glow)});
    ScreenBox head = orb;
    for (auto* t : engine::Engine::Current().scenes().FindObjectsOfType<engine::TextRenderer>(true)) {
        if (t->gameObject().name != "ReadyLabel") continue;
        const engine::Transform& at = t->gameObject().transform();
        float ems = 0;
        for (unsigned char ch : t->text)
            if (ch < 0x80)
                ems += 0.62f;
            else if (ch >= 0xC0)
                ems += 1;  // the first byte of a character outside ASCII
        const float w = ems * t->fontSize, h = 0.6f * t->fontSize;
        const float left = t->alignment == engine::TextAlignment::Left ? 0 : -w / 2;
        head = join(head, BoxOfWorld(*engine::Camera::main(),
                                     {at.TransformPoint({left, -h}), at.TransformPoint({left + w, h})}));
    }
    out.push_back({"energy bar's orb and label", RectOf(head), "energy bar"});
    for (const char* name : {"ShuffleTool", "CleanHalfTool", "CleanLowTool", "PauseButton"}) {
        engine::RectTransform* rt = Named(name);
        EXPECT_NE(rt, nullptr) << name;
        if (rt) out.push_back({name, rt->ScreenBounds()});
    }
    return out;
}

// The screen rectangle of a text's letters: its one-line size about its rectangle's centre.
inline engine::Rect Letters(const std::string& name) {
    engine::RectTransform* rect = Named(name);
    auto* text = rect->gameObject().GetComponent<engine::Text>();
    engine::Rect box = rect->ScreenBounds();
    float scale = box.height / rect->size().y;
    engine::Vec2 ink = text->PreferredSize() * scale;
    return engine::Rect{box.center().x - ink.x / 2, box.center().y - ink.y / 2, ink.x, ink.y};
}

// What the player meets on the title screen: the texts' letters, the menu's entries, the privacy
// button, and the character picker as one, with its arrows (hidden while there is one character
// to pick, yet kept room for) and the locked character's row.
inline std::vector<Control> TitleControls() {
    std::vector<Control> out;
    for (const char* text : {"Title", "Subtitle", "VersionText"}) out.push_back({text, Letters(text)});
    for (const char* button : {"Play", "HowToPlay", "Settings", "Credits", "Language", "Exit", "Privacy"}) {
        engine::RectTransform* rt = Named(button);
        EXPECT_NE(rt, nullptr) << button;
        if (rt) out.push_back({button, rt->ScreenBounds()});
    }
    engine::RectTransform* picker = Named("CharacterSelect");
    EXPECT_NE(picker, nullptr);
    if (!picker) return out;
    for (const char* part : {"Panel", "Controls/SwapLeft", "Controls/SwapRight", "Locked"}) {
        engine::Transform* t = picker->transform().Find(part);
        EXPECT_NE(t, nullptr) << part;
        if (t && t->gameObject().activeInHierarchy())
            out.push_back({part, t->gameObject().GetComponent<engine::RectTransform>()->ScreenBounds(), "picker"});
    }
    return out;
}

// Each control whole inside the view and clear of every other.
inline void ExpectApart(const std::vector<Control>& controls) {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    for (const Control& c : controls) {
        const engine::Rect& r = c.box;
        EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.x + r.width <= w + 1 && r.y + r.height <= h + 1)
            << c.name << " at (" << r.x << ", " << r.y << ") + " << r.width << " x " << r.height << " outside " << w
            << " x " << h;
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i].group != controls[j].group) {
                EXPECT_FALSE(Overlap(controls[i].box, controls[j].box))
                    << controls[i].name << " over " << controls[j].name;
            }
}

// Every control of the play field, or of the title screen, whole inside the view and apart.
inline void ExpectControlsApart(const std::string& shape) {
    SCOPED_TRACE(shape);
    ExpectApart(FieldControls());
}
inline void ExpectTitleApart(const std::string& shape) {
    SCOPED_TRACE(shape);
    ExpectApart(TitleControls());
}

}  // namespace test
