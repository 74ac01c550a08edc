// orbmerge: the command line, then the window (or headless) loop.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "content/Scenes.h"
#include "engine/application/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AndroidHost.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "game/ads/DesktopHost.h"
#include "game/settings/AtomicFile.h"
#include "game/socket/Recording.h"

namespace {

std::string ProgramName() {
    return "orbmerge " + engine::Platform::Version() + " (build " + engine::Platform::BuildId() + ")";
}

std::optional<std::string> ReadConfig() {
    std::string error;
    return game::ReadWholeFile(engine::Platform::PersistentDataPath() / "config.json", 1u << 20, error);
}

// --replay: the recorded run again, headless and fast, in a fresh data folder holding the
// recorded settings; prints "match" or "mismatch".
int Replay(const std::string& path, game::DesktopHostOptions host) {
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
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "orbmerge-replay-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) {
        std::perror("orbmerge: cannot make a folder for the replay");
        return 2;
    }
    const std::filesystem::path folder = folderTemplate;
    if (recording->Config && !game::WriteFileAtomically(folder / "config.json", *recording->Config, error)) {
        std::fprintf(stderr, "orbmerge: cannot write the replay's settings: %s\n", error.c_str());
        return 2;
    }
    engine::Platform::SetPersistentDataPath(folder);
    engine::Random::InitState(recording->Seed);
    host.platform = recording->HostPlatform;
    host.enableAd = recording->HostEnableAd;
    host.adSeconds = recording->HostAdSeconds;
    engine::HostBridge::SetHost(std::make_shared<game::DesktopHost>(host));

    std::string hash;
    {
        engine::ApplicationOptions options;
        options.headless = true;
        options.fast = true;
        options.clockStart = recording->ClockStart;
        engine::Application app(options);
        app.Own(std::make_unique<engine::PhysicsWorld>());
        content::RunOptions run;
        run.Lockstep = recording->Lockstep;
        run.Replay = true;
        content::RegisterScenes(app.engine().scenes(), run);
        app.engine().scenes().LoadScene(recording->Scene);
        game::Replayer replayer(*recording);
        while (replayer.Frame(app.engine())) {
        }
        hash = game::FinalStateHash(app.engine());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (hash != recording->Hash) {
        std::printf("mismatch\n");
        std::fprintf(stderr, "recorded by %s: %s; this run (%s): %s\n", recording->Program.c_str(),
                     recording->Hash.c_str(), ProgramName().c_str(), hash.c_str());
        return 1;
    }
    std::printf("match\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"orbmerge: drop orbs, merge equal ones, and let bots play over a local WebSocket"};
    bool headless = false, fast = false, log = false, version = false;
    std::string scene = "Menu", dataDir;
    std::optional<uint64_t> seed;
    std::optional<double> seconds;
    content::RunOptions run;
    std::optional<std::string> replay;
    cli.add_flag("--headless", headless, "No window and no audio device; the game runs all the same");
    auto* sceneOption = cli.add_option("--scene", scene, "The first scene")->check(CLI::IsMember({"Menu", "Main"}));
    cli.add_option("--data-dir", dataDir, "Folder for config.json and profile.json (default: the user's data folder)");
    auto* seedOption = cli.add_option("--seed", seed, "Seed of the random generator, for repeatable runs");
    cli.add_flag("--fast", fast, "Simulated clock: frames as fast as the machine allows");
    cli.add_option("--seconds", seconds,
                   "Quit after this many seconds of real (unscaled) time; with --fast, of the simulated clock")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--log", log, "Keep the engine log on standard error for the whole run");
    cli.add_flag("--version", version, "Print the version and exit");
    // The desktop's stand-in for the publisher's Android host.
    game::DesktopHostOptions host;
    auto* hostPlatformOption =
        cli.add_option("--host-platform", host.platform, "The phone maker's platform the simulated host reports")
            ->check(CLI::IsMember({"VIVO", "MI", "OPPO"}))
            ->capture_default_str();
    auto* hostAdOption =
        cli.add_flag("--host-enable-ad", host.enableAd, "The simulated host shows advertisements (placeholders)");
    auto* hostSecondsOption = cli.add_option("--host-ad-seconds", host.adSeconds,
                                             "Seconds a simulated advertisement shows; 0 answers at once")
                                  ->check(CLI::NonNegativeNumber)
                                  ->capture_default_str();
    auto* portOption =
        cli.add_option("--port", run.Port,
                       "The bot server's port (default 3141; 0 = a free one, reported on standard output)")
            ->check(CLI::Range(0, 65535));
    auto* lockstepOption =
        cli.add_flag("--lockstep", run.Lockstep, "Game time advances only from a bot's message to its next decision");
    auto* recordOption =
        cli.add_option("--record", run.Record, "Record the bots' messages to FILE, for an exact replay");
    cli.add_option("--replay", replay, "Play a recording again, headless and fast, and check its final state")
        ->excludes(sceneOption, seedOption, portOption, lockstepOption, recordOption, hostPlatformOption, hostAdOption,
                   hostSecondsOption);
    CLI11_PARSE(cli, argc, argv);

    if (version) {
        std::printf("%s\n", ProgramName().c_str());
        return 0;
    }
    engine::Log::UseStandardError(log);
    if (!dataDir.empty()) engine::Platform::SetPersistentDataPath(dataDir);
    if (replay) return Replay(*replay, host);
    engine::HostBridge::SetHost(std::make_shared<game::DesktopHost>(host));

    // A recording needs its seed: an unseeded run draws one to record.
    if (run.Record && !seed) seed = std::random_device{}() | (uint64_t{std::random_device{}()} << 32);
    if (seed) engine::Random::InitState(*seed);
    if (run.Record) {
        run.Recording.Program = ProgramName();
        run.Recording.Scene = scene;
        run.Recording.Seed = *seed;
        run.Recording.Lockstep = run.Lockstep;
        run.Recording.Config = ReadConfig();
        run.Recording.HostPlatform = host.platform;
        run.Recording.HostEnableAd = host.enableAd;
        run.Recording.HostAdSeconds = host.adSeconds;
    }

    run.Fast = fast;
    engine::ApplicationOptions options;
    options.headless = headless;
    options.fast = fast;
    options.seconds = seconds;
    options.quitOnSignals = true;
    engine::Application app(options);
    if (app.render() && app.render()->noDisplay()) {
        std::fputs("no display found: run with --headless, or under xvfb-run\n", stderr);
        return 1;
    }
    app.Own(std::make_unique<engine::PhysicsWorld>());
    content::RegisterScenes(app.engine().scenes(), run);
    app.engine().scenes().LoadScene(scene);
    int code = app.Run();
    if (auto* recorder = game::Recorder::Instance(); recorder && !recorder->Finish(app.engine()) && code == 0) code = 1;
    return code;
}
