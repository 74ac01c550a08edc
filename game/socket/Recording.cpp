/*
 * Turns a run into a line-based JSON text and back, and drives the engine through such a text
 * again. While a run goes on, Recorder::Update adds one clock reading per call and follows the
 * current server, whose events are stamped with frame and step; Finish then fills in the closing
 * values and writes the text. FromText refuses anything incomplete or inconsistent, and
 * Replayer::Frame then sets the clock, injects the due events and runs one frame per call.
 * Differences comes last, as it compares the hashes with the engine's state at that moment.
 */
#include "game/socket/Recording.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/playfield/PlayerController.h"
#include "game/settings/AtomicFile.h"
#include "game/socket/EventJson.h"
#include "game/socket/SocketController.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// The one source of the header's text: ToText writes it and HashOfHeader hashes it. The ordered
// JSON type keeps the fields in the order given here, so reordering, renaming or adding one
// changes the hash of every recording.
Json HeaderJson(const Recording& r) {
    Json header = {{"Recording", Recording::FormatVersion},
                   {"Program", r.Program},
                   {"Scene", r.Scene},
                   {"Seed", r.Seed},
                   {"Lockstep", r.Lockstep},
                   {"ClockStart", r.ClockStart}};
    // No settings file is written as null, which stays distinct from an empty one.
    header["Config"] = r.Config ? Json(*r.Config) : Json(nullptr);
    header["Host"] = {{"Platform", r.HostPlatform}, {"EnableAd", r.HostEnableAd}, {"AdSeconds", r.HostAdSeconds}};
    return header;
}

}  // namespace

// --- the file ---

void Recording::AddFrame(double previous, double now) {
    // Each call raises Frames by one and also either lengthens the last run by one or adds a run
    // of one, so Frames equals the sum of all Counts. FromText checks that equality.
    ++Frames;
    if (!Clock.empty()) {
        ClockRun& last = Clock.back();
        // The comparison is exact on purpose, since the replay repeats this very addition. From
        // 1.0, readings of 1.5 and 2.0 make one run with Advance 0.5 and Count 2. A run that holds
        // a reading has no Advance and is never lengthened.
        if (last.Advance && previous + *last.Advance == now) {
            ++last.Count;
            return;
        }
    }
    // A step the replay's clock reproduces exactly by adding it; otherwise the reading itself.
    const double advance = now - previous;
    // Subtraction rounds, so adding the difference back can miss the reading by a bit; such a
    // frame keeps its absolute reading.
    if (previous + advance == now)
        Clock.push_back({advance, 0, 1});
    else
        Clock.push_back({std::nullopt, now, 1});
}

std::string Recording::HashOfHeader() const { return Sha256Hex(HeaderJson(*this).dump()); }

// The steps are part of the hash, so a replay that dispatches the same text at another step counts
// as different.
std::string Recording::HashOfMessages(const std::vector<Entry>& entries) {
    // Each text with its length, so that no two lists of events run together into the same bytes.
    std::string all;
    // A connection at step 0 adds "open 0" and a line break; the text "hi" at step 5 adds "text 5
    // 2", a line break, "hi" and another line break.
    for (const Entry& e : entries) {
        if (e.Open)
            all += "open " + std::to_string(e.Step) + "\n";
        else
            all += "text " + std::to_string(e.Step) + " " + std::to_string(e.Text.size()) + "\n" + e.Text + "\n";
    }
    return Sha256Hex(all);
}

// Steps and Hash go out as they stand, so they must be filled in before this is called, as
// Recorder::Finish does.
std::string Recording::ToText() const {
    std::string out;
    out += HeaderJson(*this).dump() + "\n";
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
    // The length of the inner array tells the two kinds of run apart: [0.5,3] is three frames of
    // 0.5 each, [12.25] is one frame at that reading.
    Json clock = Json::array();
    for (const ClockRun& run : Clock)
        clock.push_back(run.Advance ? Json::array({*run.Advance, run.Count}) : Json::array({run.At}));
    out += Json{{"Clock", clock}}.dump() + "\n";
    out += Json{{"Frames", Frames},
                {"Steps", Steps},
                {"Hash", Hash},
                {"Header", HashOfHeader()},
                {"Messages", HashOfMessages(Entries)}}
               .dump() +
           "\n";
    return out;
}

