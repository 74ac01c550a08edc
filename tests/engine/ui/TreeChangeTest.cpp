// What the UI works out from the object trees (a canvas's draw order, the canvas groups above a
// control, who lays out a rectangle and under which canvas) is kept between frames and worked out again after a change;
// these cases change the trees between frames in each way a scene does and check that the next frame shows it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

class TreeChanges : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        a_ = Panel("A", nullptr, {400, 400}, {100, 100}, Color{1, 0, 0, 1});
        b_ = Panel("B", nullptr, {600, 400}, {100, 100}, Color{0, 1, 0, 1});
        c_ = Panel("C", &b_->transform(), {0, 0}, {50, 50}, Color{0, 0, 1, 1});
    }
    // The canvas's active graphics from bottom to top, by the order the canvas gave them.
    std::vector<std::string> Order() const {
        std::vector<Graphic*> all = canvas_->gameObject().GetComponentsInChildren<Graphic>();
        std::sort(all.begin(), all.end(), [](Graphic* x, Graphic* y) { return x->sortingOrder < y->sortingOrder; });
        std::vector<std::string> names;
        for (Graphic* g : all) names.push_back(g->gameObject().name);
        return names;
    }
    Image *a_, *b_, *c_;
};

struct OrderCase {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> order;
};

TEST_F(TreeChanges, DrawOrderFollowsEachKindOfChangeInTheNextFrame) {
    std::vector<OrderCase> cases = {
        {"as built", [] {}, {"A", "B", "C"}},
        {"a graphic added last",
         [this] {
             Panel("D", nullptr, {800, 400}, {10, 10}, Color{1, 1, 1, 1});
         },
         {"A", "B", "C", "D"}},
        {"moved under another", [this] { a_->transform().SetParent(&c_->transform()); }, {"B", "C", "A", "D"}},
        {"a subtree switched off", [this] { b_->gameObject().SetActive(false); }, {"D"}},
        {"and on again", [this] { b_->gameObject().SetActive(true); }, {"B", "C", "A", "D"}},
        {"a subtree destroyed", [this] { Destroy(&c_->gameObject()); }, {"B", "D"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        Frame(2);  // a destruction is carried out at the end of its frame
        EXPECT_EQ(Order(), c.order);
    }
}

// Changes in another tree (the play field's orbs, say) leave the canvas's numbers alone; a
// graphic that comes over from that tree, or a canvas that moves into another tree, is numbered.
// A number the canvas did not give shows whether it numbered again.
TEST_F(TreeChanges, DrawOrderKeepsWhileOnlyOtherTreesChange) {
    GameObject* field = CreateGameObject("Field");
    GameObject* orb = nullptr;
    Image* stray = nullptr;
    struct Case {
        const char* name;
        std::function<void()> change;
        bool renumbered;
    };
    std::vector<Case> cases = {
        {"an object made in another tree", [&] { orb = CreateGameObject("Orb", &field->transform()); }, false},
        {"a component added there", [&] { orb->AddComponent<CanvasGroup>(); }, false},
        {"switched off and on",
         [&] {
             orb->SetActive(false);
             orb->SetActive(true);
         },
         false},
        {"destroyed", [&] { Destroy(orb); }, false},
        {"a graphic made there",
         [&] {
             stray = Panel("Stray", &field->transform(), {0, 0}, {5, 5}, Color{});
         },
         false},
        {"and moved into the canvas", [&] { stray->transform().SetParent(&canvasRect_->transform()); }, true},
        {"the canvas's own tree moved under the other",
         [&] { canvasRect_->transform().SetParent(&field->transform()); }, true},
        {"a change in the tree it joined", [&] { CreateGameObject("Orb", &field->transform()); }, true},
    };
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a_->sortingOrder = -7;
        c.change();
        Frame(2);  // a destruction is carried out at the end of its frame
        EXPECT_EQ(a_->sortingOrder != -7, c.renumbered);
    }
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B", "C", "Stray"}));
}

TEST_F(TreeChanges, DrawOrderFollowsTheCanvasSortingOrder) {
    Frame();
    canvas_->sortingOrder = 3;
    Frame();
    EXPECT_EQ(a_->sortingOrder, 3 * Canvas::DrawOrderStride);
    EXPECT_EQ(c_->sortingOrder, 3 * Canvas::DrawOrderStride + 2);
}

struct GroupCase {
    const char* name;
    std::function<void()> change;
    bool interactable;
};

TEST_F(TreeChanges, ControlStateFollowsTheGroupsAboveIt) {
    auto* toggle = c_->gameObject().AddComponent<Toggle>();
    toggle->targetGraphic = c_;
    CanvasGroup* group = nullptr;
    std::vector<GroupCase> cases = {
        {"no group", [] {}, true},
        {"a closed group added above",
         [this, &group] {
             group = b_->gameObject().AddComponent<CanvasGroup>();
             group->interactable = false;
         },
         false},
        {"the group opened", [&group] { group->interactable = true; }, true},
        {"closed again", [&group] { group->interactable = false; }, false},
        {"the group switched off", [&group] { group->SetEnabled(false); }, true},
        {"and on", [&group] { group->SetEnabled(true); }, false},
        {"the control moved out from under it", [this] { c_->transform().SetParent(&a_->transform()); }, true},
        {"and back", [this] { c_->transform().SetParent(&b_->transform()); }, false},
        {"the group destroyed",
         [&group] {
             Destroy(group);
             group = nullptr;
         },
         true},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        Frame(2);  // a destruction is carried out at the end of its frame
        EXPECT_EQ(toggle->IsInteractable(), c.interactable);
        EXPECT_EQ(toggle->IsInteractable(),
                  CanvasGroup::InteractableOf(toggle->gameObject()) && toggle->interactable());
        EXPECT_EQ(c_->stateTint == toggle->colors.disabled, !c.interactable);
    }
}

struct LayoutCase {
    const char* name;
    std::function<void()> change;
    Vec2 size;  // of C, stretched over whatever lays it out
};

// A rectangle is asked for without a frame in between: the layout is right at once after a change.
TEST_F(TreeChanges, LayoutFollowsEachKindOfChangeAtOnce) {
    auto* a = a_->gameObject().GetComponent<RectTransform>();
    auto* c = c_->gameObject().GetComponent<RectTransform>();
    a->sizeDelta = {300, 200};
    c->Stretch();
    std::vector<LayoutCase> cases = {
        {"as built", [] {}, {100, 100}},
        {"moved under another", [this] { c_->transform().SetParent(&a_->transform()); }, {300, 200}},
        {"under an object without a rectangle",
         [this] {
             GameObject* plain = CreateGameObject("Plain", &a_->transform());
             c_->transform().SetParent(&plain->transform());
         },
         {300, 200}},
        {"a nested canvas in between",
         [this] { c_->transform().parent()->gameObject().AddComponent<Canvas>(); },
         {1920, 1080}},
        {"the canvas itself", [this] { c_->gameObject().AddComponent<Canvas>(); }, {1920, 1080}},
        {"its canvas removed and moved back",
         [this] {
             Destroy(c_->gameObject().GetComponent<Canvas>());
             Frame();  // a destruction is carried out at the end of its frame
             c_->transform().SetParent(&b_->transform());
         },
         {100, 100}},
    };
    for (const LayoutCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        lc.change();
        EXPECT_NEAR(c->size().x, lc.size.x, 1e-3f);
        EXPECT_NEAR(c->size().y, lc.size.y, 1e-3f);
        EXPECT_EQ(c->canvas(), Canvas::Of(c_->gameObject()));
    }
}

}  // namespace
}  // namespace uitest
