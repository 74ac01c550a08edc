#pragma once
// The log lines about received texts. A client decides how much it sends, not how much the
// log holds: a line shows at most the first MaxCharacters characters of a text (and then its
// length), and a client gets at most LinesPerSecond lines a second; what it sends beyond that
// is counted and summed up in one line when its second is over.
#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace game {

class ReceivedTextLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t MaxCharacters = 200;
    static constexpr int LinesPerSecond = 20;

    // "Client sent a message: " and the text (shortened, control characters escaped), unless
    // the client has had its lines for this second.
    void Received(const void* client, std::string_view text, Clock::time_point now);
    // The summary of every client whose second is over.
    void Flush(Clock::time_point now);
    // The client has gone: its summary now, and nothing kept.
    void Forget(const void* client);

    // The text as a log line shows it: one line, at most MaxCharacters characters of it.
    static std::string Excerpt(std::string_view text);

private:
    struct Window {
        Clock::time_point start;
        int lines = 0;
        size_t unlogged = 0;
    };
    static void Summarize(const Window& window);
    std::map<const void*, Window> windows_;
};

}  // namespace game
