/*
 * Composes one sample instruction tree from nested builders, with a callback that supplies the
 * move's children.
 */
#include "game/instructions/ExampleClass.h"

#include "game/instructions/InstructionBuilder.h"

namespace game {

Instruction ExampleClass::BuildExampleTree() {
    MoveInstructionBuilder move;
    move.WithArguments(2.3f, 1.0f).WithChildren([](const Instruction&) {
        // From x = 0 a delay of 0.8 is reached at 1.84; the list order puts the ability first.
        auto ability = std::make_shared<AbilityInstructionBuilder>();
        ability->WithDelay(0.8f);
        auto drop = std::make_shared<DropInstructionBuilder>();
        drop->WithDelay(0.8f);
        return InstructionBuilder::BuilderList{ability, drop};
    });
    return move.Build();
}

void ExampleClass::ExampleMethod() { (void)BuildExampleTree(); }

}  // namespace game
