#pragma once
// Log lines whose number a client decides: an unhandled frame per frame it sends, a dropped
// handshake per connection it makes. Each cause (the line's fixed text) gets at most
// LinesPerSecond lines a second, for one client or, when the line belongs to no connection
// (the listener's), for all together; what comes beyond that is counted and summed up in one
// line when its second is over: "<n> more lines like "<the fixed text>" within a second; they
// were not logged one by one." Safe from any thread.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace game {

class CappedLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int LinesPerSecond = 20;

    // The one the server's connections and its listener share. It is never destroyed, so that
    // a connection's thread may still use it while the program exits.
    static CappedLog& Shared();

    // True when a line of `cause` for `client` (null: none) may be written now; otherwise it is
    // counted for the summary.
    bool Allow(std::string_view cause, const void* client, Clock::time_point now);
    // The summary of every cause whose second is over.
    void Flush(Clock::time_point now);
    // The client has gone: its summaries now, and nothing kept.
    void Forget(const void* client);

    template <class... A>
    void Warning(const void* client, fmt::format_string<A...> format, A&&... args) {
        if (Allow(std::string_view(fmt::string_view(format).data(), fmt::string_view(format).size()), client,
                  Clock::now()))
            engine::Log::Warning(format, std::forward<A>(args)...);
    }
    template <class... A>
    void Info(const void* client, fmt::format_string<A...> format, A&&... args) {
        if (Allow(std::string_view(fmt::string_view(format).data(), fmt::string_view(format).size()), client,
                  Clock::now()))
            engine::Log::Info(format, std::forward<A>(args)...);
    }

private:
    struct Window {
        Clock::time_point start;
        int lines = 0;
        size_t unlogged = 0;
    };
    static void Summarize(const std::string& cause, const Window& window);
    std::mutex mutex_;
    std::map<std::pair<const void*, std::string>, Window> windows_;
};

}  // namespace game
