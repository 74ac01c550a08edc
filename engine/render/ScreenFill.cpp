/*
 * Covers the painter's whole pixel area with one colour, measured afresh at each draw.
 */
#include "engine/render/ScreenFill.h"

namespace engine {

void ScreenFill::Draw(RenderContext& context) {
    context.FillScreenRect(0, 0, static_cast<float>(context.painter.width()),
                           static_cast<float>(context.painter.height()), color);
}

}  // namespace engine
