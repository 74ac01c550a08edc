/*
 * Fans each log line out to the registered sinks under a single mutex, which also guards the sink
 * list and the id counter. The on/off switch is atomic, so it can be set or read without that
 * lock. LogCapture is a sink with its own mutex, taken inside the log's one, so its lines can be
 * read while other threads write.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/core/Immortal.h"

namespace engine {
namespace {
std::atomic<bool> enabled{true};
int nextId = 1;
}  // namespace

std::mutex& Log::Mutex() {
    static Immortal<std::mutex> m;  // objects log in their teardown, however late (Immortal.h)
    return m.get();
}

std::vector<Log::Entry>& Log::Sinks() {
    static Immortal<std::vector<Entry>> sinks;
    return sinks.get();
}

// Sinks run with the lock held, so lines never interleave between threads. A sink must not log,
// add or remove sinks itself: std::mutex is not recursive.
void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(Mutex());
    bool on = enabled.load();
    for (auto& e : Sinks()) {
        if (on || e.forced) e.sink(level, text);
    }
}

// Ids count up under the lock and are not reused after removal.
int Log::Add(Sink sink, bool forced) {
    std::lock_guard lock(Mutex());
    int id = nextId++;
    Sinks().push_back({id, std::move(sink), forced});
    return id;
}

int Log::AddSink(Sink sink) { return Add(std::move(sink), false); }
int Log::AddForcedSink(Sink sink) { return Add(std::move(sink), true); }

// Waits for a Write in progress, so once this returns the sink is no longer called. An unknown id
// changes nothing.
void Log::RemoveSink(int id) {
    std::lock_guard lock(Mutex());
    auto& s = Sinks();
    s.erase(std::remove_if(s.begin(), s.end(), [id](const Entry& e) { return e.id == id; }), s.end());
}

void Log::SetEnabled(bool value) { enabled.store(value); }
bool Log::Enabled() { return enabled.load(); }

void Log::UseStandardError(bool forced) {
    Add(
        [](LogLevel level, std::string_view text) {
            const char* prefix = level == LogLevel::Error     ? "[error] "
                                 : level == LogLevel::Warning ? "[warn] "
                                                              : "[info] ";
            // A string_view need not end in a zero, so the length is passed along.
            std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        },
        forced);
}

// The sink holds a pointer to this object, which is why the class can't be copied.
LogCapture::LogCapture(bool forced) {
    auto sink = [this](LogLevel, std::string_view text) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text);
    };
    id_ = forced ? Log::AddForcedSink(sink) : Log::AddSink(sink);
}

// Runs before the members are destroyed, so no line can arrive at a dead mutex_ or lines_.
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Takes no lock here, since Count locks mutex_ itself.
bool LogCapture::Contains(std::string_view line) const { return Count(line) > 0; }

// Compares whole lines, not parts of them.
size_t LogCapture::Count(std::string_view line) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
