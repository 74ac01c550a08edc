/*
 * Limits how much received texts add to the log, for each client and second. Received opens or
 * renews a client's window and either logs an excerpt or counts the text. The count is written
 * when the client's next text finds the window over, or by Flush or Forget, whichever comes first.
 * Windows are keyed by the client's address, which is compared but not dereferenced here, so null
 * works as a key too. There is no lock, so calls must not overlap.
 */
#include "game/socket/ReceivedTextLog.h"

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace game {
namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx: in C3 A9, A9 masks to 80 and matches,
// while C3 masks to C0 and starts a character.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CountCharacters(std::string_view text) {
    size_t count = 0;
    for (char c : text) count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

// Control characters (a line break in pretty-printed JSON, a terminal escape) as escapes, so
// that a text stays on its one line; everything else as received.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would fall under the 0x20
        // test, so UTF-8 text would come out escaped.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out.push_back(c);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += fmt::format("\\x{:02X}", u);
        }
    }
}

}  // namespace

std::string ReceivedTextLog::Excerpt(std::string_view text) {
    // Cut after MaxCharacters whole characters (the text is UTF-8), never inside one.
    size_t end = 0, characters = 0;
    while (end < text.size() && characters < MaxCharacters) {
        ++end;
        while (end < text.size() && IsContinuationByte(text[end])) ++end;
        ++characters;
    }
    std::string out;
    // The extra 32 bytes are for the length suffix; escapes can still make the string grow.
    out.reserve(end + 32);
    AppendEscaped(out, text.substr(0, end));
    if (end < text.size()) out += fmt::format("... ({} characters)", CountCharacters(text));
    return out;
}

void ReceivedTextLog::Received(const void* client, std::string_view text, Clock::time_point now) {
    auto [it, added] = windows_.try_emplace(client, Window{now});
    Window& window = it->second;
    // A window starts with a text, not on a clock second. Of 25 texts in one window, 20 get lines
    // and 5 are counted; the count has to be logged before the window is replaced.
    if (!added && now - window.start >= std::chrono::seconds(1)) {
        Summarize(window);
        window = Window{now};
    }
    if (window.lines < LinesPerSecond) {
        ++window.lines;
        engine::Log::Info("Client sent a message: {0}", Excerpt(text));
    } else {
        ++window.unlogged;
    }
}

void ReceivedTextLog::Flush(Clock::time_point now) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (now - it->second.start < std::chrono::seconds(1)) {
            ++it;
            continue;
        }
        Summarize(it->second);
        // erase returns the next entry, so the loop must not advance the iterator itself here.
        it = windows_.erase(it);
    }
}

void ReceivedTextLog::Forget(const void* client) {
    auto it = windows_.find(client);
    if (it == windows_.end()) return;
    Summarize(it->second);
    windows_.erase(it);
}

void ReceivedTextLog::Summarize(const Window& window) {
    if (window.unlogged == 0) return;
    engine::Log::Info("Client sent {0} more messages within a second; they were not logged one by one.",
                      window.unlogged);
}

}  // namespace game
