// The three ways a run draws: headless (nothing started), offscreen and a real window under
// SDL's dummy video driver; quitting by closing the window; the time limit.
#include <csignal>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/application/Application.h"
#include "engine/application/QuitSignals.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/Guards.h"
#include "tests/support/RenderTestSupport.h"

using namespace engine;

namespace {
// Counts frames and can push an SDL event at a chosen frame.
class FrameCounter : public System {
public:
    void Render() override {
        ++frames;
        if (frames == pushAt) SDL_PushEvent(&event);
    }
    int frames = 0;
    int pushAt = -1;
    SDL_Event event{};
};

Camera* AddCamera(Color background) {
    GameObject* g = CreateGameObject("Main Camera");
    g->tag = "MainCamera";
    auto* c = g->AddComponent<Camera>();
    c->backgroundColor = background;
    return c;
}
}  // namespace

TEST(ApplicationRun, HeadlessStartsNoVideoAndRunsToItsTimeLimit) {
    ApplicationOptions o;
    o.headless = true;
    o.fast = true;
    o.seconds = 1.0;
    Application app(o);
    auto* counter = app.Own(std::make_unique<FrameCounter>());
    EXPECT_EQ(app.input(), nullptr);
    ASSERT_NE(app.render(), nullptr);
    EXPECT_EQ(app.render()->mode(), RenderMode::None);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(counter->frames, 50);  // one second of 0.02 s frames
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
}

TEST(ApplicationRun, OffscreenDrawsEveryFrameAndQuitsOnSdlsQuitEvent) {
    ApplicationOptions o;
    o.fast = true;
    o.seconds = 100.0;
    o.offscreen = ScreenSize{64, 36};
    Application app(o);
    ASSERT_NE(app.input(), nullptr);
    EXPECT_EQ(app.render()->mode(), RenderMode::Offscreen);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    AddCamera({0, 1, 0, 1});
    auto* counter = app.Own(std::make_unique<FrameCounter>());
    counter->pushAt = 3;
    counter->event.type = SDL_QUIT;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(counter->frames, 4);  // the quit is read at the start of the next frame
    EXPECT_TRUE(ColorIs(app.render()->PixelAt(10, 10), {0, 1, 0, 1}));
    EXPECT_EQ(Screen::width(), 64);
}

TEST(ApplicationRun, WindowedRunOpensAWindowAndClosingItQuitsWithZero) {
    {
        ApplicationOptions o;
        o.fast = true;
        o.seconds = 100.0;
        o.window = {320, 180};
        Application app(o);
        ASSERT_TRUE(app.render()->ok()) << SDL_GetError();
        ASSERT_NE(app.render()->window(), nullptr);
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        EXPECT_EQ(Screen::width(), 320);
        EXPECT_EQ(Screen::height(), 180);
        AddCamera({0, 0, 1, 1});
        auto* counter = app.Own(std::make_unique<FrameCounter>());
        counter->pushAt = 5;
        counter->event.type = SDL_WINDOWEVENT;
        counter->event.window.event = SDL_WINDOWEVENT_CLOSE;
        counter->event.window.windowID = SDL_GetWindowID(app.render()->window());
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(counter->frames, 6);
    }
    // Closing the application shuts the video down again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(ApplicationRun, AWindowThatCannotOpenIsAFailureNotASilentRun) {
    // No such video driver: the window cannot be made.
    test::EnvironmentVariable driver("SDL_VIDEODRIVER", "no-such-driver");
    {
        LogCapture log;
        ApplicationOptions o;
        o.fast = true;
        o.seconds = 1.0;
        Application app(o);
        EXPECT_FALSE(app.render()->ok());
        EXPECT_EQ(app.Run(), 1);
        EXPECT_FALSE(log.Lines().empty());
    }
}

