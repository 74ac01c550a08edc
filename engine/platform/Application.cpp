#include "engine/platform/Application.h"

#include <chrono>
#include <thread>

namespace engine {

Application::Application(ApplicationOptions options) : options_(std::move(options)) {
    std::unique_ptr<Clock> clock;
    if (options_.fast)
        clock = std::make_unique<SimulatedClock>();
    else
        clock = std::make_unique<WallClock>();
    engine_ = std::make_unique<Engine>(std::move(clock));
}

Application::~Application() {
    // Components go before the systems they use.
    engine_.reset();
    systems_.clear();
}

int Application::Run() {
    using namespace std::chrono;
    const auto frameBudget = duration<double>(1.0 / 60.0);
    while (!engine_->QuitRequested()) {
        auto frameStart = steady_clock::now();
        if (options_.fast)
            engine_->Step(options_.fastFrame);
        else
            engine_->RunFrame();
        if (options_.seconds && engine_->RealtimeSinceStartup() >= *options_.seconds - 1e-9) break;
        if (!options_.fast) {
            // A window's renderer paces itself with vsync; a headless run sleeps instead, so it
            // does not spin a core.
            auto spent = steady_clock::now() - frameStart;
            if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    return 0;
}

}  // namespace engine
