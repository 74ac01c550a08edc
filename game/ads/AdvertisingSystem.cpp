/*
 * Turns advertising requests into calls by method name on the Android host, and reads the host's
 * platform name and advertising switch. The requests go through one host lookup per call, so a
 * host that appears later is used from then on, and without one they do nothing. No result comes
 * back from a request; a video's answer arrives separately, through the host bridge's receivers.
 */
#include "game/ads/AdvertisingSystem.h"

#include "engine/core/Log.h"
#include "engine/platform/AndroidHost.h"

namespace game {
namespace {

void Call(const std::string& method) {
    if (auto* host = engine::HostBridge::Host()) host->Call(method);
}

void LogAndCall(const char* method) {
    engine::Log::Info("{0}", method);
    Call(method);
}

}  // namespace

void AdvertisingSystem::ADShowKaiPing() { LogAndCall("ADShowKaiPing"); }
void AdvertisingSystem::ADShowBanner() { LogAndCall("ADShowBanner"); }

void AdvertisingSystem::ADShowReward(const std::string& award) {
    engine::Log::Info("ADShowReward:{0}", award);
    // Has its own host test because Call passes no argument, and the host needs the award text.
    if (auto* host = engine::HostBridge::Host()) host->Call("ADShowReward", award);
}

void AdvertisingSystem::ADShowNative() { LogAndCall("ADShowNative"); }
void AdvertisingSystem::ADShowNative_IntervalTime() { LogAndCall("ADShowNative_IntervalTime"); }
void AdvertisingSystem::ADShowNative_IntervalNumber() { LogAndCall("ADShowNative_IntervalNumber"); }
void AdvertisingSystem::ADShowChaPing() { LogAndCall("ADShowChaPing"); }
void AdvertisingSystem::ADShowQuit() { Call("ADShowQuit"); }

void AdvertisingSystem::ADShowMoreExciting() {
    engine::Log::Info("ADShowMoreExciting");
    // The host's method name differs from the logged one, so LogAndCall does not fit.
    Call("MoreExciting");
}

void AdvertisingSystem::ADShowMobileType() { LogAndCall("ADShowMobileType"); }
void AdvertisingSystem::YinSiZhengCe() { LogAndCall("YinSiZhengCe"); }
void AdvertisingSystem::CloseAD() { Call("CloseAD"); }
void AdvertisingSystem::OpenAD() { Call("OpenAD"); }
void AdvertisingSystem::CallHost(const std::string& method) { Call(method); }

// Empty without a host, so the caller must supply its own default.
std::optional<std::string> AdvertisingSystem::PlatformName() {
    auto* host = engine::HostBridge::Host();
    return host ? host->StaticStringField("platformName") : std::nullopt;
}

std::optional<bool> AdvertisingSystem::EnableAD() {
    auto* host = engine::HostBridge::Host();
    return host ? host->BoolField("EnableAD") : std::nullopt;
}

bool AdvertisingSystem::HasHost() { return engine::HostBridge::Host() != nullptr; }

}  // namespace game
