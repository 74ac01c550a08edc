// The game in a real window on an X display (Xvfb), as a player meets it: a window that fits
// the display, F11 and Alt+Enter for fullscreen, the play field and the title screen (every
// control whole and apart) inside the picture at every screen shape and after a resize, the
// keys and a connected bot driving the dropper while the mouse pointer rests over the field, and
// Settings -> Cancel leaving pointer control as it was. Screenshots are taken of the whole
// display with ImageMagick's import.
//
// CTest runs these under xvfb-run once per screen size (ORB_XVFB_SCREEN); without a display they
// are skipped.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "engine/application/Application.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/playfield/ChargeController.h"
#include "game/playfield/PlayerController.h"
#include "game/scenes/PopupController.h"
#include "game/settings/SettingsController.h"
#include "game/socket/SocketController.h"
#include "tests/content/FieldOnScreen.h"
#include "tests/content/XServer.h"
#include "tests/support/Guards.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SocketTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

struct Display {
    int width = 0, height = 0;
};

std::optional<Display> XvfbScreen() {
    const char* s = std::getenv("ORB_XVFB_SCREEN");
    Display d;
    if (!s || !std::getenv("DISPLAY") || std::sscanf(s, "%dx%d", &d.width, &d.height) != 2) return std::nullopt;
    return d;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto display = XvfbScreen();
        if (!display) GTEST_SKIP() << "needs an X display: run under xvfb-run with ORB_XVFB_SCREEN=WxH";
        display_ = *display;
        Platform::SetPersistentDataPath(folder_.Path());
        Localization::SetSelectedLocale({"en", "English"});
    }

    // `anyPort`: the play scene's bot server takes a free port rather than the game's fixed one,
    // which another game on this machine may hold.
    void Open(const std::string& scene, bool anyPort = false) {
        ApplicationOptions options;
        options.fast = true;  // frames on the simulated clock; the window is real all the same
        app_ = std::make_unique<Application>(options);
        ASSERT_TRUE(app_->render()->ok());
        ASSERT_FALSE(app_->render()->noDisplay());
        app_->Own(std::make_unique<PhysicsWorld>());
        content::RegisterScenes(app_->engine().scenes());
        app_->engine().scenes().LoadScene(scene);
        // A scene's objects wake when it is built and start in the next frame: the server can be
        // told its port in between.
        for (int i = 0; anyPort && i < 600; ++i) {
            if (auto* server = Engine::Current().scenes().FindObjectOfType<game::SocketController>()) {
                server->ListenPort = 0;
                break;
            }
            Frames(1);
        }
        Frames(60);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_->engine().Step(1.0 / 60.0);
    }
    SDL_Window* Window() const { return app_->render()->window(); }
    static void PushKey(SDL_Scancode key, Uint16 mod = KMOD_NONE) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = key;
            e.key.keysym.mod = mod;
            SDL_PushEvent(&e);
        }
    }
    // Waits for the window system to carry out a change of the window's size.
    void FramesUntilScreenIs(int w, int h) {
        for (int i = 0; i < 600 && (Screen::width() != w || Screen::height() != h); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(Screen::width(), w);
        ASSERT_EQ(Screen::height(), h);
        Frames(2);  // the frame after a change refits
    }
    // The whole display as the X server shows it, saved under the build's screenshots.
    std::filesystem::path Capture(const std::string& name) {
        Frames(3);
        // The frames are presented; the round trip returns once the X server has carried out
        // every request this program made, so the picture taken next holds the last of them.
        test::WaitForXServer(Window());
        std::filesystem::path png = test::ScreenshotPath(name);
        std::string command = "import -window root '" + png.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return png;
    }
    // The colour of a pixel of a captured picture (origin top left).
    static Color PixelOf(const std::filesystem::path& png, int x, int y) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
        Color c{0, 0, 0, 0};
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
            y < cairo_image_surface_get_height(s)) {
            cairo_surface_flush(s);
            auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
            uint32_t p = reinterpret_cast<uint32_t*>(row)[x];
            c = {((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f, 1};
        }
        cairo_surface_destroy(s);
        return c;
    }
    // The warm background, not the black of an undrawn display, at its four corners.
    static void ExpectCornersWarm(const std::filesystem::path& png, int w, int h) {
        for (auto [x, y] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}}) {
            Color c = PixelOf(png, x, y);
            EXPECT_GT(c.r, 0.8f) << png << " at " << x << ", " << y;
            EXPECT_GT(c.g, 0.6f) << png << " at " << x << ", " << y;
        }
    }
    static void ExpectFieldInside() {
        for (const std::string& part : test::FieldParts()) EXPECT_TRUE(test::OnScreen(part)) << part;
        if (Engine::Current().scenes().FindObjectOfType<game::PlayerController>())
            test::ExpectControlsApart(std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()));
        Camera* camera = Camera::main();
        ASSERT_NE(camera, nullptr);
        float aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
        if (aspect >= 1.777f)
            EXPECT_FLOAT_EQ(camera->orthographicSize, 5);
        else
            EXPECT_NEAR(camera->orthographicSize * aspect, 8.8889f, 0.01f);
    }
    std::string Size() const { return std::to_string(display_.width) + "x" + std::to_string(display_.height); }

    Display display_;
    test::Restore<test::ScreenSize> screen_ = test::KeepScreenSize();
    test::Restore<std::filesystem::path> dataFolder_ = test::KeepDataFolder();
    test::Restore<std::optional<Locale>> locale_ = test::KeepLocale();
    test::TempFolder folder_;
    std::unique_ptr<Application> app_;
};

