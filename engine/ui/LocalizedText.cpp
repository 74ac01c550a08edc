/*
 * Writes a localized string into the Text beside it, listening for changes only while enabled;
 * OnEnable therefore also refreshes, to catch changes made in between.
 */
#include "engine/ui/LocalizedText.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace engine {

void LocalizedText::OnEnable() {
    String.StringChanged.Add(this, &LocalizedText::Show);
    Refresh();
}

void LocalizedText::OnDisable() { String.StringChanged.Remove(this, &LocalizedText::Show); }

void LocalizedText::Refresh() { Show(String.GetLocalizedString()); }

void LocalizedText::Show(const std::string& text) {
    if (Text* view = gameObject().GetComponent<Text>()) view->text = text;
}

}  // namespace engine
