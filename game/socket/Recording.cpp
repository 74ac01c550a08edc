/*
 * Writes a run down as text, reads it back with checks, and plays it again. Recorder::Update adds
 * a clock reading each frame and follows the current server, whose callbacks add the entries;
 * Finish then fills in the totals and the hash and writes the file. Replayer::Frame walks the
 * clock runs and the entries side by side, one frame per call. ToText and FromText have to agree
 * on keys and shapes, and a change to either is a change of the format.
 */
#include "game/socket/Recording.h"

#include <openssl/evp.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/playfield/PlayerController.h"
#include "game/settings/AtomicFile.h"
#include "game/socket/EventJson.h"
#include "game/socket/SocketController.h"

namespace game {

using Json = nlohmann::ordered_json;

// --- the file ---

void Recording::AddFrame(double previous, double now) {
    ++Frames;
    if (!Clock.empty()) {
        // The comparison is exact on purpose: a tolerance would let the replayed clock drift from
        // the recorded one. Readings 0.5, 1.0 and 1.75 after a start at 0 give two runs, 0.5 twice
        // and 0.75 once. A run that holds a reading instead of a step is not extended.
        ClockRun& last = Clock.back();
        if (last.Advance && previous + *last.Advance == now) {
            ++last.Count;
            return;
        }
    }
    // A step the replay's clock reproduces exactly by adding it; otherwise the reading itself.
    const double advance = now - previous;
    if (previous + advance == now)
        Clock.push_back({advance, 0, 1});
    else
        Clock.push_back({std::nullopt, now, 1});
}

std::string Recording::ToText() const {
    std::string out;
    Json header = {{"Recording", FormatVersion}, {"Program", Program},      {"Scene", Scene}, {"Seed", Seed},
                   {"Lockstep", Lockstep},       {"ClockStart", ClockStart}};
    // Null keeps a run without settings apart from one whose settings text is empty; FromText
    // leaves Config unset for it.
    header["Config"] = Config ? Json(*Config) : Json(nullptr);
    header["Host"] = {{"Platform", HostPlatform}, {"EnableAd", HostEnableAd}, {"AdSeconds", HostAdSeconds}};
    // dump without an indent escapes line breaks inside strings, so each object stays on one line,
    // as the line-wise reader needs.
    out += header.dump() + "\n";
    for (const Entry& e : Entries) {
        Json line = {{"Frame", e.Frame}, {"Step", e.Step}};
        if (e.Open)
            line["Open"] = true;
        else
            line["Text"] = e.Text;
        // Received texts are valid UTF-8 (the connection checks them); replace keeps a writer
        // that meets anything else from failing.
        out += line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    // The array's length tells the two kinds of run apart on reading: [advance, count] or
    // [reading].
    Json clock = Json::array();
    for (const ClockRun& run : Clock)
        clock.push_back(run.Advance ? Json::array({*run.Advance, run.Count}) : Json::array({run.At}));
    out += Json{{"Clock", clock}}.dump() + "\n";
    out += Json{{"Frames", Frames}, {"Steps", Steps}, {"Hash", Hash}}.dump() + "\n";
    return out;
}

// Parse errors, missing keys and the checks below all leave the loop as exceptions and come back
// as one message with the line number. Nothing partly read is returned.
std::optional<Recording> Recording::FromText(const std::string& text, std::string& error) {
    Recording r;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool ended = false, clocked = false;
    try {
        while (std::getline(lines, line)) {
            // Empty lines are counted before they are skipped, so the number in an error is the
            // line's place in the file.
            ++number;
            if (line.empty()) continue;
            if (ended) throw std::runtime_error("text after the end line");
            Json j = Json::parse(line);
            if (number == 1) {
                if (j.value("Recording", 0) != FormatVersion)
                    throw std::runtime_error("not a recording of this format");
                r.Program = j.at("Program").get<std::string>();
                r.Scene = j.at("Scene").get<std::string>();
                r.Seed = j.at("Seed").get<uint64_t>();
                r.Lockstep = j.at("Lockstep").get<bool>();
                r.ClockStart = j.at("ClockStart").get<double>();
                if (!j.at("Config").is_null()) r.Config = j.at("Config").get<std::string>();
                const Json& host = j.at("Host");
                r.HostPlatform = host.at("Platform").get<std::string>();
                r.HostEnableAd = host.at("EnableAd").get<bool>();
                r.HostAdSeconds = host.at("AdSeconds").get<float>();
            } else if (j.contains("Clock")) {
                for (const Json& run : j.at("Clock")) {
                    if (run.size() == 2) {
                        ClockRun c{run.at(0).get<double>(), 0, run.at(1).get<int64_t>()};
                        // The replay spends at least one frame on a run, so a count of zero would
                        // put it out of step with the clock's total.
                        if (c.Count < 1) throw std::runtime_error("a clock run without frames");
                        r.Clock.push_back(c);
                    } else {
                        r.Clock.push_back({std::nullopt, run.at(0).get<double>(), 1});
                    }
                }
                clocked = true;
            } else if (j.contains("Hash")) {
                r.Frames = j.at("Frames").get<int64_t>();
                r.Steps = j.at("Steps").get<int64_t>();
                r.Hash = j.at("Hash").get<std::string>();
                ended = true;
            } else {
                // A line with neither a Clock nor a Hash key is taken as an event; one without
                // Frame and Step fails here.
                Entry e;
                e.Frame = j.at("Frame").get<int64_t>();
                e.Step = j.at("Step").get<int64_t>();
                e.Open = j.value("Open", false);
                if (!e.Open) e.Text = j.at("Text").get<std::string>();
                // Replayer::Frame goes through the entries with a single index and stops at the
                // first later frame, so an earlier one behind it would come too late. Several
                // events in the same frame are fine and keep their order.
                if (!r.Entries.empty() && e.Frame < r.Entries.back().Frame)
                    throw std::runtime_error("events out of frame order");
                r.Entries.push_back(std::move(e));
            }
        }
    } catch (const std::exception& e) {
        error = "line " + std::to_string(number) + ": " + e.what();
        return std::nullopt;
    }
    if (number == 0) {
        error = "the file is empty";
        return std::nullopt;
    }
    if (!clocked || !ended) {
        error = "the recording has no end (the run did not finish)";
        return std::nullopt;
    }
    // Each run counts for its frames, a single reading for one: runs of 2 and 1 must meet a Frames
    // value of 3.
    int64_t frames = 0;
    for (const ClockRun& run : r.Clock) frames += run.Count;
    if (frames != r.Frames) {
        error = "its clock covers " + std::to_string(frames) + " frames, not " + std::to_string(r.Frames);
        return std::nullopt;
    }
    return r;
}

// --- the final state ---

std::string FinalStateHash(engine::Engine& engine) {
    // The hash covers the serialized text, so a change to the event's JSON form changes the hash
    // even when the game state is the same.
    std::string state;
    if (auto* player = engine.scenes().FindObjectOfType<PlayerController>())
        state = SerializeEvent(player->GetUpdateState());
    else
        state = "no play field";
    state += "\nframes " + std::to_string(engine.time().frameCount) + "\nsteps " +
             std::to_string(engine.fixedStepCount()) + "\n";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(state.data(), state.size(), digest, &size, EVP_sha256(), nullptr);
    std::string hex;
    // SHA-256 gives 32 bytes, so the result has 64 digits; the width of 2 keeps leading zeros.
    for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// --- recording ---

void Recorder::Update() {
    if (IsDuplicate()) return;
    auto& engine = engine::Engine::Current();
    // The first frame's advance is measured from the engine's clock start, the same value that the
    // header keeps.
    if (!started_) {
        started_ = true;
        previousClock_ = engine.clockStart();
        Header.ClockStart = previousClock_;
    }
    const double now = engine.time().lastClock;
    Header.AddFrame(previousClock_, now);
    previousClock_ = now;
    // Every server of the run: the play scene brings a new one each time it is entered.
    SocketController* server = SocketController::Instance();
    // Subscribing only on a change keeps each event from being recorded once per frame elapsed.
    // When there is no server now, the old one is still let go.
    if (server != server_.Get()) {
        Unsubscribe();
        server_ = server;
        if (server) {
            server->OnOpenEvent.Add(this, &Recorder::OnOpen);
            server->OnMessageEvent.Add(this, &Recorder::OnMessage);
        }
    }
}

void Recorder::Unsubscribe() {
    if (SocketController* old = server_.Get()) {
        old->OnOpenEvent.Remove(this, &Recorder::OnOpen);
        old->OnMessageEvent.Remove(this, &Recorder::OnMessage);
    }
    server_.Reset();
}

void Recorder::Teardown() {
    // The server's events hold callbacks to this object, so they are removed before the base class
    // tears it down.
    Unsubscribe();
    SingletonPersistent<Recorder>::Teardown();
}

void Recorder::OnOpen(const std::shared_ptr<SocketConnection>& /*connection*/) { Add(true, {}); }

void Recorder::OnMessage(const SocketMessage& message) { Add(false, message.Data); }

void Recorder::Add(bool open, std::string text) {
    auto& engine = engine::Engine::Current();
    // The frame count taken here is what Replayer::Frame compares with its own, which is 1 during
    // its first frame.
    Header.Entries.push_back({engine.time().frameCount, engine.fixedStepCount(), open, std::move(text)});
}

bool Recorder::Finish(engine::Engine& engine) {
    // Steps and Hash have to be set before ToText runs; Frames, Clock and Entries were gathered
    // along the way.
    Header.Steps = engine.fixedStepCount();
    Header.Hash = FinalStateHash(engine);
    std::string error;
    if (!WriteFileAtomically(Path, Header.ToText(), error)) {
        std::fprintf(stderr, "orbmerge: cannot write the recording %s: %s\n", Path.string().c_str(), error.c_str());
        return false;
    }
    engine::Log::Info("Recorded {0} frames and {1} events to {2}", Header.Frames, Header.Entries.size(), Path.string());
    return true;
}

// --- replaying ---

bool Replayer::Frame(engine::Engine& engine) {
    // FromText makes both ends coincide; the second test also keeps the index in range for a
    // Recording filled in another way.
    if (frame_ >= recording_.Frames || run_ >= recording_.Clock.size()) return false;
    ++frame_;
    const Recording::ClockRun& run = recording_.Clock[run_];
    if (auto* clock = engine.simulatedClock()) {
        if (run.Advance)
            clock->Advance(*run.Advance);
        else
            clock->Set(run.At);
    }
    // With runs of 2 and 1 frames, frames 1 and 2 use the first run; the second call brings inRun_
    // to 2, so frame 3 starts on the next run at zero.
    if (++inRun_ >= run.Count) {
        ++run_;
        inRun_ = 0;
    }
    // The events this frame's server step dispatched in the recorded run, in their order.
    SocketController* server = SocketController::Instance();
    // Entries are used up even when no server exists, so they are dropped and not handed to a
    // later one.
    for (; entry_ < recording_.Entries.size() && recording_.Entries[entry_].Frame <= frame_; ++entry_) {
        const Recording::Entry& e = recording_.Entries[entry_];
        if (!server) continue;
        if (e.Open)
            server->Inject(SocketEvent(nullptr, SocketEventType::Open, std::nullopt));
        else
            server->Inject(SocketEvent(nullptr, SocketEventType::Message, e.Text));
    }
    // The clock and the events have to be in place first, since this call runs the frame that uses
    // them.
    engine.RunFrame();
    return true;
}

}  // namespace game
