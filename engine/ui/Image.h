#pragma once
// A picture or a plain colour filling its rectangle:
//   Simple   the sprite stretched over the rectangle
//   Sliced   nine-slice: the sprite's borders keep their size, its middle stretches (rounded
//            panels and buttons of any size from one small picture)
//   Filled   only the part given by fillAmount, cut horizontally, vertically or as a clockwise
//            (or anticlockwise) sweep about the centre (bars and wheels)
// Without a sprite the shapes are filled with the colour.
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Where the fill starts. Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: Bottom,
    // Right, Top, Left.
    enum FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
    enum RadialOrigin { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;  // sprite pixels
    };

    std::shared_ptr<const Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;  // 0..1
    bool fillClockwise = true;
    // Sliced: the sprite's fixed borders. One sprite pixel is one canvas unit divided by
    // pixelsPerUnitMultiplier.
    Border border;
    float pixelsPerUnitMultiplier = 1;

protected:
    void OnDraw(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) override;

private:
    void DrawSliced(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) const;
    void DrawFilled(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) const;
    void DrawRadial(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color,
                    float amount) const;
};

}  // namespace engine
