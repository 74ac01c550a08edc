#pragma once
// The engine log: plain lines with {0}-style positional formatting, fanned out to sinks.
// Output can be switched off for the rest of a run; tests attach a capturing sink, because
// many behaviours are observable only as log lines and those texts are exact.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    template <class... A>
    static void Info(fmt::format_string<A...> format, A&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<A>(args)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> format, A&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<A>(args)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> format, A&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<A>(args)...));
    }

    // Writes a finished line. Safe from any thread.
    static void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // The switch that turns all output off (and on again). Sinks marked as forced (the
    // --log command-line switch) keep receiving lines while it is off.
    static void SetEnabled(bool enabled);
    static bool Enabled();
    static int AddForcedSink(Sink sink);

    // The standard error sink that a normal run starts with.
    static void UseStandardError(bool forced);

private:
    struct Entry {
        int id;
        Sink sink;
        bool forced;
    };
    static std::mutex& Mutex();
    static std::vector<Entry>& Sinks();
    static int Add(Sink sink, bool forced);
};

// Collects lines for tests; detaches itself when it goes out of scope.
class LogCapture {
public:
    // A forced capture sees every line, even while output is switched off; an unforced one
    // sees what a player's log would show.
    explicit LogCapture(bool forced = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view line) const;
    size_t Count(std::string_view line) const;
    void Clear();

private:
    int id_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace engine
