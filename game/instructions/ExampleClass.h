#pragma once
// A short routine that shows how the builders compose a tree: move to x = 2.3 at full speed and,
// once 80 % of the way is covered, use the ability and then drop the orb.
#include "game/instructions/Instruction.h"

namespace game {

class ExampleClass {
public:
    // Builds the tree and discards it; nothing calls it.
    static void ExampleMethod();
    // The tree ExampleMethod builds.
    static Instruction BuildExampleTree();
};

}  // namespace game
