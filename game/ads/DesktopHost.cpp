#include "game/ads/DesktopHost.h"

#include <map>

#include "engine/core/Log.h"

namespace game {
namespace {

// What each displaying host method shows, in both of the game's languages.
const std::map<std::string, std::string>& Kinds() {
    static const std::map<std::string, std::string> kinds{
        {"ADShowKaiPing", "开屏广告 · Splash advertisement"},
        {"ADShowBanner", "横幅广告 · Banner advertisement"},
        {"ADShowReward", "激励视频 · Rewarded video"},
        {"ADShowNative", "原生广告 · Native advertisement"},
        {"ADShowNative_IntervalTime", "原生广告 · Native advertisement (timed)"},
        {"ADShowNative_IntervalNumber", "原生广告 · Native advertisement (counted)"},
        {"ADShowChaPing", "插屏广告 · Interstitial advertisement"},
        {"ADShowQuit", "退出广告 · Quit advertisement"},
        {"MoreExciting", "更多精彩 · More games"},
        {"YinSiZhengCe", "隐私政策 · The publisher's privacy policy page"},
    };
    return kinds;
}

}  // namespace

DesktopHost::DesktopHost(DesktopHostOptions options) : options_(std::move(options)) {
    // A host with advertising tells the game, once it listens, that real advertisements are there.
    if (options_.enableAd) engine::HostBridge::SendMessage(options_.receiver, "SetAdTagToTrue", "");
}

std::optional<std::string> DesktopHost::KindOf(const std::string& method) {
    auto it = Kinds().find(method);
    return it == Kinds().end() ? std::nullopt : std::optional(it->second);
}

void DesktopHost::Call(const std::string& method) {
    calls_.push_back(method);
    // Only the front entry is ended; those queued behind it stay, and the next one becomes
    // current.
    if (method == "CloseAD" || method == "DestroyNativeAd") {
        // Closes what is on screen, unless it is a video: those end by their own time or the
        // player's close.
        if (auto* now = Current(); now && !now->rewarded) End(false);
        return;
    }
    Request(method);
}

void DesktopHost::Call(const std::string& method, const std::string& argument) {
    // A call might be recorded as "ADShowReward:宝箱激励", but only the method name goes on to
    // Request: the argument changes neither the placeholder nor the answer.
    calls_.push_back(method + ":" + argument);
    Request(method);
}

void DesktopHost::Request(const std::string& method) {
    auto kind = KindOf(method);
    if (!kind) return;  // a host method that puts nothing on screen (ADShowMobileType and the like)
    bool rewarded = method == "ADShowReward";
    if (!options_.enableAd) {
        // No advertisement can play: a video fails at once.
        if (rewarded) Answer("fail");
        return;
    }
    if (options_.adSeconds <= 0) {
        if (rewarded) Answer("Reward");
        return;
    }
    queue_.push_back({method, *kind, rewarded, options_.adSeconds, 0});
}

void DesktopHost::Answer(const std::string& result) {
    engine::HostBridge::SendMessage(options_.receiver, "ReceiveRewardFromAndroid", result);
}

void DesktopHost::End(bool completed) {
    if (queue_.empty()) return;
    // The flag is copied and the entry removed before answering: the answer goes into the game,
    // which may ask for another advertisement and must find the queue already moved on.
    bool rewarded = queue_.front().rewarded;
    queue_.pop_front();
    if (rewarded) Answer(completed ? "Reward" : "fail");
}

void DesktopHost::Advance(float realSeconds) {
    if (queue_.empty()) return;
    Showing& now = queue_.front();
    now.elapsed += realSeconds;
    // At most one entry ends per call, and time beyond its duration is not carried to the next.
    // With 3 seconds and steps of 0.5, the sixth call ends it. End removes the entry that "now"
    // refers to, so nothing may use it afterwards.
    if (now.elapsed >= now.duration) End(true);
}

void DesktopHost::Close() { End(false); }

std::optional<std::string> DesktopHost::StaticStringField(const std::string& name) {
    if (name == "platformName") return options_.platform;
    return std::nullopt;
}

std::optional<bool> DesktopHost::BoolField(const std::string& name) {
    if (name == "EnableAD") return options_.enableAd;
    return std::nullopt;
}

}  // namespace game
