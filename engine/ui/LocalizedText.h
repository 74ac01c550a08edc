#pragma once
// Shows a localized string in the text view on the same object, and shows it again whenever
// the locale or one of the string's variables changes while the object is active.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/platform/Localization.h"

namespace engine {

class Text;

class LocalizedText : public Component {
public:
    LocalizedString String;

    LocalizedText() = default;
    LocalizedText(std::string table, std::string key) { String.SetReference(std::move(table), std::move(key)); }

    void OnEnable() override;
    void OnDisable() override;
    // Writes the current string into the text view now.
    void Refresh();

private:
    void Show(const std::string& text);
};

}  // namespace engine