// Problems within a line are thrown and caught below, which puts the line number before the
// reason. The three hashes are only stored here; Differences compares them.
std::optional<Recording> Recording::FromText(const std::string& text, std::string& error) {
    Recording r;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool ended = false, clocked = false;
    try {
        while (std::getline(lines, line)) {
            ++number;
            if (line.empty()) continue;
            if (ended) throw std::runtime_error("text after the end line");
            Json j = Json::parse(line);
            if (number == 1) {
                // A missing version becomes null and falls through to the general refusal, as does
                // a later format; only whole numbers from 1 up to below the current format get the
                // message about an older program.
                const Json version = j.value("Recording", Json());
                if (version.is_number_integer() && version.get<int64_t>() >= 1 &&
                    version.get<int64_t>() < FormatVersion)
                    throw std::runtime_error("a recording of format " + version.dump() +
                                             ", by an older program; this one replays format " +
                                             std::to_string(FormatVersion) + " only");
                if (version != Json(FormatVersion)) throw std::runtime_error("not a recording of this format");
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
                        // Replayer::Frame spends at least one frame on each run, so a count of
                        // zero or less would make the total checked below disagree with what is
                        // played.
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
                r.HeaderHash = j.at("Header").get<std::string>();
                r.MessagesHash = j.at("Messages").get<std::string>();
                ended = true;
            } else {
                Entry e;
                e.Frame = j.at("Frame").get<int64_t>();
                e.Step = j.at("Step").get<int64_t>();
                // Without "Open" the event is a text, and then "Text" must be there.
                e.Open = j.value("Open", false);
                if (!e.Open) e.Text = j.at("Text").get<std::string>();
                // Several events may share a frame, but none may go back: the replay walks the
                // list once, and an earlier frame behind a later one would be injected too late.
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
    // Both lines are needed, so a file cut off before its end line is refused even when every line
    // in it parses.
    if (!clocked || !ended) {
        error = "the recording has no end (the run did not finish)";
        return std::nullopt;
    }
    // Counted with a check: a made-up count must not wrap around to the one the end line says.
    int64_t frames = 0;
    for (const ClockRun& run : r.Clock) {
        // The limit is tested after each addition, so a single run of 1073741825 frames is already
        // refused.
        if (__builtin_add_overflow(frames, run.Count, &frames) || frames > MaxFrames) {
            error = "its clock asks for more than " + std::to_string(MaxFrames) + " frames";
            return std::nullopt;
        }
    }
    if (frames != r.Frames) {
        error = "its clock covers " + std::to_string(frames) + " frames, not " + std::to_string(r.Frames);
        return std::nullopt;
    }
    return r;
}

// --- the final state ---

std::string FinalStateHash(engine::Engine& engine) {
    // Without a play field a fixed text takes the state's place, so such a run still gets a hash
    // that a replay can match.
    std::string state;
    if (auto* player = engine.scenes().FindObjectOfType<PlayerController>())
        state = SerializeEvent(player->GetUpdateState());
    else
        state = "no play field";
    // Steps, not frames: how many frames a run took depends on how long it waited for its client.
    state += "\nsteps " + std::to_string(engine.fixedStepCount()) + "\n";
    return Sha256Hex(state);
}

// --- recording ---

void Recorder::Update() {
    // A duplicate adds no frames and subscribes to no server, which keeps each frame and event
    // from being recorded twice.
    if (IsDuplicate()) return;
    auto& engine = engine::Engine::Current();
    // The first advance is measured from the engine's starting clock, which the header keeps as
    // well.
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
    // The handlers come off the old server before the reference moves on, as Unsubscribe can only
    // reach the server that server_ still names. With no current server the reference ends up
    // empty, and a later one is picked up by the same test.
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
    // The handlers point at this object, so they are removed before the base class tears it down.
    Unsubscribe();
    SingletonPersistent<Recorder>::Teardown();
}

void Recorder::OnOpen(const std::shared_ptr<SocketConnection>& /*connection*/) { Add(true, {}); }

void Recorder::OnMessage(const SocketMessage& message) { Add(false, message.Data); }

void Recorder::Add(bool open, std::string text) {
    auto& engine = engine::Engine::Current();
    // Frame and step are read at the moment of dispatch. The frame decides when the replay injects
    // the event; the step goes into the messages' hash.
    Header.Entries.push_back({engine.time().frameCount, engine.fixedStepCount(), open, std::move(text)});
}

bool Recorder::Finish(engine::Engine& engine) {
    // The state is hashed here, so the engine must still hold the scene the run ended in. Both
    // values have to be set before ToText runs.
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
    // Checking the run index as well keeps the access below within the clock even if Frames were
    // larger than the runs cover.
    if (frame_ >= recording_.Frames || run_ >= recording_.Clock.size()) return false;
    // Raised before use, so the first replayed frame is number 1 when its events are looked up.
    ++frame_;
    const Recording::ClockRun& run = recording_.Clock[run_];
    if (auto* clock = engine.simulatedClock()) {
        if (run.Advance)
            clock->Advance(*run.Advance);
        else
            clock->Set(run.At);
    }
    // With a Count of 3 the first two calls leave inRun_ at 1 and 2; the third reaches 3, moves to
    // the next run and starts again from 0.
    if (++inRun_ >= run.Count) {
        ++run_;
        inRun_ = 0;
    }
    // The events this frame's server step dispatched in the recorded run, in their order.
    SocketController* server = SocketController::Instance();
    // An event is consumed even when there is no server to take it, and is not tried again later;
    // it is then absent from what the recorder saw, which Differences reports under "messages".
    for (; entry_ < recording_.Entries.size() && recording_.Entries[entry_].Frame <= frame_; ++entry_) {
        const Recording::Entry& e = recording_.Entries[entry_];
        if (!server) continue;
        if (e.Open)
            server->Inject(SocketEvent(nullptr, SocketEventType::Open, std::nullopt));
        else
            server->Inject(SocketEvent(nullptr, SocketEventType::Message, e.Text));
    }
    // Runs last, so that the frame finds its clock reading set and its events already handed over.
    engine.RunFrame();
    return true;
}

std::vector<std::string> Replayer::Differences(engine::Engine& engine) const {
    std::vector<std::string> parts;
    // The hash is made anew from the parsed fields, so a header edited after recording shows up
    // here.
    if (recording_.HashOfHeader() != recording_.HeaderHash) parts.push_back("header");
    // What the file holds, and what this run dispatched of it (seen as the recording saw it).
    const Recorder* seen = Recorder::Instance();
    // Without a recorder the list counts as empty, which matches only a recording that has no
    // events.
    const std::string dispatched =
        Recording::HashOfMessages(seen ? seen->Header.Entries : std::vector<Recording::Entry>{});
    // The first test concerns the file alone, the second what this run dispatched; either one
    // failing gives a single "messages" entry.
    if (Recording::HashOfMessages(recording_.Entries) != recording_.MessagesHash ||
        dispatched != recording_.MessagesHash)
        parts.push_back("messages");
    if (FinalStateHash(engine) != recording_.Hash) parts.push_back("state");
    return parts;
}

}  // namespace game
