#include "game/websocket/CappedLog.h"

#include "engine/core/Immortal.h"

namespace game {

CappedLog& CappedLog::Shared() {
    // Never destroyed: a connection's threads end on their own unless its owner waits for them
    // (the server's tear-down does), so a reader that sees its stream end as the program exits
    // may forget its client after main has returned, and a log destroyed with the other statics
    // would then be used from that thread (engine/core/Immortal.h).
    static engine::Immortal<CappedLog> log;
    return log.get();
}

bool CappedLog::Allow(std::string_view cause, const void* client, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto [it, added] = windows_.try_emplace({client, std::string(cause)}, Window{now});
    Window& window = it->second;
    if (!added && now - window.start >= std::chrono::seconds(1)) {
        Summarize(it->first.second, window);
        window = Window{now};
    }
    if (window.lines < LinesPerSecond) {
        ++window.lines;
        return true;
    }
    ++window.unlogged;
    return false;
}

void CappedLog::Flush(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (now - it->second.start < std::chrono::seconds(1)) {
            ++it;
            continue;
        }
        Summarize(it->first.second, it->second);
        it = windows_.erase(it);
    }
}

void CappedLog::Forget(const void* client) {
    std::lock_guard lock(mutex_);
    for (auto it = windows_.lower_bound({client, std::string()}); it != windows_.end() && it->first.first == client;) {
        Summarize(it->first.second, it->second);
        it = windows_.erase(it);
    }
}

void CappedLog::Summarize(const std::string& cause, const Window& window) {
    if (window.unlogged == 0) return;
    engine::Log::Warning("{0} more lines like \"{1}\" within a second; they were not logged one by one.",
                         window.unlogged, cause);
}

}  // namespace game
