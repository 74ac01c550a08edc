#include "game/scenes/NativeAdvertising.h"

#include "engine/core/Immortal.h"

namespace game {
namespace {
NativeAdvertising::Handler& Slot() {
    static engine::Immortal<NativeAdvertising::Handler> handler;  // see engine/core/Immortal.h
    return handler.get();
}
}  // namespace

void NativeAdvertising::Request(bool show) {
    // A copy: the handler may replace itself.
    if (auto handler = Slot()) handler(show);
}

void NativeAdvertising::SetHandler(Handler handler) { Slot() = std::move(handler); }
bool NativeAdvertising::HasHandler() { return static_cast<bool>(Slot()); }

}  // namespace game
