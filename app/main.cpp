// orbmerge: the command line, then the window (or headless) loop.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "content/Scenes.h"
#include "engine/application/Application.h"
#include "engine/application/QuitSignals.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AndroidHost.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "game/ads/DesktopHost.h"
#include "game/settings/AtomicFile.h"
#include "game/settings/SaveLedger.h"
#include "game/socket/Recording.h"

namespace {

// The exit code of a run that could not save something it had to keep (a best score, a
// setting), and never saved it later.
constexpr int SaveLostExitCode = 3;

// Numbers on the command line are checked for their whole text: CLI11 alone takes "nan", "inf"
// and numbers that wrap round, which make runs that never end or seeds that are one game.
bool WholeText(const std::string& text, const char* end) { return end == text.data() + text.size(); }

// A year: more than any run asks for, and far from where the clock's arithmetic gives way.
constexpr double MaximumSeconds = 365.0 * 24 * 60 * 60;

CLI::Validator Seconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc() && WholeText(text, end) && std::isfinite(value) && value >= 0 &&
                value <= MaximumSeconds)
                return {};
            return "Value " + text + " is not a number of seconds from 0 to 31536000 (a year)";
        },
        "0..31536000");
}

// Decimal digits only (no sign, no "0x"), of a value from 0 to `maximum`.
template <class T>
CLI::Validator Whole(T maximum, std::string what) {
    return CLI::Validator(
        [maximum, what = std::move(what)](std::string& text) -> std::string {
            T value{};
            const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (digits && ec == std::errc() && WholeText(text, end) && value <= maximum) return {};
            return "Value " + text + " is not " + what;
        },
        "0.." + std::to_string(maximum));
}

// --record: the file is written when the run ends, so a place where it cannot be written is
// found now, before the run that would be lost.
CLI::Validator Writable() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::string error;
            if (game::CheckWritable(text, error)) return {};
            return "cannot write " + text + ": " + error;
        },
        "FILE");
}

// The same text answers --version, is stored in a recording as its Program and is printed on a
// mismatch, so a reader can compare the build that recorded a run with the build replaying it.
std::string ProgramName() {
    return "orbmerge " + engine::Platform::Version() + " (build " + engine::Platform::BuildId() + ")";
}

// Takes at most 1 MiB (1u << 20 is 1,048,576 bytes) from the current data folder, so the folder
// has to be chosen before the call. The error text is dropped: an empty result simply leaves the
// recording without settings.
std::optional<std::string> ReadConfig() {
    std::string error;
    return game::ReadWholeFile(engine::Platform::PersistentDataPath() / "config.json", 1u << 20, error);
}

