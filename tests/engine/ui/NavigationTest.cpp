// Moving the selection with keys and pad: to the nearest control in the direction, within the
// layer the selection is in, skipping what cannot be used; submit presses only what can act.
#include <gtest/gtest.h>

#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class Navigating : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A 2 x 2 grid, and one button off to the lower right.
        a_ = MakeButton("A", nullptr, {600, 700});
        b_ = MakeButton("B", nullptr, {1000, 700});
        c_ = MakeButton("C", nullptr, {600, 500});
        d_ = MakeButton("D", nullptr, {1000, 500});
        e_ = MakeButton("E", nullptr, {1500, 300});
        Frame();
    }
    GameObject* Selected() const { return events_->currentSelectedGameObject(); }
    Button *a_, *b_, *c_, *d_, *e_;
};

TEST_F(Navigating, MovesToTheNearestControlInTheDirection) {
    struct Case {
        Button* from;
        MoveDirection move;
        Button* to;
    };
    const Case cases[] = {
        {a_, MoveDirection::Right, b_}, {a_, MoveDirection::Down, c_},  {b_, MoveDirection::Left, a_},
        {d_, MoveDirection::Up, b_},    {d_, MoveDirection::Right, e_}, {c_, MoveDirection::Right, d_},
        {a_, MoveDirection::Up, a_},  // nothing above: the selection stays
        {a_, MoveDirection::Left, a_},
    };
    for (const Case& c : cases) {
        c.from->Select();
        events_->Navigate(c.move);
        EXPECT_EQ(Selected(), &c.to->gameObject()) << c.from->gameObject().name << " move " << static_cast<int>(c.move);
    }
}

TEST_F(Navigating, SkipsControlsThatCannotBeUsed) {
    b_->SetInteractable(false);
    a_->Select();
    events_->Navigate(MoveDirection::Right);
    EXPECT_EQ(Selected(), &d_->gameObject());  // B is greyed out; D is the next thing to the right

    b_->SetInteractable(true);
    b_->gameObject().SetActive(false);
    a_->Select();
    events_->Navigate(MoveDirection::Right);
    EXPECT_EQ(Selected(), &d_->gameObject());
}

TEST_F(Navigating, ModesLimitTheMoves) {
    a_->navigation.mode = Navigation::Mode::Horizontal;
    a_->Select();
    events_->Navigate(MoveDirection::Down);
    EXPECT_EQ(Selected(), &a_->gameObject());
    events_->Navigate(MoveDirection::Right);
    EXPECT_EQ(Selected(), &b_->gameObject());

    b_->navigation.mode = Navigation::Mode::Explicit;
    b_->navigation.selectOnDown = e_;
    events_->Navigate(MoveDirection::Down);
    EXPECT_EQ(Selected(), &e_->gameObject());
    b_->Select();
    events_->Navigate(MoveDirection::Left);  // no explicit neighbour on the left
    EXPECT_EQ(Selected(), &b_->gameObject());

    d_->navigation.mode = Navigation::Mode::None;
    c_->Select();
    events_->Navigate(MoveDirection::Right);
    EXPECT_EQ(Selected(), &b_->gameObject());  // D is never reached by a move
}

TEST_F(Navigating, StaysInsideTheLayerOfTheSelection) {
    RectTransform* popup = CreateUiObject("Popup", &canvasRect_->transform());
    popup->Stretch();
    auto* popupLayer = popup->gameObject().AddComponent<GraphicRaycaster>();
    Button* yes = MakeButton("Yes", &popup->transform(), {-200, -400});
    Button* no = MakeButton("No", &popup->transform(), {200, -400});
    Frame();
    yes->Select();
    events_->Navigate(MoveDirection::Up);  // the grid lies above, in another layer
    EXPECT_EQ(Selected(), &yes->gameObject());
    events_->Navigate(MoveDirection::Right);
    EXPECT_EQ(Selected(), &no->gameObject());

    // Hidden, the popup's entries neither move nor take submit.
    popupLayer->SetEnabled(false);
    int clicks = 0;
    no->onClick.Add(this, this, [&] { ++clicks; });
    events_->Submit();
    events_->Navigate(MoveDirection::Left);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Selected(), &no->gameObject());
    // And the menu beneath does not lead into them: below C, the hidden Yes would be nearest.
    c_->Select();
    events_->Navigate(MoveDirection::Down);
    EXPECT_EQ(Selected(), &e_->gameObject());
}

TEST_F(Navigating, SubmitPressesTheSelection) {
    int clicks = 0;
    a_->onClick.Add(this, this, [&] { ++clicks; });
    a_->Select();
    events_->Submit();
    EXPECT_EQ(clicks, 1);
    a_->SetInteractable(false);
    events_->Submit();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Navigating, NothingGetsThroughACoveringLayer) {
    int clicks = 0;
    a_->onClick.Add(this, this, [&] { ++clicks; });
    a_->Select();
    auto* cover = CreateGameObject("Overlay")->AddComponent<GraphicRaycaster>();
    cover->coversScreen = true;
    events_->Submit();
    events_->Navigate(MoveDirection::Right);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Selected(), &a_->gameObject());
}

TEST_F(Navigating, SelectionChangesReachTheControls) {
    struct Probe : Button {
        int selects = 0, deselects = 0;
        void OnSelect() override { ++selects; }
        void OnDeselect() override { ++deselects; }
    };
    auto* p = Box("Probe", nullptr, {200, 200}, {100, 100})->gameObject().AddComponent<Probe>();
    p->Select();
    p->Select();  // already selected: nothing more
    a_->Select();
    EXPECT_EQ(p->selects, 1);
    EXPECT_EQ(p->deselects, 1);
}

}  // namespace
