#pragma once
// The desktop's stand-in for the publisher's Android host. It answers the game's calls as the
// host would: its platform name and "EnableAD" come from the command line; with advertising
// enabled it reports real advertisements available (SetAdTagToTrue), and every advertisement
// the game asks for becomes a placeholder that says what kind it is, shown for a few seconds of
// real time and closable. A rewarded video answers ReceiveRewardFromAndroid("Reward") when it
// has run its time, or "fail" when the player closes it early. Zero seconds answers at once,
// without a placeholder (tests and bots). DesktopHostView shows the placeholder and runs its
// time.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/AndroidHost.h"

namespace game {

struct DesktopHostOptions {
    std::string platform = "VIVO";
    bool enableAd = false;
    float adSeconds = 3;
    // The object name under which the advertising controller takes the host's callbacks.
    std::string receiver = "AdEmpty";
};

class DesktopHost final : public engine::AndroidHost {
public:
    struct Showing {
        std::string method;  // the host method that asked for it
        std::string kind;    // what the placeholder says it is
        bool rewarded = false;
        float duration = 0;  // seconds of real time
        float elapsed = 0;
    };

    explicit DesktopHost(DesktopHostOptions options);

    void Call(const std::string& method) override;
    void Call(const std::string& method, const std::string& argument) override;
    std::optional<std::string> StaticStringField(const std::string& name) override;
    std::optional<bool> BoolField(const std::string& name) override;

    // Runs the placeholder's time; ends it (and answers a video) once its time is up.
    void Advance(float realSeconds);
    // The player's close button: ends the placeholder now; a video ended early pays nothing.
    void Close();
    // The placeholder on screen, if any; later requests wait behind it.
    const Showing* Current() const { return queue_.empty() ? nullptr : &queue_.front(); }

    // Every host method the game called, with its argument after a colon where it had one.
    const std::vector<std::string>& Calls() const { return calls_; }
    const DesktopHostOptions& Options() const { return options_; }

    // The kind a host method shows, or none for methods that show nothing.
    static std::optional<std::string> KindOf(const std::string& method);

private:
    void Request(const std::string& method);
    void Answer(const std::string& result);
    void End(bool completed);

    DesktopHostOptions options_;
    std::deque<Showing> queue_;
    std::vector<std::string> calls_;
};

}  // namespace game
