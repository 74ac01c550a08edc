/*
 * Breaks UTF-8 text into lines, rasterises each line as a sprite and draws the sprites stacked in
 * the rectangle. OnDraw calls Layout, which rebuilds lines_ only when the text, requested pixel
 * size, rectangle size or flags differ from the last layout, and which wraps the text again for
 * each size it tries. Wrapping and measuring work in pixels, while drawing divides by the canvas
 * scale to get back to canvas units.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Font.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {
constexpr int MinimumPixels = 6;
constexpr int MaximumPixels = 512;

// The byte length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Chinese and other wide scripts may break between any two characters.
bool BreaksAnywhere(const std::string& unit) { return static_cast<unsigned char>(unit[0]) >= 0xE2; }

// A paragraph as units that stay together: words, single wide characters, and the spaces
// between them.
std::vector<std::string> Units(const std::string& paragraph) {
    std::vector<std::string> out;
    std::string word;
    for (size_t i = 0; i < paragraph.size();) {
        // The limit keeps a sequence that is cut off at the end of the text within the string.
        size_t n = std::min(SequenceLength(static_cast<unsigned char>(paragraph[i])), paragraph.size() - i);
        std::string ch = paragraph.substr(i, n);
        i += n;
        if (ch == " " || BreaksAnywhere(ch)) {
            // A moved-from string has unspecified content, so word is cleared before it collects
            // the next characters.
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
            out.push_back(ch);
        } else {
            word += ch;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

void TrimSpaces(std::string& s) {
    // A string of spaces alone must return early, since substr throws when it starts at npos.
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) {
        s.clear();
        return;
    }
    s = s.substr(b, s.find_last_not_of(' ') - b + 1);
}
}  // namespace

namespace {
// Punctuation that never begins a line (Chinese and Japanese line-breaking rules): a line that
// would begin with it takes the character before it along.
bool ClosesLine(const std::string& unit) {
    // Each mark's first byte is 0xE2 or higher, so Units delivers it as a unit of its own and
    // comparing whole units finds it.
    static const char* const marks[] = {"。", "，", "、", "！", "？", "；", "：", "）",
                                        "」", "』", "》", "】", "”",  "’",  "…"};
    for (const char* m : marks)
        if (unit == m) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& units) {
    std::string out;
    for (const std::string& u : units) out += u;
    return out;
}
}  // namespace

std::vector<std::string> Text::WrapLines(const std::string& text, int pixelSize, float maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        std::vector<std::string> units;  // the line's units
        for (const std::string& unit : Units(paragraph)) {
            std::string candidate = line + unit;
            // The first unit of a line is accepted whatever its width, so a word longer than
            // maxWidth overflows instead of being split. Spaces are not measured either: they hang
            // past the edge and are trimmed when the line ends.
            if (!line.empty() && unit != " " && Font::Measure(candidate, pixelSize).x > maxWidth) {
                std::vector<std::string> carried;
                // When "。" does not fit after "你好", the line ends as "你" and the next begins with
                // "好。". The size check keeps at least one unit on the line that is being closed.
                if (ClosesLine(unit) && units.size() > 1 && units.back() != " ") {
                    carried.push_back(units.back());
                    units.pop_back();
                    line = Joined(units);
                }
                TrimSpaces(line);
                lines.push_back(line);
                carried.push_back(unit);
                units = carried;
                line = Joined(units);
            } else {
                line = std::move(candidate);
                units.push_back(unit);
            }
        }
        // Runs for empty paragraphs too, so "a\n\nb" gives three lines and an empty text gives one
        // empty line.
        TrimSpaces(line);
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

Vec2 Text::PreferredSize() const {
    Canvas* c = canvas();
    float scale = c ? c->scaleFactor() : 1.0f;
    // Measured at the pixel size used on screen and divided by the scale at the end: fontSize 40
    // at scale 1.5 measures at 60 pixels, and a width of 90 pixels returns as 60 units.
    int px = std::clamp(static_cast<int>(std::lround(fontSize * scale)), MinimumPixels, MaximumPixels);
    Vec2 size;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        Vec2 line = Font::Measure(text.substr(start, end == std::string::npos ? std::string::npos : end - start), px);
        size.x = std::max(size.x, line.x);
        size.y += line.y > 0 ? line.y : static_cast<float>(px);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return size / scale;
}

std::vector<std::string> Text::LaidOutLines() const {
    std::vector<std::string> out;
    for (const Line& l : lines_) out.push_back(l.text);
    return out;
}

void Text::Layout(float scale, const Rect& local) {
    int px = std::clamp(static_cast<int>(std::lround(fontSize * scale)), MinimumPixels, MaximumPixels);
    float maxW = local.width * scale, maxH = local.height * scale;
    // layoutPixels_ holds the size asked for, not the shrunken one in laidOutPixels_; comparing
    // with the latter would lay out shrunken text again on each draw.
    if (lines_.size() && layoutText_ == text && layoutPixels_ == px && layoutWidth_ == maxW && layoutHeight_ == maxH &&
        layoutWrap_ == wrap && layoutShrink_ == shrinkToFit)
        return;
    layoutText_ = text;
    layoutPixels_ = px;
    layoutWidth_ = maxW;
    layoutHeight_ = maxH;
    layoutWrap_ = wrap;
    layoutShrink_ = shrinkToFit;

    std::vector<std::string> texts;
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Wrapping depends on the size, so each attempt splits the text anew. Without wrap the
        // huge width leaves only the breaks at '\n'.
        texts = wrap ? WrapLines(text, px, maxW) : WrapLines(text, px, 1e30f);
        float widest = 0, total = 0;
        for (auto& t : texts) {
            Vec2 m = Font::Measure(t, px);
            widest = std::max(widest, m.x);
            total += m.y > 0 ? m.y : static_cast<float>(px);
        }
        if (!shrinkToFit || (widest <= maxW && total <= maxH) || px <= MinimumPixels) break;
        // The tighter direction decides: 250 pixels in 200 gives 0.8, 200 in a height of 100 gives
        // 0.5, so 60 becomes 30.
        float k = std::min(widest > maxW ? maxW / widest : 1.0f, total > maxH ? maxH / total : 1.0f);
        int next = std::max(MinimumPixels, static_cast<int>(std::floor(static_cast<float>(px) * k)));
        // Guarantees a smaller size even when rounding leaves next equal to px. As px is above
        // MinimumPixels here, subtracting one cannot pass below it.
        px = next < px ? next : px - 1;
    }
    lines_.clear();
    laidOutPixels_ = px;
    for (auto& t : texts) {
        Line line;
        line.text = t;
        line.sprite = Font::Rasterize(t, px, static_cast<float>(px), {0, 1});
        if (line.sprite) {
            line.width = static_cast<float>(line.sprite->width());
            line.height = static_cast<float>(line.sprite->height());
        } else {
            // A line without a sprite keeps width 0 but takes the height of sample letters, so
            // blank lines still hold their space.
            line.height = Font::Measure("Ag", px).y;
            if (line.height <= 0) line.height = static_cast<float>(px);
        }
        lines_.push_back(std::move(line));
    }
}

void Text::OnDraw(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) {
    if (text.empty()) {
        // Dropping the lines makes LaidOutPixelSize report 0 and forces a fresh layout once there
        // is text again.
        lines_.clear();
        return;
    }
    Canvas* c = canvas();
    float scale = c ? c->scaleFactor() : 1.0f;
    Layout(scale, local);
    float total = 0;
    for (const Line& l : lines_) total += l.height / scale;
    float top = local.yMax();
    // y points up, so the block starts half its height above the centre: a total of 40 around
    // centre 0 runs from 20 down to -20.
    if (verticalAlignment == VerticalAlign::Middle) top = local.center().y + total / 2;
    if (verticalAlignment == VerticalAlign::Bottom) top = local.yMin() + total;
    for (const Line& l : lines_) {
        float w = l.width / scale, h = l.height / scale;
        float x = local.xMin();
        if (alignment == HorizontalAlign::Center) x = local.center().x - w / 2;
        if (alignment == HorizontalAlign::Right) x = local.xMax() - w;
        if (l.sprite) DrawQuad(context, l.sprite, toPixels, {x, top - h, w, h}, {0, 0, 1, 1}, color);
        top -= h;
    }
}

}  // namespace engine
