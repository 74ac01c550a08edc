// What the canvas draws, read back from the offscreen frame: fills by amount, nine-slice
// corners, group alpha, hierarchy order and text in both scripts. The frame is also written to
// the build folder as ui-widgets.png for a look.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <cairo.h>
#include <gtest/gtest.h>

#include "engine/render/Font.h"
#include "engine/render/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

const Color Background = Color::Hex(0x1E1E28);

bool Near(Color a, Color b, float tolerance = 0.06f) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}

// A white rounded rectangle, 64 x 64 with corners of radius 24: a nine-slice source.
std::shared_ptr<Sprite> RoundedSprite() {
    return Sprite::Draw(64, 64, 1, [](cairo_t* cr, int w, int h) {
        double r = 24;
        cairo_new_sub_path(cr);
        cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
        cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
        cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
}

class Drawing : public UiFixture {
protected:
    // Turns an image into a nine-slice of the rounded sprite.
    static Image* Rounded(Image* image, float border = 24, float multiplier = 1) {
        static const std::shared_ptr<Sprite> sprite = RoundedSprite();
        image->sprite = sprite;
        image->type = Image::Type::Sliced;
        image->border = {border, border, border, border};
        image->pixelsPerUnitMultiplier = multiplier;
        return image;
    }
    // The pixel at a canvas point (lower left origin) of the last frame.
    Color At(Vec2 canvasPoint) {
        Vec2 s = Screen(canvasPoint);
        return render_->PixelAt(static_cast<int>(s.x), 720 - 1 - static_cast<int>(s.y));
    }
    void Draw() {
        Canvas::RefreshAllDrawOrders();
        render_->DrawFrame();
    }
    void Save(const char* name) {
        const char* dir = std::getenv("ORB_BINARY_DIR");
        std::filesystem::path out = dir ? std::filesystem::path(dir) / name : std::filesystem::path(name);
        EXPECT_TRUE(render_->SavePng(out));
    }
};

TEST_F(Drawing, FillsDrawOnlyTheirAmount) {
    const Color red = Color::Hex(0xF25F7A);
    Image* bar = Panel("Bar", nullptr, {400, 800}, {400, 100}, red);
    bar->type = Image::Type::Filled;
    bar->fillAmount = 0.5f;
    Image* down = Panel("Down", nullptr, {1000, 800}, {100, 400}, red);
    down->type = Image::Type::Filled;
    down->fillMethod = Image::FillMethod::Vertical;
    down->fillOrigin = Image::Top;
    down->fillAmount = 0.25f;
    Image* wheel = Panel("Wheel", nullptr, {1500, 800}, {300, 300}, red);
    wheel->type = Image::Type::Filled;
    wheel->fillMethod = Image::FillMethod::Radial360;
    wheel->fillOrigin = Image::RadialTop;
    wheel->fillAmount = 0.25f;  // clockwise from the top: the upper right quarter
    Draw();
    EXPECT_TRUE(Near(At({250, 800}), red));
    EXPECT_TRUE(Near(At({550, 800}), Background));
    EXPECT_TRUE(Near(At({1000, 950}), red));  // the top quarter of the column
    EXPECT_TRUE(Near(At({1000, 700}), Background));
    EXPECT_TRUE(Near(At({1580, 880}), red));
    EXPECT_TRUE(Near(At({1420, 880}), Background));
    EXPECT_TRUE(Near(At({1580, 720}), Background));

    wheel->fillClockwise = false;  // anticlockwise from the top: the upper left quarter
    bar->fillAmount = 0;
    Draw();
    EXPECT_TRUE(Near(At({1420, 880}), red));
    EXPECT_TRUE(Near(At({1580, 880}), Background));
    EXPECT_TRUE(Near(At({250, 800}), Background));
}

TEST_F(Drawing, NineSliceKeepsTheCornersRound) {
    const Color teal = Color::Hex(0x3EC1D3);
    Rounded(Panel("Panel", nullptr, {960, 540}, {1200, 600}, teal));
    Draw();
    // The very corner is outside the rounding; a point one border in is inside.
    EXPECT_TRUE(Near(At({361, 241}), Background));
    EXPECT_TRUE(Near(At({390, 270}), teal));
    EXPECT_TRUE(Near(At({960, 242}), teal));  // the edges are straight and full
    EXPECT_TRUE(Near(At({960, 540}), teal));
}

TEST_F(Drawing, GroupAlphaAndHierarchyOrder) {
    const Color blue = Color::Hex(0x5B8DEF), gold = Color::Hex(0xFFC23A);
    Image* back = Panel("Back", nullptr, {960, 540}, {400, 400}, blue);
    Panel("Front", &back->transform(), {0, 0}, {200, 200}, gold);
    Draw();
    EXPECT_TRUE(Near(At({960, 540}), gold));  // the child draws over its parent
    EXPECT_TRUE(Near(At({800, 540}), blue));

    auto* group = back->gameObject().AddComponent<CanvasGroup>();
    group->alpha = 0;
    Draw();
    EXPECT_TRUE(Near(At({960, 540}), Background));
    group->alpha = 0.5f;
    Draw();
    Color half = At({800, 540});
    EXPECT_TRUE(Near(
        half, Color{(blue.r + Background.r) / 2, (blue.g + Background.g) / 2, (blue.b + Background.b) / 2, 1}, 0.08f));
}

TEST_F(Drawing, TextInBothScriptsWrapsAndAligns) {
    ASSERT_FALSE(Font::Path().empty()) << "no installed font covers Chinese";
    Text* t = Box("Text", nullptr, {960, 540}, {600, 300})->gameObject().AddComponent<Text>();
    t->text = "Score 分数 1234";
    t->fontSize = 60;
    Draw();
    int lit = 0;
    for (int x = 660; x < 1260; x += 3)
        if (At({static_cast<float>(x), 540}).r > 0.5f) ++lit;
    EXPECT_GT(lit, 10);

    // Too wide for one line: wrapped at the space, not inside a word.
    t->text = "Highlight merging orbs";
    t->fontSize = 80;
    Draw();
    auto lines = t->LaidOutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Highlight");
    // Chinese breaks between characters.
    auto zh = Text::WrapLines("高亮显示可以合并的水果", 60, 200);
    EXPECT_GE(zh.size(), 2u);
    std::string joined;
    for (auto& l : zh) joined += l;
    EXPECT_EQ(joined, "高亮显示可以合并的水果");
    // Closing punctuation never starts a line: at every width it takes its character along.
    const std::string sentence = "两个相同的球碰到一起，会合成更大的下一级球。";
    for (float width = 120; width <= 900; width += 30) {
        SCOPED_TRACE(width);
        std::string all;
        for (const std::string& l : Text::WrapLines(sentence, 60, width)) {
            EXPECT_NE(l.rfind("。", 0), 0u) << l;
            EXPECT_NE(l.rfind("，", 0), 0u) << l;
            all += l;
        }
        EXPECT_EQ(all, sentence);
    }

    // A text that cannot fit is set smaller rather than spilling out.
    t->wrap = false;
    t->text = "An unreasonably long label for such a small box";
    Draw();
    ASSERT_EQ(t->LaidOutLines().size(), 1u);
    EXPECT_TRUE(Near(At({640, 540}), Background));  // nothing left of the box
}

TEST_F(Drawing, WidgetsScreenshot) {
    Image* panel = Rounded(Panel("Panel", nullptr, {960, 540}, {1100, 760}, Color::Hex(0xFFF4E6)));
    Text* title = Box("Title", &panel->transform(), {0, 300}, {900, 100})->gameObject().AddComponent<Text>();
    title->text = "Settings 设置";
    title->fontSize = 64;
    title->color = Color::Hex(0x3B2F4A);

    Button* ok = MakeButton("Ok", &panel->transform(), {-220, -290}, {360, 110});
    Rounded(ok->gameObject().GetComponent<Image>());
    Text* label = Box("Label", &ok->transform(), {0, 0}, {320, 90})->gameObject().AddComponent<Text>();
    label->text = "Apply 应用";
    label->fontSize = 44;

    RectTransform* sliderRoot = Box("Slider", &panel->transform(), {0, 120}, {800, 36});
    auto* track = Rounded(sliderRoot->gameObject().AddComponent<Image>(), 18, 1.3f);
    track->color = Color::Hex(0xD9CBB8);
    auto* slider = sliderRoot->gameObject().AddComponent<Slider>();
    RectTransform* fill = CreateUiObject("Fill", &sliderRoot->transform());
    auto* fillImage = Rounded(fill->gameObject().AddComponent<Image>(), 18, 1.3f);
    fillImage->color = Color::Hex(0xFF9F43);
    slider->fillRect = fill;
    slider->SetValue(0.65f);

    Image* wheel = Panel("Wheel", &panel->transform(), {330, -80}, {180, 180}, Color::Hex(0x7BD88F));
    wheel->type = Image::Type::Filled;
    wheel->fillMethod = Image::FillMethod::Radial360;
    wheel->fillOrigin = Image::RadialTop;
    wheel->fillAmount = 0.7f;

    RectTransform* toggleRoot = Box("Toggle", &panel->transform(), {-330, -80}, {90, 90});
    auto* box = Rounded(toggleRoot->gameObject().AddComponent<Image>());
    box->color = Color::Hex(0xD9CBB8);
    auto* toggle = toggleRoot->gameObject().AddComponent<Toggle>();
    Image* check = Panel("Check", &toggleRoot->transform(), {0, 0}, {50, 50}, Color::Hex(0x9B6BE6));
    toggle->graphic = check;
    toggle->SetIsOn(true);
    Frame();
    Draw();
    Save("ui-widgets.png");
    EXPECT_TRUE(Near(At({-220 + 960 - 170, 540 - 290}), Color::Hex(0x5B8DEF)));
}

}  // namespace
