// The settings file reader on arbitrary text. A text it accepts must survive a write and a
// second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/settings/JsonText.h"
#include "game/settings/SettingsValuesConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    game::IsBlankJsonText(text);
    try {
        auto record = game::SettingsValuesConverter::FromText(text);
        std::string written = game::SettingsValuesConverter::ToText(*record);
        auto again = game::SettingsValuesConverter::FromText(written);
        if (game::SettingsValuesConverter::ToText(*again) != written) std::abort();
    } catch (const game::SettingsReadError&) {
    }
    return 0;
}
