#pragma once
// The credits popup: the projects this game is built on, each with a link to its web page.
#include <array>
#include <string_view>

#include "game/scenes/PopupWindow.h"

namespace game {

struct CreditedProject {
    std::string_view Name;
    std::string_view Url;
};

class CreditsWindow : public PopupWindow {
public:
    static constexpr std::array<CreditedProject, 9> Projects{{
        {"SDL", "https://www.libsdl.org/"},
        {"Box2D", "https://box2d.org/"},
        {"cairo", "https://cairographics.org/"},
        {"JSON for Modern C++", "https://nlohmann.github.io/json/"},
        {"OpenSSL", "https://www.openssl.org/"},
        {"RE2", "https://github.com/google/re2"},
        {"{fmt}", "https://fmt.dev/"},
        {"CLI11", "https://github.com/CLIUtils/CLI11"},
        {"WenQuanYi fonts", "http://wenq.org/"},
    }};

    CreditsWindow() : PopupWindow(PopupType::Credits) {}

    void Close();
    // One per credited project, in the order above.
    void OpenSdl() { Open(0); }
    void OpenBox2D() { Open(1); }
    void OpenCairo() { Open(2); }
    void OpenJson() { Open(3); }
    void OpenOpenSsl() { Open(4); }
    void OpenRe2() { Open(5); }
    void OpenFmt() { Open(6); }
    void OpenCli11() { Open(7); }
    void OpenWenQuanYi() { Open(8); }
    // Opens the web page of the project at an index of Projects; others are ignored.
    void Open(size_t index);
};

}  // namespace game
