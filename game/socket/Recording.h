#pragma once
// Exact replays. A recording holds what a run needs to be played again without its client:
// the first scene, the seed, the settings file, the run's kind (lock-step or not), the clock
// reading of every frame, each socket event the server dispatched (a received text, or a client
// that connected) with the frame and physics step at which it was dispatched, and a hash of the
// final state. The program is deterministic given these, so a replay that feeds the same events
// in the same frames ends in the same state.
//
// The file is JSON Lines: a header, one line per event, the clock, and the end with the hashes.
// It is written once, atomically, when the run ends the orderly way.
//
// A replay checks three parts, each against its own hash: the header (the recorded program,
// scene, seed and settings), the messages (every event with the physics step at which it was
// dispatched, as the file holds them and as the replay dispatched them again) and the final
// state. None of them counts frames: a lock-step run's frames include those spent waiting for
// its client, so two runs of the same bot differ there and nowhere else.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/scenes/SingletonPersistent.h"
#include "game/websocket/SocketEvent.h"

namespace engine {
class Engine;
}

namespace game {

class SocketController;

struct Recording {
    // 2: the end line holds the header's and the messages' hashes, and the state's leaves out
    // the frame count. Recordings of format 1 are refused with the reason.
    static constexpr int FormatVersion = 2;
    // A recording larger than this is refused on reading.
    static constexpr size_t MaxFileBytes = 256u << 20;
    // A clock of more frames than this is refused on reading, so that a made-up count cannot
    // keep a replay running for ever. About 250 days of game time at one frame per physics step.
    static constexpr int64_t MaxFrames = int64_t{1} << 30;

    struct Entry {
        int64_t Frame = 0;  // the engine's frame count when the server dispatched it
        int64_t Step = 0;   // physics steps run by then
        bool Open = false;  // a client connected; otherwise a received text
        std::string Text;
    };
    // Frames whose clock readings follow one another: `Count` frames that each advance the
    // clock by `Advance`, or (without it) one frame whose reading is `At`.
    struct ClockRun {
        std::optional<double> Advance;
        double At = 0;
        int64_t Count = 1;
    };

    std::string Program;  // version and build of the recording program
    std::string Scene = "Main";
    uint64_t Seed = 0;
    bool Lockstep = false;
    std::optional<std::string> Config;  // config.json as the run found it
    // The simulated publisher's host of the run (--host-*): its advertisements pause the game.
    std::string HostPlatform = "VIVO";
    bool HostEnableAd = false;
    float HostAdSeconds = 3;
    double ClockStart = 0;
    std::vector<Entry> Entries;
    std::vector<ClockRun> Clock;
    int64_t Frames = 0;
    int64_t Steps = 0;
    std::string Hash;  // the final state's (FinalStateHash)
    // The header's and the messages' hashes as the file holds them; ToText writes them anew
    // from what it writes.
    std::string HeaderHash;
    std::string MessagesHash;

    // Adds one frame's clock reading, after `previous`.
    void AddFrame(double previous, double now);
    // The hash of the header's fields (program, scene, seed, kind, settings, host, clock start).
    std::string HashOfHeader() const;
    // The hash of the events in their order: for each whether it is a connection or a text,
    // the physics step at which it was dispatched, and the text. Not their frames.
    static std::string HashOfMessages(const std::vector<Entry>& entries);
    std::string ToText() const;
    // None, with the reason in `error`, when the text is not a complete recording.
    static std::optional<Recording> FromText(const std::string& text, std::string& error);
};

// The state a run ends in, as the hash that a recording keeps: the play field's snapshot (every
// orb's place and speed, the hand, the preview, the score and the charge) and the physics
// steps. SHA-256, in hexadecimal.
std::string FinalStateHash(engine::Engine& engine);

// Records the run it is part of (--record). Created with the first scene; it sees every frame
// and each event every server of the run dispatches, and writes the file in Finish. A replay
// has one too, unwritten, which sees what the replay dispatched in the same way.
class Recorder : public SingletonPersistent<Recorder> {
public:
    // Scene data.
    std::filesystem::path Path;
    Recording Header;  // scene, seed, kind and settings; filled by the command line

    void Update() override;
    // Completes the recording with the final state and writes it; false (and the reason on
    // standard error) when it cannot be written.
    bool Finish(engine::Engine& engine);

protected:
    void Teardown() override;

private:
    void OnOpen(const std::shared_ptr<SocketConnection>& connection);
    void OnMessage(const SocketMessage& message);
    void Add(bool open, std::string text);
    void Unsubscribe();

    engine::Ref<SocketController> server_;
    bool started_ = false;
    double previousClock_ = 0;
};

// Plays a recording again (--replay): before each frame it puts the clock on the recorded
// reading and hands the server the events dispatched in that frame, without waiting for room
// in the server's queue (nothing else would make it).
class Replayer {
public:
    explicit Replayer(const Recording& recording) : recording_(recording) {}
    // Runs the next recorded frame; false when all have run.
    bool Frame(engine::Engine& engine);

    // The parts of the recording this replay, run to its end, did not reproduce, in the file's
    // order: "header" (the header differs from its hash), "messages" (the events differ from
    // their hash in the file, or the replay dispatched others, or at other steps), "state" (the
    // final state). Empty when every part matched.
    std::vector<std::string> Differences(engine::Engine& engine) const;

private:
    const Recording& recording_;
    int64_t frame_ = 0;
    size_t entry_ = 0;
    size_t run_ = 0;
    int64_t inRun_ = 0;
};

}  // namespace game
