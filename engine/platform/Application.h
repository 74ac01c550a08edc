#pragma once
// One run of the game: the engine with its clock, the systems that a windowed or headless run
// needs, and the frame loop until quit or the time limit.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct ApplicationOptions {
    std::string title = "orbmerge";
    bool headless = false;        // no window, no audio device; everything else runs
    bool fast = false;            // simulated clock, frames as fast as the machine allows
    std::optional<double> seconds;  // quit after this much real (unscaled) time
    double fastFrame = 0.02;      // simulated seconds per frame in a fast run
};

class Application {
public:
    explicit Application(ApplicationOptions options);
    ~Application();

    Engine& engine() { return *engine_; }
    const ApplicationOptions& options() const { return options_; }

    // Systems live as long as the application (render, input, audio, physics).
    template <class T>
    T* Own(std::unique_ptr<T> system) {
        T* raw = system.get();
        engine_->AddSystem(raw);
        systems_.push_back(std::move(system));
        return raw;
    }

    // Runs frames until quit (or the time limit); returns the process exit code.
    int Run();

private:
    ApplicationOptions options_;
    std::unique_ptr<Engine> engine_;
    std::vector<std::unique_ptr<System>> systems_;
};

}  // namespace engine