TEST(ApplicationKeys, F11AndAltEnterSwitchFullscreenAndNothingElseDoes) {
    struct Case {
        SDL_Scancode key;
        Uint16 mod;
        bool switches;
    };
    const Case cases[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, true},      {SDL_SCANCODE_F11, KMOD_LSHIFT, true},
        {SDL_SCANCODE_RETURN, KMOD_LALT, true},   {SDL_SCANCODE_RETURN, KMOD_RALT, true},
        {SDL_SCANCODE_KP_ENTER, KMOD_LALT, true}, {SDL_SCANCODE_RETURN, KMOD_NONE, false},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, false}, {SDL_SCANCODE_F10, KMOD_NONE, false},
        {SDL_SCANCODE_SPACE, KMOD_LALT, false},
    };
    for (const Case& c : cases) {
        SDL_KeyboardEvent key{};
        key.keysym.scancode = c.key;
        key.keysym.mod = c.mod;
        EXPECT_EQ(Application::IsFullscreenKey(key), c.switches) << SDL_GetScancodeName(c.key) << " mod " << c.mod;
    }
}

TEST(WindowSize, FitsTheDisplayItOpensOn) {
    struct Case {
        int width, height, usableWidth, usableHeight, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1280, 720, 1920, 1080, 1280, 720},  // fits: as asked
        {1280, 720, 1280, 720, 1280, 720},   // exactly
        {1280, 720, 1024, 768, 922, 518},    // too wide: 90 % of the width
        {1280, 720, 1080, 1920, 720, 1280},  // a portrait display: a portrait window
        {1280, 720, 700, 1200, 608, 1080},   // ...shrunk to fit it
        {1280, 720, 2560, 1080, 1280, 720},  // a wide display: as asked
        {1280, 720, 640, 360, 576, 324},     // a tiny one
    };
    for (const Case& c : cases) {
        ScreenSizeFit fit = RenderSystem::FitWindow(c.width, c.height, c.usableWidth, c.usableHeight);
        EXPECT_EQ(fit.width, c.expectedWidth) << c.usableWidth << "x" << c.usableHeight;
        EXPECT_EQ(fit.height, c.expectedHeight) << c.usableWidth << "x" << c.usableHeight;
    }
}

namespace {
// The quit signals at the system's default for the test (the runner may have been started
// with some ignored), and back there with none received afterwards, whatever the test did.
struct DefaultSignals {
    DefaultSignals() { Reset(); }
    ~DefaultSignals() { Reset(); }
    static void Reset() {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
        QuitSignals::Clear();
    }
};

// Raises a signal at one frame and records whether the components' destroy steps ran.
class SignalAt : public System {
public:
    void Render() override {
        if (++frames == at) std::raise(signal);
    }
    int frames = 0, at = 0, signal = 0;
};

struct DestroyWitness : Component {
    bool* destroyed = nullptr;
    void OnDestroy() override { *destroyed = true; }
};

// A headless, fast run that ends on quit signals, as the game's own.
ApplicationOptions EndingOnSignals(double seconds) {
    ApplicationOptions o;
    o.headless = true;
    o.fast = true;
    o.seconds = seconds;
    o.quitOnSignals = true;
    return o;
}
}  // namespace

// A quit signal ends the run like a quit: the frame completes, the next one does not start,
// every component's destroy step runs, and the exit code is 0.
TEST(ApplicationRun, QuitSignalsEndTheRunInOrderWithZero) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(QuitSignals::Name(signal));
        DefaultSignals restore;
        LogCapture log;
        bool destroyed = false;
        {
            Application app(EndingOnSignals(100.0));
            CreateGameObject("Witness")->AddComponent<DestroyWitness>()->destroyed = &destroyed;
            auto* raiser = app.Own(std::make_unique<SignalAt>());
            raiser->at = 3;
            raiser->signal = signal;
            EXPECT_EQ(app.Run(), 0);
            EXPECT_EQ(raiser->frames, 3);
            EXPECT_FALSE(destroyed) << "the run ends when the application goes";
        }
        EXPECT_TRUE(destroyed);
        EXPECT_TRUE(log.Contains("Received " + QuitSignals::Name(signal) + "; quitting."));
    }
}

TEST(ApplicationRun, ASignalIgnoredAtStartStaysIgnored) {
    DefaultSignals restore;
    std::signal(SIGHUP, SIG_IGN);  // as under nohup
    Application app(EndingOnSignals(0.1));
    std::raise(SIGHUP);
    EXPECT_EQ(QuitSignals::Received(), 0);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.engine().RealtimeSinceStartup() >= 0.1 - 1e-9, true) << "ran to its time limit";
}
