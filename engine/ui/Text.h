#pragma once
// A text view: UTF-8 text in the project's font (Latin and Chinese), fontSize canvas units per
// line, aligned in its rectangle, wrapped at spaces and between Chinese characters when it is
// wider than the rectangle, and set smaller when it still does not fit. It is rasterised at the
// size it appears on screen. Texts take no pointer presses unless asked to.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
public:
    enum class HorizontalAlign { Left, Center, Right };
    enum class VerticalAlign { Top, Middle, Bottom };

    std::string text;
    float fontSize = 40;  // canvas units per line
    HorizontalAlign alignment = HorizontalAlign::Center;
    VerticalAlign verticalAlignment = VerticalAlign::Middle;
    bool wrap = true;
    bool shrinkToFit = true;

    Text() { raycastTarget = false; }

    // The text's size on one line per paragraph, in canvas units at fontSize.
    Vec2 PreferredSize() const;
    // The lines as laid out for the last frame drawn (tests read the wrapping).
    std::vector<std::string> LaidOutLines() const;
    // The pixel size those lines are set at, after any shrinking to fit (0 before a frame).
    int LaidOutPixelSize() const { return lines_.empty() ? 0 : laidOutPixels_; }

    // Splits text into lines no wider than maxWidth pixels at pixelSize (paragraphs at '\n').
    static std::vector<std::string> WrapLines(const std::string& text, int pixelSize, float maxWidth);

protected:
    void OnDraw(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) override;

private:
    struct Line {
        std::string text;
        std::shared_ptr<const Sprite> sprite;
        float width = 0, height = 0;  // pixels
    };
    void Layout(float scale, const Rect& local);

    std::vector<Line> lines_;
    std::string layoutText_;
    int layoutPixels_ = 0, laidOutPixels_ = 0;
    float layoutWidth_ = -1, layoutHeight_ = -1;
    bool layoutWrap_ = false, layoutShrink_ = false;
};

}  // namespace engine
