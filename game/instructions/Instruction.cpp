/*
 * Construction, comparison and cancelling of instruction records; absent arguments and children
 * are replaced by shared empty containers, so the accessors and the comparison can dereference
 * both pointers unchecked.
 */
#include "game/instructions/Instruction.h"

namespace game {

Instruction::Instruction(InstructionOpCode opcode, float delay, std::shared_ptr<const ArgumentArray> arguments,
                         std::shared_ptr<const ChildSequence> children)
    : opCode_(opcode),
      // Written so that NaN, for which every comparison is false, also becomes 1.0.
      delay_(delay > 0 ? delay : 1.0f),
      arguments_(arguments ? std::move(arguments) : std::shared_ptr<const ArgumentArray>(EmptyArguments())),
      children_(children ? std::move(children) : std::shared_ptr<const ChildSequence>(EmptyChildren())) {}

const std::shared_ptr<const Instruction::ArgumentArray>& Instruction::EmptyArguments() {
    // Created on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static const std::shared_ptr<const ArgumentArray> empty = std::make_shared<const ArgumentArray>();
    return empty;
}

const std::shared_ptr<const Instruction::ChildSequence>& Instruction::EmptyChildren() {
    static const std::shared_ptr<const ChildSequence> empty = std::make_shared<const ChildSequence>();
    return empty;
}

// Compares contents, not pointers; comparing the child vectors calls this operator again for each
// pair down the tree.
bool Instruction::operator==(const Instruction& other) const {
    return opCode_ == other.opCode_ && delay_ == other.delay_ && *arguments_ == *other.arguments_ &&
           *children_ == *other.children_;
}

void ActiveInstruction::Cancel() {
    // Set before the callback runs, so code called from it already sees the cancelled state.
    State = InstructionState::Cancelled;
    if (CancelFunc) CancelFunc();
}

}  // namespace game
