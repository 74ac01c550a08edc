#include "game/scenes/NativeAdvertising.h"

namespace game {
namespace {
NativeAdvertising::Handler& Slot() {
    static NativeAdvertising::Handler handler;
    return handler;
}
}  // namespace

void NativeAdvertising::Request(bool show) {
    // A copy: the handler may replace itself.
    if (auto handler = Slot()) handler(show);
}

void NativeAdvertising::SetHandler(Handler handler) { Slot() = std::move(handler); }
bool NativeAdvertising::HasHandler() { return static_cast<bool>(Slot()); }

}  // namespace game