// --replay: the recorded run again, headless and fast, in a fresh data folder holding the
// recorded settings; prints "match", or "mismatch:" and the parts that differ.
int Replay(const std::string& path, game::DesktopHostOptions host) {
    // From the start: a quit signal ends the replay between frames, and its folder goes with it.
    engine::QuitSignals::Install();
    std::string error;
    auto text = game::ReadWholeFile(path, game::Recording::MaxFileBytes, error);
    std::optional<game::Recording> recording;
    if (text) recording = game::Recording::FromText(*text, error);
    if (recording && recording->Scene != "Menu" && recording->Scene != "Main") {
        error = "it starts in an unknown scene";
        recording.reset();
    }
    if (!recording) {
        std::fprintf(stderr, "orbmerge: cannot replay %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    auto folder = game::TemporaryFolder::Make("orbmerge-replay-", error);
    if (!folder) {
        std::fprintf(stderr, "orbmerge: cannot make a folder for the replay: %s\n", error.c_str());
        return 2;
    }
    if (recording->Config && !game::WriteFileAtomically(folder->Path() / "config.json", *recording->Config, error)) {
        std::fprintf(stderr, "orbmerge: cannot write the replay's settings: %s\n", error.c_str());
        return 2;
    }
    engine::Platform::SetPersistentDataPath(folder->Path());
    engine::Random::InitState(recording->Seed);
    host.platform = recording->HostPlatform;
    host.enableAd = recording->HostEnableAd;
    host.adSeconds = recording->HostAdSeconds;
    engine::HostBridge::SetHost(std::make_shared<game::DesktopHost>(host));

    std::vector<std::string> differences;
    std::string hash;
    {
        engine::ApplicationOptions options;
        options.headless = true;
        options.fast = true;
        options.clockStart = recording->ClockStart;
        options.quitOnSignals = true;
        engine::Application app(options);
        app.Own(std::make_unique<engine::PhysicsWorld>());
        content::RunOptions run;
        run.Lockstep = recording->Lockstep;
        run.Replay = true;
        content::RegisterScenes(app.engine().scenes(), run);
        app.engine().scenes().LoadScene(recording->Scene);
        game::Replayer replayer(*recording);
        while (replayer.Frame(app.engine())) {
            if (const int signal = engine::QuitSignals::Received()) {
                std::fprintf(stderr, "orbmerge: the replay of %s was stopped by %s\n", path.c_str(),
                             engine::QuitSignals::Name(signal).c_str());
                return 128 + signal;
            }
        }
        differences = replayer.Differences(app.engine());
        hash = game::FinalStateHash(app.engine());
    }
    if (!differences.empty()) {
        std::string parts;
        for (const std::string& part : differences) parts += (parts.empty() ? "" : ", ") + part;
        std::printf("mismatch: %s\n", parts.c_str());
        std::fprintf(stderr, "recorded by %s: %s; this run (%s): %s\n", recording->Program.c_str(),
                     recording->Hash.c_str(), ProgramName().c_str(), hash.c_str());
        return 1;
    }
    std::printf("match\n");
    return 0;
}

// Everything the command line sets.
struct CommandLine {
    bool headless = false, fast = false, log = false, version = false;
    std::string scene = "Menu", dataDir;
    std::optional<uint64_t> seed;
    std::optional<double> seconds;
    content::RunOptions run;
    std::optional<std::string> replay;
    // The desktop's stand-in for the publisher's Android host.
    game::DesktopHostOptions host;
};

// Declares the options, in the order --help lists them, each bound to its field of `line`.
void AddOptions(CLI::App& cli, CommandLine& line) {
    cli.add_flag("--headless", line.headless, "No window and no audio device; the game runs all the same");
    auto* sceneOption =
        cli.add_option("--scene", line.scene, "The first scene")->check(CLI::IsMember({"Menu", "Main"}));
    cli.add_option("--data-dir", line.dataDir,
                   "Folder for config.json and profile.json (default: the user's data folder)");
    auto* seedOption = cli.add_option("--seed", line.seed, "Seed of the random generator, for repeatable runs")
                           ->check(Whole(UINT64_MAX, "a seed of decimal digits from 0 to 18446744073709551615"));
    cli.add_flag("--fast", line.fast, "Simulated clock: frames as fast as the machine allows");
    cli.add_option("--seconds", line.seconds,
                   "Quit after this many seconds of real (unscaled) time; with --fast, of the simulated clock")
        ->check(Seconds());
    cli.add_flag("--log", line.log, "Keep the engine log on standard error for the whole run");
    cli.add_flag("--version", line.version, "Print the version and exit");
    auto* hostPlatformOption =
        cli.add_option("--host-platform", line.host.platform, "The phone maker's platform the simulated host reports")
            ->check(CLI::IsMember({"VIVO", "MI", "OPPO"}))
            ->capture_default_str();
    auto* hostAdOption =
        cli.add_flag("--host-enable-ad", line.host.enableAd, "The simulated host shows advertisements (placeholders)");
    auto* hostSecondsOption = cli.add_option("--host-ad-seconds", line.host.adSeconds,
                                             "Seconds a simulated advertisement shows; 0 answers at once")
                                  ->check(Seconds())
                                  ->capture_default_str();
    auto* portOption =
        cli.add_option("--port", line.run.Port,
                       "The bot server's port (default 3141; 0 = a free one, reported on standard output)")
            ->check(Whole(65535, "a port of decimal digits from 0 to 65535"));
    auto* lockstepOption = cli.add_flag("--lockstep", line.run.Lockstep,
                                        "Game time advances only from a bot's message to its next decision");
    auto* recordOption =
        cli.add_option("--record", line.run.Record, "Record the bots' messages to FILE, for an exact replay")
            ->check(Writable());
    // A replay brings its own scene, seed, host and bots.
    cli.add_option("--replay", line.replay, "Play a recording again, headless and fast, and check its final state")
        ->excludes(sceneOption, seedOption, portOption, lockstepOption, recordOption, hostPlatformOption, hostAdOption,
                   hostSecondsOption);
}

// What a recording keeps of the run so that --replay can start it the same way.
void DescribeRecording(CommandLine& line) {
    game::Recording& r = line.run.Recording;
    r.Program = ProgramName();
    r.Scene = line.scene;
    r.Seed = *line.seed;
    r.Lockstep = line.run.Lockstep;
    r.Config = ReadConfig();
    r.HostPlatform = line.host.platform;
    r.HostEnableAd = line.host.enableAd;
    r.HostAdSeconds = line.host.adSeconds;
}

// The game itself, in a window or headless, until it quits; returns the exit code.
int Play(CommandLine& line) {
    engine::HostBridge::SetHost(std::make_shared<game::DesktopHost>(line.host));

    // A recording needs its seed: an unseeded run draws one to record.
    if (line.run.Record && !line.seed) line.seed = std::random_device{}() | (uint64_t{std::random_device{}()} << 32);
    if (line.seed) engine::Random::InitState(*line.seed);
    if (line.run.Record) DescribeRecording(line);

    line.run.Fast = line.fast;
    engine::ApplicationOptions options;
    options.headless = line.headless;
    options.fast = line.fast;
    options.seconds = line.seconds;
    options.quitOnSignals = true;
    int code = 0;
    {
        engine::Application app(options);
        if (app.render() && app.render()->noDisplay()) {
            std::fputs("no display found: run with --headless, or under xvfb-run\n", stderr);
            return 1;
        }
        app.Own(std::make_unique<engine::PhysicsWorld>());
        content::RegisterScenes(app.engine().scenes(), line.run);
        app.engine().scenes().LoadScene(line.scene);
        code = app.Run();
        if (auto* recorder = game::Recorder::Instance(); recorder && !recorder->Finish(app.engine()) && code == 0)
            code = 1;
    }
    // After the tear-down, whose saves (a best score still waiting) count too.
    if (code == 0 && !game::SaveLedger::Lost().empty()) code = SaveLostExitCode;
    return code;
}

}  // namespace

// Whatever the standard library throws and nothing nearer could answer ends the program with
// its reason, not with an abort.
int main(int argc, char** argv) try {
    CLI::App cli{"orbmerge: drop orbs, merge equal ones, and let bots play over a local WebSocket"};
    CommandLine line;
    AddOptions(cli, line);
    CLI11_PARSE(cli, argc, argv);

    if (line.version) {
        std::printf("%s\n", ProgramName().c_str());
        return 0;
    }
    engine::Log::UseStandardError(line.log);
    if (!line.dataDir.empty()) engine::Platform::SetPersistentDataPath(line.dataDir);
    if (line.replay) return Replay(*line.replay, line.host);
    return Play(line);
} catch (const std::exception& e) {
    std::fprintf(stderr, "orbmerge: %s\n", e.what());
    return 1;
}
