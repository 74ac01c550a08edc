// Toggles, sliders and scrollbars: their values, what raises their events and what does not,
// and how the pointer and moves change them.
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Controls are built from code on the base fixture's canvas and driven through events_, as pointer
// and navigation input would drive them. Positions are in canvas units; Screen turns them into the
// coordinates the events take.
class Controls : public UiFixture {
protected:
    // A slider 1000 wide centred at (960, 540) whose handle travels the full width.
    Slider* MakeSlider() {
        // The root reaches 500 units to either side of x = 960, so the track runs from 460 to 1460
        // and one unit of travel is a thousandth of the value range.
        RectTransform* root = Box("Slider", nullptr, {960, 540}, {1000, 40});
        auto* slider = root->gameObject().AddComponent<Slider>();
        RectTransform* area = CreateUiObject("Handle Area", &root->transform());
        area->Stretch();
        RectTransform* handle = CreateUiObject("Handle", &area->transform());
        handle->sizeDelta = {40, 0};
        // Both anchors start at the left edge and span the full height, so the handle is 40 wide
        // and as tall as its area. The slider then places it by moving the horizontal anchors.
        handle->anchorMin = {0, 0};
        handle->anchorMax = {0, 1};
        handle->gameObject().AddComponent<Image>();
        RectTransform* fill = CreateUiObject("Fill", &root->transform());
        fill->gameObject().AddComponent<Image>();
        slider->handleRect = handle;
        slider->fillRect = fill;
        slider->targetGraphic = handle->gameObject().GetComponent<Image>();
        slider->gameObject().AddComponent<Image>()->color = Color{0.2f, 0.2f, 0.2f, 1};
        // Each event is recorded in values_, so a test can tell a silent change from an announced
        // one.
        slider->onValueChanged.Add(this, this, [this](float v) { values_.push_back(v); });
        return slider;
    }
    std::vector<float> values_;
};

TEST_F(Controls, ToggleFlipsOnClickAndSubmitAndTellsOnlyRealChanges) {
    RectTransform* rt = Box("Toggle", nullptr, {300, 300}, {80, 80});
    rt->gameObject().AddComponent<Image>();
    auto* toggle = rt->gameObject().AddComponent<Toggle>();
    auto* check = Box("Check", &rt->transform(), {0, 0}, {60, 60})->gameObject().AddComponent<Image>();
    toggle->graphic = check;
    std::vector<bool> seen;
    toggle->onValueChanged.Add(this, this, [&](bool v) { seen.push_back(v); });
    Frame();
    // The graphic follows the state through its enabled flag, and only after a frame has run is
    // the initial state checked.
    EXPECT_FALSE(check->enabled());  // off: no check mark

    events_->PointerDown(Screen({300, 300}));
    events_->PointerUp(Screen({300, 300}));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->enabled());
    events_->Submit();  // the click selected it
    EXPECT_FALSE(toggle->isOn());
    // Submit has already turned the toggle off, so this call must raise nothing.
    toggle->SetIsOn(false);  // no change, no event
    toggle->SetIsOnWithoutNotify(true);
    // Only the click and the submit are recorded. The silent set still switches the check mark on,
    // as the next check shows.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(check->enabled());

    // The toggle is still selected and on, so neither submit nor click may flip it or add a third
    // event.
    toggle->SetInteractable(false);
    events_->Submit();
    events_->PointerDown(Screen({300, 300}));
    events_->PointerUp(Screen({300, 300}));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Controls, GreyedOutControlsTintAllTheirGraphics) {
    RectTransform* rt = Box("Toggle", nullptr, {300, 300}, {80, 80});
    auto* box = rt->gameObject().AddComponent<Image>();
    auto* toggle = rt->gameObject().AddComponent<Toggle>();
    toggle->targetGraphic = box;
    auto* label = Box("Label", &rt->transform(), {100, 0}, {100, 40})->gameObject().AddComponent<Image>();
    toggle->SetInteractable(false);
    Frame();
    // The label is not the targetGraphic, yet it greys out along with the box.
    EXPECT_EQ(label->stateTint, toggle->colors.disabled);
    EXPECT_EQ(box->stateTint, toggle->colors.disabled);
    toggle->SetInteractable(true);
    Frame();
    // Back in use, the label returns to plain white, which leaves its own colour alone, while the
    // target graphic takes the normal state colour.
    EXPECT_EQ(label->stateTint, (Color{1, 1, 1, 1}));
    EXPECT_EQ(box->stateTint, toggle->colors.normal);
}

