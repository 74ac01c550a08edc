#pragma once
// The settings file as a save with every setting at its default writes it, byte for byte.
#include <string>

namespace test {

inline const std::string DefaultSettingsFile =
    "{\n"
    "  \"MasterVolume\": 0.5,\n"
    "  \"MusicVolume\": 1.0,\n"
    "  \"SoundVolume\": 1.0,\n"
    "  \"TutorialEnabled\": true,\n"
    "  \"SocketEnabled\": false,\n"
    "  \"HighlightEnabled\": true,\n"
    "  \"DroplineEnabled\": true,\n"
    "  \"MouseControlEnabled\": false,\n"
    "  \"MouseControlIsDrag\": false,\n"
    "  \"HorizontalDropVelocityEnabled\": false\n"
    "}";

}  // namespace test
