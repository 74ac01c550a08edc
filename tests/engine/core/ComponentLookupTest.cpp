// Finding components by type: a look-up by a base class, by the class itself, by an interface
// beside Component, and the same look-ups again once their answers are remembered, across
// objects that hold different mixes of classes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

struct IDescribed {
    virtual ~IDescribed() = default;
    virtual std::string Describe() const = 0;
};
class Base : public Component {};
class Derived : public Base, public IDescribed {
public:
    std::string Describe() const override { return "derived"; }
};
class MoreDerived final : public Derived {};
class Other : public Component {};

struct Holding {
    int bases, deriveds, moreDeriveds, others, described;
};

template <class T>
int Count(const GameObject& g) {
    int n = static_cast<int>(g.GetComponents<T>().size());
    // GetComponent finds the first of the same list.
    auto all = g.GetComponents<T>();
    EXPECT_EQ(g.GetComponent<T>(), all.empty() ? nullptr : all.front());
    return n;
}

}  // namespace

TEST(ComponentLookup, FindsEveryComponentOfAClassOrItsSubclassesAndNoOther) {
    Engine engine;
    GameObject* plain = CreateGameObject("Plain");
    plain->AddComponent<Other>();
    plain->AddComponent<Base>();
    GameObject* mixed = CreateGameObject("Mixed");
    mixed->AddComponent<MoreDerived>();
    mixed->AddComponent<Other>();
    mixed->AddComponent<Derived>();
    mixed->AddComponent<Base>();

    struct Case {
        GameObject* object;
        Holding holding;
    };
    const std::vector<Case> cases = {
        {plain, {1, 0, 0, 1, 0}},
        {mixed, {3, 2, 1, 1, 2}},
    };
    // Twice: the first round works the answers out, the second reads them back.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.object->name + " round " + std::to_string(round));
            EXPECT_EQ(Count<Base>(*c.object), c.holding.bases);
            EXPECT_EQ(Count<Derived>(*c.object), c.holding.deriveds);
            EXPECT_EQ(Count<MoreDerived>(*c.object), c.holding.moreDeriveds);
            EXPECT_EQ(Count<Other>(*c.object), c.holding.others);
            EXPECT_EQ(Count<IDescribed>(*c.object), c.holding.described);
            EXPECT_EQ(Count<Component>(*c.object), static_cast<int>(c.object->Components().size()));
        }
    // The component found through a base is the object itself, at its own address.
    Derived* d = mixed->GetComponent<Derived>();
    EXPECT_EQ(static_cast<Component*>(d), mixed->Components()[0].get());
    EXPECT_EQ(mixed->GetComponent<IDescribed>()->Describe(), "derived");
}
