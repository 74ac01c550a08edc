#pragma once
// The advertising calls into the publisher's Android host. Each operation writes its log line
// (most have one), calls the host method of its name and returns at once: the host shows the
// advertisement on its own and answers, where it answers, through its callbacks (AdEmpty,
// AdModuleManager). Without a host the calls only log.
#include <optional>
#include <string>

namespace game {

class AdvertisingSystem {
public:
    static void ADShowKaiPing();
    static void ADShowBanner();
    static void ADShowReward(const std::string& award);
    static void ADShowNative();
    static void ADShowNative_IntervalTime();
    static void ADShowNative_IntervalNumber();
    static void ADShowChaPing();
    static void ADShowQuit();
    static void ADShowMoreExciting();
    static void ADShowMobileType();
    static void YinSiZhengCe();
    static void CloseAD();
    static void OpenAD();

    // A host method without a log line of its own (AdEmpty's direct calls).
    static void CallHost(const std::string& method);

    // The host's static "platformName" and its "EnableAD" flag; none without a host or field.
    static std::optional<std::string> PlatformName();
    static std::optional<bool> EnableAD();

    // Whether a host shows advertisements in this run: the Android activity, or the desktop's
    // simulated publisher.
    static bool HasHost();
};

}  // namespace game
