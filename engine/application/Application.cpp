#include "engine/application/Application.h"

#include <chrono>
#include <thread>

#include <SDL.h>

#include "engine/application/QuitSignals.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"

namespace engine {
Application::Application(ApplicationOptions options) : options_(std::move(options)) {
    // SDL would turn SIGINT and SIGTERM into a window-close event of its own (and leave SIGHUP
    // alone); with our handlers every quit signal takes one path.
    // Installed first, so that a signal during start-up (a slow machine loading the first
    // scene) also ends the run in order, once the loop runs.
    if (options_.quitOnSignals) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QuitSignals::Install();
    }
    std::unique_ptr<Clock> clock;
    if (options_.fast)
        clock = std::make_unique<SimulatedClock>(options_.clockStart);
    else
        clock = std::make_unique<WallClock>();
    engine_ = std::make_unique<Engine>(std::move(clock));
    // Nothing is drawn headless: the updates that only prepare drawing are left out.
    engine_->SetDrawing(!options_.headless);
    if (options_.fast) {
        // What must keep to the machine's pace (the profile's writes) reads the wall clock.
        const auto start = std::chrono::steady_clock::now();
        engine_->SetMachineClock(
            [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
    }

    RenderOptions render;
    render.title = options_.title;
    render.vsync = options_.vsync;
    if (options_.headless) {
        render.mode = RenderMode::None;
    } else if (options_.offscreen) {
        render.mode = RenderMode::Offscreen;
        render.width = options_.offscreen->width;
        render.height = options_.offscreen->height;
    } else {
        render.mode = RenderMode::Windowed;
        render.width = options_.window.width;
        render.height = options_.window.height;
    }
    // Input first: a frame reads its events before anything else happens in it.
    if (!options_.headless) input_ = Own(std::make_unique<InputSystem>());
    render_ = Own(std::make_unique<RenderSystem>(render));
    // Only a window is heard: a headless run (bots, benchmarks) and an offscreen one (tests) open
    // no audio device, and their sounds go to a backend that only remembers them; nor does a run
    // that found no display, which ends at once.
    std::unique_ptr<AudioBackend> backend;
    if (render.mode == RenderMode::Windowed && !render_->noDisplay())
        backend = std::make_unique<SdlAudioBackend>();
    else
        backend = std::make_unique<NullAudioBackend>();
    audio_ = Own(std::make_unique<AudioSystem>(std::move(backend)));
    if (input_) {
        static const int fullscreenKeys = 0;
        RenderSystem* target = render_;
        InputSystem* input = input_;
        input_->KeyPressed.Add(this, &fullscreenKeys, [target, input](const SDL_KeyboardEvent& key) {
            if (!IsFullscreenKey(key)) return;
            target->ToggleFullscreen();
            // Taken by the window: Alt+Enter must not also press the focused button, not even in
            // the frame of the press.
            input->devices().ConsumeKey(key.keysym.scancode);
        });
    }
}

bool Application::IsFullscreenKey(const SDL_KeyboardEvent& key) {
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    SDL_Scancode code = key.keysym.scancode;
    return code == SDL_SCANCODE_F11 || (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER));
}

Application::~Application() {
    // Components go before the systems they use.
    engine_.reset();
    systems_.clear();
}

int Application::Run() {
    using namespace std::chrono;
    if (!render_->ok()) {
        Log::Error("Nothing to draw on; quitting");
        return 1;
    }
    const auto frameBudget = duration<double>(1.0 / 60.0);
    int heldFrames = 0;
    while (!engine_->QuitRequested()) {
        if (options_.quitOnSignals && QuitSignals::Received() != 0) {
            Log::Info("Received {0}; quitting.", QuitSignals::Name(QuitSignals::Received()));
            engine_->Quit();
            break;
        }
        auto frameStart = steady_clock::now();
        if (options_.fast && engine_->gameTimeHeld()) {
            // One frame to finish what the last step began (its events go out), then wait.
            if (heldFrames++ > 0) engine_->IdleWait();
            // A signal that came while waiting is looked at before the next frame starts.
            if (options_.quitOnSignals && QuitSignals::Received() != 0) continue;
            engine_->Step(0);
        } else if (options_.fast) {
            heldFrames = 0;
            engine_->Step(options_.fastFrame);
        } else {
            engine_->RunFrame();
        }
        if (options_.seconds && engine_->RealtimeSinceStartup() >= *options_.seconds - 1e-9) break;
        if (!options_.fast) {
            // A window's renderer waits for vsync when the display has it; without (or headless)
            // the loop sleeps the rest of the frame, so it does not spin a core.
            auto spent = steady_clock::now() - frameStart;
            if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    return engine_->exitCode();
}

}  // namespace engine
