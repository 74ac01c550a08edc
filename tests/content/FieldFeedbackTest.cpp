// What the play field shows the player beyond the rules: the loss line warns while an orb
// rests outside the jar's region, and calms down once none does.
#include <gtest/gtest.h>

#include "content/PlayField.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/PlayArea.h"
#include "tests/content/RealScenes.h"

using namespace engine;

namespace {

class FieldFeedback : public ::testing::Test, public test::RealScenes {
protected:
    FieldFeedback() : RealScenes(1280, 720) {}
};

TEST_F(FieldFeedback, TheLossLineGlowsRedWhileAnOrbRestsAboveIt) {
    Load("Main");
    auto line = Engine::Current().scenes().FindObjectsOfType<SpriteRenderer>();
    SpriteRenderer* lossLine = nullptr;
    for (auto* r : line)
        if (r->gameObject().name == "LossLine") lossLine = r;
    ASSERT_NE(lossLine, nullptr);
    const Color calm = lossLine->color;
    EXPECT_LT(calm.g, 0.9f);
    EXPECT_GT(calm.g, 0.5f);  // a soft rose, not the alarm's red

    // An orb held still just above the line, as one resting on a full jar.
    auto* fruits = Engine::Current().scenes().FindObjectOfType<game::FruitsController>();
    auto* area = Engine::Current().scenes().FindObjectOfType<game::PlayArea>();
    ASSERT_TRUE(fruits && area);
    GameObject* holder = CreateGameObject("Holder");
    game::FruitCollision* orb = fruits->Instantiate(holder->transform());
    ASSERT_NE(orb, nullptr);
    orb->transform().SetPosition({0, content::PlayFieldLayout::LossLineY + 0.4f});
    orb->gameObject().GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    area->AddFruit(orb);
    engine_.StepSeconds(0.5);  // before the second that loses the game
    ASSERT_FALSE(area->IsLost);
    EXPECT_GT(lossLine->color.r, 0.9f);
    EXPECT_LT(lossLine->color.g, 0.4f) << "the line does not warn";
    Screenshot("field-warning");

    // Gone from play, the line calms down.
    area->RemoveFruit(orb);
    engine_.StepSeconds(1.0);
    EXPECT_NEAR(lossLine->color.g, calm.g, 0.02f);
}

}  // namespace