TEST_F(Controls, SliderFollowsThePointerAlongItsTrack) {
    Slider* s = MakeSlider();
    Frame();
    struct Case {
        float canvasX;
        float value;
    };
    // The track runs from x = 460 to 1460.
    const Case cases[] = {{460, 0}, {960, 0.5f}, {1210, 0.75f}, {2000, 1}, {0, 0}};
    // One press is held through all the cases, so the drag goes on even when the pointer leaves
    // the track.
    events_->PointerDown(Screen({cases[0].canvasX, 540}));
    for (const Case& c : cases) {
        events_->PointerMove(Screen({c.canvasX, 540}));
        EXPECT_NEAR(s->value(), c.value, 1e-3f) << c.canvasX;
    }
    events_->PointerUp(Screen({0, 540}));
    // The handle and the fill show the value.
    s->SetValue(0.25f);
    EXPECT_NEAR(s->handleRect->anchorMin.x, 0.25f, 1e-6f);
    EXPECT_NEAR(s->fillRect->anchorMax.x, 0.25f, 1e-6f);
    Rect fill = s->fillRect->ScreenBounds();
    // A quarter of the 1000-unit track is 250 canvas units; the test screen shows a canvas unit as
    // two thirds of a pixel, so about 166.7 pixels.
    EXPECT_NEAR(fill.width, 250 * (2.0f / 3.0f), 1e-2f);
}

TEST_F(Controls, SliderStepsWithMovesAndClamps) {
    Slider* s = MakeSlider();
    s->SetValueWithoutNotify(0.5f);
    EXPECT_TRUE(values_.empty());
    // Navigation goes to the selected object, so the slider must be selected before the moves.
    s->Select();
    events_->Navigate(MoveDirection::Right);
    // One move is a tenth of the range from 0 to 1.
    EXPECT_NEAR(s->value(), 0.6f, 1e-5f);
    // Eight more steps from 0.6 would reach 1.4, so the value has to stop at the maximum.
    for (int i = 0; i < 8; ++i) events_->Navigate(MoveDirection::Right);
    EXPECT_FLOAT_EQ(s->value(), 1.0f);
    size_t before = values_.size();
    events_->Navigate(MoveDirection::Right);  // already at the top: no change, no event
    EXPECT_EQ(values_.size(), before);

    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    s->SetValue(3.4f);
    // Whole numbers round 3.4 to 3, and a move then goes by 1.
    EXPECT_FLOAT_EQ(s->value(), 3.0f);
    events_->Navigate(MoveDirection::Left);
    EXPECT_FLOAT_EQ(s->value(), 2.0f);
    s->SetValue(-5);
    EXPECT_FLOAT_EQ(s->value(), 0.0f);
}

TEST_F(Controls, SliderLetsVerticalMovesNavigate) {
    Slider* s = MakeSlider();
    Button* below = MakeButton("Below", nullptr, {960, 300});
    Frame();
    s->Select();
    events_->Navigate(MoveDirection::Down);
    // The slider lies horizontally, so a move down does not touch its value and passes the
    // selection to the button 240 units lower.
    EXPECT_EQ(events_->currentSelectedGameObject(), &below->gameObject());
}

TEST_F(Controls, ScrollbarKeepsTheGrabPointUnderThePointer) {
    RectTransform* root = Box("Scrollbar", nullptr, {1800, 540}, {40, 1000});  // y from 40 to 1040
    auto* bar = root->gameObject().AddComponent<Scrollbar>();
    root->gameObject().AddComponent<Image>();
    RectTransform* area = CreateUiObject("Sliding Area", &root->transform());
    area->Stretch();
    RectTransform* handle = CreateUiObject("Handle", &area->transform());
    handle->gameObject().AddComponent<Image>();
    bar->handleRect = handle;
    // A size of 0.2 makes the handle 200 of the 1000 units long, which leaves 800 for it to
    // travel.
    bar->SetSize(0.2f);
    bar->SetValue(0);
    Frame();
    // The handle covers y 40..240; take it 50 units above its bottom and drag up by 400.
    Rect h = handle->ScreenBounds();
    EXPECT_NEAR(h.y, 40 * (2.0f / 3.0f), 1e-2f);
    events_->PointerDown(Screen({1800, 90}));
    // Pressing inside the handle only takes hold of it; the value must not jump to the pointer.
    EXPECT_NEAR(bar->value(), 0, 1e-4f);
    events_->PointerMove(Screen({1800, 490}));
    EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);  // 400 of the 800 the handle can travel
    events_->PointerUp(Screen({1800, 490}));

    bar->numberOfSteps = 5;
    bar->SetValue(0.3f);
    // Five steps allow 0, 0.25, 0.5, 0.75 and 1, and 0.3 snaps to the nearest, 0.25. A move up
    // then goes one whole step to 0.5.
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    bar->Select();
    events_->Navigate(MoveDirection::Up);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

}  // namespace
