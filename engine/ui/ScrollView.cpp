/*
 * Passes the wheel's vertical notches to the linked scrollbar, if any.
 */
#include "engine/ui/ScrollView.h"

#include "engine/ui/Scrollbar.h"

namespace engine {

void ScrollView::OnScroll(Vec2 notches) {
    if (Scrollbar* bar = verticalScrollbar.Get()) bar->Scroll(notches.y, scrollSensitivity);
}

}  // namespace engine
