// What an object tree keeps about itself between changes: whether each object is active in the
// hierarchy (kept up to date by the active flags and parents that change it), and the count of
// changes within each tree (what a canvas numbers its graphics by).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

class Other : public Component {};

// Active in the hierarchy as the words say: its own flag and every parent's.
bool ActiveByItsParents(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return true;
}

class Hierarchy : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = CreateGameObject("A");
        b_ = CreateGameObject("B", &a_->transform());
        c_ = CreateGameObject("C", &b_->transform());
        d_ = CreateGameObject("D", &a_->transform());
        e_ = CreateGameObject("E");
        f_ = CreateGameObject("F", &e_->transform());
        all_ = {a_, b_, c_, d_, e_, f_};
    }
    Engine engine_;
    GameObject *a_, *b_, *c_, *d_, *e_, *f_;
    std::vector<GameObject*> all_;
};

TEST_F(Hierarchy, EveryObjectsActiveFlagFollowsEachChangeOfAFlagOrAParent) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"as built", [] {}},
        {"a middle object switched off", [&] { b_->SetActive(false); }},
        {"its child moved under a root that is off",
         [&] {
             e_->SetActive(false);
             c_->transform().SetParent(&f_->transform());
         }},
        {"that root switched on again", [&] { e_->SetActive(true); }},
        {"an inactive subtree moved under an active parent", [&] { b_->transform().SetParent(&f_->transform()); }},
        {"and switched on there", [&] { b_->SetActive(true); }},
        {"a whole tree moved under an object that is off",
         [&] {
             d_->SetActive(false);
             e_->transform().SetParent(&d_->transform());
         }},
        {"cut loose again", [&] { e_->transform().SetParent(nullptr); }},
        {"the top switched off and on",
         [&] {
             a_->SetActive(false);
             a_->SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        for (GameObject* g : all_) EXPECT_EQ(g->activeInHierarchy(), ActiveByItsParents(*g)) << g->name;
    }
}

TEST_F(Hierarchy, EachTreeCountsOnlyTheChangesWithinIt) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool first, second;  // whether the trees of A and E count a change
    };
    const std::vector<Case> cases = {
        {"an object made in the first", [&] { CreateGameObject("G", &c_->transform()); }, true, false},
        {"a component added in the second", [&] { f_->AddComponent<Other>(); }, false, true},
        {"a flag in the first", [&] { d_->SetActive(false); }, true, false},
        {"a component removed in the second", [&] { f_->RemoveComponentNow(f_->GetComponent<Other>()); }, false, true},
        {"an object moved from the second to the first", [&] { f_->transform().SetParent(&b_->transform()); }, true,
         true},
        {"a placement in the first",
         [&] {
             c_->transform().SetLocalPosition({1, 2, 0});
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t first = c_->TreeVersion(), second = e_->TreeVersion();
        c.change();
        EXPECT_EQ(c_->TreeVersion() != first, c.first);
        EXPECT_EQ(e_->TreeVersion() != second, c.second);
        EXPECT_EQ(a_->TreeVersion(), c_->TreeVersion()) << "one count for the whole tree";
    }
}

}  // namespace