TEST_F(RealWindow, FitsTheDisplayGoesFullscreenAndKeepsEverythingInsideAfterAResize) {
    Open("Menu");
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_LE(w, display_.width);
    EXPECT_LE(h, display_.height);
    EXPECT_EQ(h > w, display_.height > display_.width);  // turned to the display's orientation
    test::ExpectTitleApart(Size() + " title, windowed");
    Capture("window-" + Size() + "-title-windowed");

    // F11: the whole display.
    PushKey(SDL_SCANCODE_F11);
    FramesUntilScreenIs(display_.width, display_.height);
    EXPECT_TRUE(app_->render()->fullscreen());
    auto title = Capture("window-" + Size() + "-title");
    ExpectCornersWarm(title, display_.width, display_.height);
    // Every control of the title screen and its character picker whole and apart.
    test::ExpectTitleApart(Size() + " title");

    app_->engine().scenes().LoadScene("Main");
    Frames(90);
    game::PopupController::Instance()->CloseAll();  // the tutorial, entering from the title
    Frames(30);
    ExpectFieldInside();
    // The energy bar full, so that the pictures show its signal too.
    if (auto* charge = Engine::Current().scenes().FindObjectOfType<game::ChargeController>())
        charge->SetValue(charge->MaximumEnergy);
    Frames(30);
    auto field = Capture("window-" + Size() + "-field");
    ExpectCornersWarm(field, display_.width, display_.height);

    // A game under way, for the pictures of the README and of docs/screens.md: orbs dropped
    // across the jar, some merging.
    auto* player = Engine::Current().scenes().FindObjectOfType<game::PlayerController>();
    ASSERT_NE(player, nullptr);
    for (float x : {-2.6f, 2.4f, -0.8f, 1.1f, -2.0f, 0.3f, 2.8f, -1.4f}) {
        player->SetPosition(x);
        Frames(2);
        player->Drop();
        Frames(80);  // the next orb arrives in the hand
    }
    ExpectFieldInside();
    Capture("window-" + Size() + "-field-playing");

    // Alt+Enter: a window again, which the player then drags into the other orientation.
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    Frames(5);
    EXPECT_FALSE(app_->render()->fullscreen());
    const bool portrait = display_.height > display_.width;
    const int rw = portrait ? display_.width * 9 / 10 : display_.height * 9 / 16;
    const int rh = portrait ? rw * 9 / 16 : display_.height * 9 / 10;
    SDL_SetWindowSize(Window(), rw, rh);
    SDL_SetWindowPosition(Window(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    FramesUntilScreenIs(rw, rh);
    ExpectFieldInside();
    Capture("window-" + Size() + "-field-resized");
}

TEST_F(RealWindow, AltEnterOverThePauseWindowOnlySwitchesFullscreenAndEscClosesTheSettings) {
    Open("Main");
    auto* popups = game::PopupController::Instance();
    ASSERT_NE(popups, nullptr);
    popups->CloseAll();
    Frames(5);
    auto* player = Engine::Current().scenes().FindObjectOfType<game::PlayerController>();
    PushKey(SDL_SCANCODE_ESCAPE);  // opens the pause window, and does not close it again
    Frames(10);
    ASSERT_TRUE(popups->IsActive(game::PopupType::Pause));
    PushKey(SDL_SCANCODE_DOWN);  // Continue -> Restart
    Frames(10);
    auto* selected = EventSystem::current()->currentSelectedGameObject();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->name, "Restart");

    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    FramesUntilScreenIs(display_.width, display_.height);
    EXPECT_TRUE(app_->render()->fullscreen());
    Frames(30);
    // The same game, still paused: the key went to the window only.
    EXPECT_EQ(Engine::Current().scenes().FindObjectOfType<game::PlayerController>(), player);
    EXPECT_TRUE(popups->IsActive(game::PopupType::Pause));
    Capture("window-" + Size() + "-pause-fullscreen");

    // Settings over the pause window: Esc cancels them and leaves the pause window open.
    popups->SetActive(true, {game::PopupType::Settings});
    Frames(10);
    PushKey(SDL_SCANCODE_ESCAPE);
    Frames(10);
    EXPECT_FALSE(popups->IsActive(game::PopupType::Settings));
    EXPECT_TRUE(popups->IsActive(game::PopupType::Pause));
}

TEST_F(RealWindow, KeysAndABotDriveTheDropperWhileThePointerRestsAndCancelKeepsThePointer) {
    test::WriteBytes(folder_ / "config.json", R"({"SocketEnabled": true})");
    Open("Main", true);
    auto* server = game::SocketController::Instance();
    ASSERT_NE(server, nullptr);
    auto deadline = std::chrono::steady_clock::now() + game::test::kPatience;
    while (!server->IsListening() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(server->IsListening());
    const std::string port = std::to_string(server->BoundPort());
    auto* player = Engine::Current().scenes().FindObjectOfType<game::PlayerController>();
    ASSERT_NE(player, nullptr);
    auto& settings = game::SettingsController::Instance()->Settings();
    ASSERT_TRUE(settings.MouseControlEnabled().Value());  // the settings window's start

    // The pointer comes over the field and rests there: the dropper follows it, then stays.
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    SDL_WarpMouseInWindow(Window(), w / 2, h / 2);
    for (int i = 0; i < 600 && std::abs(player->Position()) > 0.05f; ++i) Frames(1);
    EXPECT_NEAR(player->Position(), 0, 0.05f);
    Frames(10);

    // The arrow key moves it.
    SDL_Event right{};
    right.type = SDL_KEYDOWN;
    right.key.keysym.scancode = SDL_SCANCODE_RIGHT;
    SDL_PushEvent(&right);
    Frames(15);
    right.type = SDL_KEYUP;
    SDL_PushEvent(&right);
    Frames(2);
    EXPECT_GT(player->Position(), 1.0f) << "the arrow key did not move the dropper";

    // A bot's move arrives too.
    const std::string script = std::string(std::getenv("ORB_SOURCE_DIR")) + "/tests/support/ws_move.py";
    const std::string botLog = (folder_ / "bot.txt").string();
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, botLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&io, STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>("/usr/bin/python3"),
                    const_cast<char*>(script.c_str()),
                    const_cast<char*>("-2.5"),
                    const_cast<char*>("1"),
                    const_cast<char*>(port.c_str()),
                    nullptr};
    pid_t bot = 0;
    ASSERT_EQ(posix_spawn(&bot, argv[0], &io, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&io);
    deadline = std::chrono::steady_clock::now() + game::test::kPatience;
    while (std::abs(player->Position() + 2.5f) > 0.05f && std::chrono::steady_clock::now() < deadline) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NEAR(player->Position(), -2.5f, 0.05f) << test::ReadBytes(folder_ / "bot.txt");
    ::kill(bot, SIGTERM);
    ::waitpid(bot, nullptr, 0);

    // Settings, then Cancel with the mouse: pointer control stays on and the pointer still
    // takes the dropper.
    game::PopupController::Instance()->SetActive(true, {game::PopupType::Settings});
    Frames(30);
    RectTransform* cancel = nullptr;
    for (auto* rt : Engine::Current().scenes().FindObjectsOfType<RectTransform>())
        if (rt->gameObject().name == "Cancel" && rt->gameObject().GetComponent<Button>()) cancel = rt;
    ASSERT_NE(cancel, nullptr);
    Vec2 at = cancel->ScreenBounds().center();
    // Screen points run up from the bottom; the window's run down from the top.
    SDL_WarpMouseInWindow(Window(), static_cast<int>(at.x * w / Screen::width()),
                          static_cast<int>((Screen::height() - at.y) * h / Screen::height()));
    Frames(2);
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.windowID = SDL_GetWindowID(Window());
        e.button.x = static_cast<int>(at.x * w / Screen::width());
        e.button.y = static_cast<int>((Screen::height() - at.y) * h / Screen::height());
        SDL_PushEvent(&e);
        Frames(2);
    }
    Frames(30);
    EXPECT_FALSE(game::PopupController::Instance()->IsActive(game::PopupType::Settings));
    EXPECT_TRUE(settings.MouseControlEnabled().Value());
    SDL_WarpMouseInWindow(Window(), w * 3 / 4, h / 2);
    for (int i = 0; i < 600 && player->Position() < 2.0f; ++i) Frames(1);
    EXPECT_GT(player->Position(), 2.0f) << "the pointer no longer takes the dropper";
}

}  // namespace
