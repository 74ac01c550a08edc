// Panels over a screen as a player meets them through SDL's queue: Esc (or Back) presses the
// close button of the panel in front, the mouse wheel scrolls the view under the pointer, and
// a key the window takes (the fullscreen keys) reaches no control, not even in its own frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/ui/InputModule.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/Guards.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class PanelInput : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        input_ = std::make_unique<InputSystem>();
        engine_.AddSystem(input_.get());
        events_->gameObject().AddComponent<InputModule>();
        // The screen's own button, and two panels over it, each with a close button.
        screenButton_ = MakeButton("Screen", nullptr, {300, 300});
        screenButton_->cancels = true;
        lower_ = Layer("Lower", 10);
        upper_ = Layer("Upper", 20);
        lowerClose_ = MakeButton("LowerClose", &lower_->transform(), {0, -200});
        upperClose_ = MakeButton("UpperClose", &upper_->transform(), {0, -200});
        for (Button* b : {lowerClose_, upperClose_}) b->cancels = true;
        screenButton_->onClick.Add(this, this, [this] { pressed_.push_back("Screen"); });
        lowerClose_->onClick.Add(this, this, [this] { pressed_.push_back("Lower"); });
        upperClose_->onClick.Add(this, this, [this] { pressed_.push_back("Upper"); });
        Frame();
    }
    void TearDown() override {
        engine_.RemoveSystem(input_.get());
        input_.reset();
        UiFixture::TearDown();
    }
    RectTransform* Layer(const std::string& name, int order) {
        RectTransform* rt = CreateUiObject(name, nullptr);
        rt->gameObject().AddComponent<Canvas>()->sortingOrder = order;
        rt->gameObject().AddComponent<GraphicRaycaster>()->sortingOrder = order;
        return rt;
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(SDL_Scancode key, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.mod = mod;
        Push(e);
    }
    void Tap(SDL_Scancode key) {
        Key(key, true);
        Key(key, false);
        Frame(2);
    }
    static void PointerAt(Vec2 canvasPoint) {
        Vec2 s = Screen(canvasPoint);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(s.x);
        e.motion.y = static_cast<int>(720 - s.y);
        Push(e);
    }
    static void Wheel(int notchesUp) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notchesUp;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Push(e);
    }

    test::FreshTouchscreen touchscreen_;
    std::unique_ptr<InputSystem> input_;
    Button *screenButton_, *lowerClose_, *upperClose_;
    RectTransform *lower_, *upper_;
    std::vector<std::string> pressed_;
};

TEST_F(PanelInput, EscPressesTheCloseButtonOfThePanelInFront) {
    // The selection decides while it is on a panel with a close button, else the front layer;
    // a layer beneath the selected control never answers.
    struct Case {
        const char* name;
        bool lowerShown, upperShown;
        Button* selected;
        const char* pressed;  // null: nothing
    };
    const Case cases[] = {
        {"both panels, the upper one selected", true, true, upperClose_, "Upper"},
        {"both panels, the lower one selected", true, true, lowerClose_, "Lower"},
        {"both panels, nothing selected", true, true, nullptr, "Upper"},
        {"the lower panel alone", true, false, lowerClose_, "Lower"},
        {"no panel: the screen's own cancel button", false, false, screenButton_, "Screen"},
    };
    for (const Case& c : cases) {
        lower_->gameObject().SetActive(c.lowerShown);
        upper_->gameObject().SetActive(c.upperShown);
        events_->SetSelectedGameObject(c.selected ? &c.selected->gameObject() : nullptr);
        pressed_.clear();
        Tap(SDL_SCANCODE_ESCAPE);
        ASSERT_EQ(pressed_.size(), c.pressed ? 1u : 0u) << c.name;
        if (c.pressed) {
            EXPECT_EQ(pressed_.front(), c.pressed) << c.name;
        }
    }

    // A selection on the screen beneath a panel without a close button: the panel's dim
    // holds, and nothing beneath it answers.
    screenButton_->cancels = false;
    upperClose_->cancels = false;
    upper_->gameObject().SetActive(true);
    lower_->gameObject().SetActive(false);
    events_->SetSelectedGameObject(&upperClose_->gameObject());
    pressed_.clear();
    Tap(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(pressed_.empty());

    // Back and held keys: one press per press, not per frame.
    upperClose_->cancels = true;
    Key(SDL_SCANCODE_AC_BACK, true);
    Frame(5);
    Key(SDL_SCANCODE_AC_BACK, false);
    Frame();
    EXPECT_EQ(pressed_, std::vector<std::string>{"Upper"});
}

TEST_F(PanelInput, TheWheelScrollsTheViewUnderThePointerAndNothingElse) {
    upper_->gameObject().SetActive(false);
    lower_->gameObject().SetActive(true);
    // A reader: a frame with a scrollbar whose handle shows a quarter of the document.
    Image* frame = Panel("Frame", &lower_->transform(), {0, 100}, {800, 600}, Color{1, 1, 1, 1});
    Image* track = Panel("Track", &frame->transform(), {380, 0}, {20, 560}, Color{0.5f, 0.5f, 0.5f, 1});
    Image* handle = Panel("Handle", &track->transform(), {0, 0}, {20, 100}, Color{0, 0, 1, 1});
    auto* bar = track->gameObject().AddComponent<Scrollbar>();
    bar->handleRect = handle->gameObject().GetComponent<RectTransform>();
    bar->SetSize(0.25f);
    bar->SetValueWithoutNotify(1);  // at the top
    frame->gameObject().AddComponent<ScrollView>()->verticalScrollbar = bar;
    Frame();

    PointerAt({960, 640});  // over the frame
    Wheel(-2);              // towards the end
    Frame();
    // Two notches of 0.15 of the view: 0.3 x 0.25 of the document, out of the 0.75 hidden.
    EXPECT_NEAR(bar->value(), 1 - 0.1f, 1e-4f);
    Wheel(1);
    Frame();
    EXPECT_NEAR(bar->value(), 1 - 0.05f, 1e-4f);
    Wheel(5);  // beyond the top stays at the top
    Frame();
    EXPECT_FLOAT_EQ(bar->value(), 1);
    Frame(3);  // a frame without a turn of the wheel moves nothing
    EXPECT_FLOAT_EQ(bar->value(), 1);

    // Beside the frame the wheel moves nothing.
    PointerAt({100, 1000});
    Wheel(-3);
    Frame();
    EXPECT_FLOAT_EQ(bar->value(), 1);
}

TEST_F(PanelInput, AKeyTheWindowTakesPressesNoButton) {
    upper_->gameObject().SetActive(false);
    lower_->gameObject().SetActive(false);
    int clicks = 0;
    screenButton_->onClick.Add(this, &clicks, [&clicks] { ++clicks; });
    screenButton_->Select();
    Frame();
    static const int tag = 0;
    // As the application's fullscreen keys do: taken in the frame of the press.
    input_->KeyPressed.Add(this, &tag, [this](const SDL_KeyboardEvent& key) {
        if (key.keysym.mod & KMOD_ALT) input_->devices().ConsumeKey(key.keysym.scancode);
    });
    // Pressed and released within one frame, and held over several.
    Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    Frame(2);
    Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    Frame(3);
    Key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    Frame(2);
    EXPECT_EQ(clicks, 0);
    // Return alone still presses.
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
