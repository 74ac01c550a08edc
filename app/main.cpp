// orbmerge: the command line, then the window (or headless) loop.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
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

int main(int argc, char** argv) {
    CLI::App cli{"orbmerge: drop orbs, merge equal ones, and let bots play over a local WebSocket"};
    bool headless = false, fast = false, log = false, version = false;
    std::string scene = "Menu", dataDir;
    std::optional<uint64_t> seed;
    std::optional<double> seconds;
    cli.add_flag("--headless", headless, "No window and no audio device; the game runs all the same");
    cli.add_option("--scene", scene, "The first scene")->check(CLI::IsMember({"Menu", "Main"}));
    cli.add_option("--data-dir", dataDir, "Folder for config.json and profile.json (default: the user's data folder)");
    cli.add_option("--seed", seed, "Seed of the random generator, for repeatable runs");
    cli.add_flag("--fast", fast, "Simulated clock: frames as fast as the machine allows");
    cli.add_option("--seconds", seconds, "Quit after this many seconds of real (unscaled) time")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--log", log, "Keep the engine log on standard error for the whole run");
    cli.add_flag("--version", version, "Print the version and exit");
    // The desktop's stand-in for the publisher's Android host.
    game::DesktopHostOptions host;
    cli.add_option("--host-platform", host.platform, "The phone maker's platform the simulated host reports")
        ->check(CLI::IsMember({"VIVO", "MI", "OPPO"}))
        ->capture_default_str();
    cli.add_flag("--host-enable-ad", host.enableAd, "The simulated host shows advertisements (placeholders)");
    cli.add_option("--host-ad-seconds", host.adSeconds, "Seconds a simulated advertisement shows; 0 answers at once")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    content::RunOptions run;
    cli.add_option("--port", run.port, "The bot server's port (default 3141; 0 = a free one, reported on standard output)")
        ->check(CLI::Range(0, 65535));
    cli.add_flag("--lockstep", run.lockstep, "Game time advances only from a bot's message to its next decision");
    CLI11_PARSE(cli, argc, argv);

    if (version) {
        std::printf("orbmerge %s (build %s)\n", engine::Platform::Version().c_str(),
                    engine::Platform::BuildId().c_str());
        return 0;
    }
    engine::Log::UseStandardError(log);
    if (!dataDir.empty()) engine::Platform::SetPersistentDataPath(dataDir);
    if (seed) engine::Random::InitState(*seed);

    engine::HostBridge::SetHost(std::make_shared<game::DesktopHost>(host));

    engine::ApplicationOptions options;
    options.headless = headless;
    options.fast = fast;
    options.seconds = seconds;
    engine::Application app(options);
    if (app.render() && app.render()->noDisplay()) {
        std::fputs("no display found: run with --headless, or under xvfb-run\n", stderr);
        return 1;
    }
    app.Own(std::make_unique<engine::PhysicsWorld>());
    content::RegisterScenes(app.engine().scenes(), run);
    app.engine().scenes().LoadScene(scene);
    return app.Run();
}
