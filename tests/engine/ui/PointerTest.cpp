// Where pointer presses go: the graphic drawn on top takes them, switched-off layers and groups
// let them through, a covering layer swallows them all, and a click needs press and release
// over the same control.
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class Pointer : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        play_ = MakeButton("Play", nullptr, {960, 540}, {400, 120});
        play_->onClick.Add(this, this, [this] { ++playClicks_; });
        // A popup layer with a backdrop over the whole canvas and one button.
        popupRoot_ = CreateUiObject("Popup", &canvasRect_->transform());
        popupRoot_->Stretch();
        popupLayer_ = popupRoot_->gameObject().AddComponent<GraphicRaycaster>();
        backdrop_ = popupRoot_->gameObject().AddComponent<Image>();
        backdrop_->color = Color{0, 0, 0, 0.5f};
        ok_ = MakeButton("Ok", &popupRoot_->transform(), {0, -300}, {300, 100});
        ok_->onClick.Add(this, this, [this] { ++okClicks_; });
        Frame();
    }
    void Click(Vec2 canvasPoint) {
        events_->PointerDown(Screen(canvasPoint));
        events_->PointerUp(Screen(canvasPoint));
    }

    Button* play_ = nullptr;
    Button* ok_ = nullptr;
    RectTransform* popupRoot_ = nullptr;
    GraphicRaycaster* popupLayer_ = nullptr;
    Image* backdrop_ = nullptr;
    int playClicks_ = 0, okClicks_ = 0;
};

TEST_F(Pointer, TheFrontLayerTakesThePress) {
    Click({960, 540});  // the backdrop lies over the play button
    EXPECT_EQ(playClicks_, 0);
    Click({960, 240});
    EXPECT_EQ(okClicks_, 1);
    EXPECT_EQ(events_->currentSelectedGameObject(), &ok_->gameObject());
}

TEST_F(Pointer, ASwitchedOffLayerLetsPressesThrough) {
    popupLayer_->SetEnabled(false);
    Click({960, 540});
    EXPECT_EQ(playClicks_, 1);
    Click({960, 240});  // the hidden popup's button is not there for the pointer
    EXPECT_EQ(okClicks_, 0);
}

TEST_F(Pointer, AGroupThatLetsPressesThroughActsLikeNoGraphic) {
    popupRoot_->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Click({960, 540});
    EXPECT_EQ(playClicks_, 1);
}

TEST_F(Pointer, ACoveringLayerSwallowsEveryPressWhileEnabled) {
    GameObject* overlay = CreateGameObject("Overlay");
    auto* cover = overlay->AddComponent<GraphicRaycaster>();
    cover->coversScreen = true;
    Click({960, 240});
    EXPECT_EQ(okClicks_, 0);
    auto hits = events_->RaycastAll(Screen({5, 5}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].graphic, nullptr);
    EXPECT_TRUE(events_->IsPointerOverGameObject(Screen({5, 5})));

    cover->SetEnabled(false);
    Click({960, 240});
    EXPECT_EQ(okClicks_, 1);
}

TEST_F(Pointer, ClickNeedsPressAndReleaseOverTheSameControl) {
    events_->PointerDown(Screen({960, 240}));
    EXPECT_TRUE(ok_->IsPressed());
    events_->PointerMove(Screen({100, 100}));
    events_->PointerUp(Screen({100, 100}));
    EXPECT_FALSE(ok_->IsPressed());
    EXPECT_EQ(okClicks_, 0);
}

TEST_F(Pointer, ADisabledControlTakesNoClick) {
    ok_->SetInteractable(false);
    Click({960, 240});
    EXPECT_EQ(okClicks_, 0);
    // Nor does a press reach what lies beneath it.
    EXPECT_EQ(playClicks_, 0);
}

TEST_F(Pointer, APressBesideEveryControlClearsTheSelection) {
    ok_->Select();
    Click({100, 100});  // on the backdrop
    EXPECT_EQ(events_->currentSelectedGameObject(), nullptr);
}

TEST_F(Pointer, TextsLetPressesThroughUnlessAsked) {
    auto* label = Box("Label", &ok_->transform(), {0, 0}, {300, 100})->gameObject().AddComponent<Text>();
    label->text = "OK";
    Frame();
    Click({960, 240});
    EXPECT_EQ(okClicks_, 1);  // through the label to its button either way
    auto hits = events_->RaycastAll(Screen({960, 240}));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, &ok_->gameObject());
}

TEST_F(Pointer, HierarchyOrderDecidesWhatIsInFront) {
    // Two overlapping buttons in one layer: the later sibling draws, and is hit, on top.
    popupLayer_->SetEnabled(false);
    Button* a = MakeButton("A", nullptr, {300, 300}, {200, 200});
    Button* b = MakeButton("B", nullptr, {350, 300}, {200, 200});
    int aClicks = 0, bClicks = 0;
    a->onClick.Add(this, this, [&] { ++aClicks; });
    b->onClick.Add(this, this, [&] { ++bClicks; });
    Frame();
    Click({320, 300});
    EXPECT_EQ(bClicks, 1);
    EXPECT_EQ(aClicks, 0);
    Click({210, 300});
    EXPECT_EQ(aClicks, 1);
}

}  // namespace
