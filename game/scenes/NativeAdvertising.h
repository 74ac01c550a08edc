#pragma once
// The request for a native advertisement that menus and windows make after the player's
// choices. The advertising controller answers it: it installs its handler when it starts and
// removes it when it goes. Without one the request does nothing.
#include <functional>

namespace game {

class NativeAdvertising {
public:
    using Handler = std::function<void(bool show)>;

    static void Request(bool show);
    static void SetHandler(Handler handler);
    static bool HasHandler();
};

}  // namespace game
