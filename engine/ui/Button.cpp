/*
 * Raises onClick for a press, unless the button is not navigable.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Press() {
    if (!IsNavigable()) return;
    onClick.Invoke();
}

}  // namespace engine
