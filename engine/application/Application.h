#pragma once
// One run of the game: the engine with its clock, the systems that a windowed or headless run
// needs, and the frame loop until quit or the time limit.
//
//   windowed (the default)  a window with its renderer, input from SDL's events and sound on
//                           the default audio device (silent, after one log line, without one);
//                           F11 and Alt+Enter switch it between a window and the whole display
//   headless                no window, no input devices, no audio device; SDL's video is not
//                           even started; the screen is a virtual 1920 x 1080
//   offscreen (tests)       drawing into an offscreen target of the given size, and input from
//                           SDL's event queue, without any video driver or audio device
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/Engine.h"

namespace engine {

class AudioSystem;
class RenderSystem;
class InputSystem;

struct ScreenSize {
    int width = 1920;
    int height = 1080;
};

struct ApplicationOptions {
    std::string title = "orbmerge";
    bool headless = false;                // no window, no audio device; everything else runs
    bool fast = false;                    // simulated clock, frames as fast as the machine allows
    std::optional<double> seconds;        // quit after this much real (unscaled) time
    double fastFrame = 0.02;              // simulated seconds per frame in a fast run
    double clockStart = 0;                // the simulated clock's first reading (a replay's)
    std::optional<ScreenSize> offscreen;  // draw into an offscreen target instead of a window
    ScreenSize window{1280, 720};         // the window's first size
    bool vsync = true;
    // SIGTERM, SIGINT and SIGHUP end the run like a quit (the program; tests leave them alone).
    bool quitOnSignals = false;
};

class Application {
public:
    explicit Application(ApplicationOptions options);
    ~Application();

    Engine& engine() { return *engine_; }
    const ApplicationOptions& options() const { return options_; }

    // The drawing and input systems this run made; input is null in a headless run.
    RenderSystem* render() const { return render_; }
    InputSystem* input() const { return input_; }
    // Always present: SDL_mixer in a window, the recording backend otherwise.
    AudioSystem* audio() const { return audio_; }

    // Systems live as long as the application (render, input, audio, physics).
    template <class T>
    T* Own(std::unique_ptr<T> system) {
        T* raw = system.get();
        engine_->AddSystem(raw);
        systems_.push_back(std::move(system));
        return raw;
    }

    // Runs frames until quit (a closed window or a quit signal quits with 0) or the time limit;
    // returns the process exit code: the engine's, or 1 when the window could not be opened.
    //
    // In a fast run, a frame while game time is held (a lock-step run waiting for its client)
    // takes no simulated time, and after the first such frame the loop waits in the engine's
    // idle hook before each next one.
    int Run();

    // F11, or Enter with Alt held: the keys that switch fullscreen.
    static bool IsFullscreenKey(const SDL_KeyboardEvent& key);

private:
    ApplicationOptions options_;
    std::unique_ptr<Engine> engine_;
    std::vector<std::unique_ptr<System>> systems_;
    RenderSystem* render_ = nullptr;
    InputSystem* input_ = nullptr;
    AudioSystem* audio_ = nullptr;
};

}  // namespace engine
