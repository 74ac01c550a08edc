/*
 * Turns configured builders into immutable instruction records. The With functions only store
 * values, and Build checks them, creates the record and then builds the children recursively. Each
 * kind adds its argument rules by overriding Validate, which runs the shared delay check first, so
 * a bad delay is reported before bad arguments.
 */
#include "game/instructions/InstructionBuilder.h"

namespace game {

InstructionBuilder& InstructionBuilder::WithDelay(float delay) {
    // The default of 0 passes the range check, and the record then turns it into 1.0.
    Delay = delay;
    return *this;
}

InstructionBuilder& InstructionBuilder::WithChildren(ChildrenFunction action) {
    ChildrenAction = std::move(action);
    return *this;
}

void InstructionBuilder::Validate() const {
    // A NaN delay passes (neither comparison holds); the record turns it into 1.0.
    if (Delay < 0 || Delay > 1) throw ArgumentError("Delay is not a float between 0 and 1.");
}

Instruction InstructionBuilder::Build() const {
    // A virtual call, so the rules of the concrete kind apply; it runs before the children
    // function, which is never called for an invalid parent.
    Validate();
    if (!ChildrenAction) return Instruction(OpCode, Delay, Arguments, nullptr);

    // Records cannot change once made, so the children function gets this childless one and the
    // final record is constructed separately below.
    Instruction parent(OpCode, Delay, Arguments, nullptr);
    BuilderList builders = ChildrenAction(parent);
    auto children = std::make_shared<Instruction::ChildSequence>();
    children->reserve(builders.size());
    for (const auto& builder : builders) {
        if (!builder) throw ArgumentError("A child instruction builder is missing.");
        // Recurses depth first; an exception from any descendant leaves through here and discards
        // the children built so far.
        children->push_back(builder->Build());
    }
    return Instruction(OpCode, Delay, Arguments, std::move(children));
}

InstructionBuilder& MoveInstructionBuilder::WithArguments(float position, float strength) {
    // Replaces the array instead of changing it, so records already built keep their own values.
    Arguments = std::make_shared<const Instruction::ArgumentArray>(
        Instruction::ArgumentArray{InstructionArgument::Single(position), InstructionArgument::Single(strength)});
    return *this;
}

void MoveInstructionBuilder::Validate() const {
    InstructionBuilder::Validate();
    const auto& args = *Arguments;
    // Arguments start out empty, so a move without WithArguments fails here, before args[0] is
    // read.
    if (args.size() != 2) throw ArgumentError("MoveInstructionBuilder has not exactly 2 arguments.");
    // Written as "in range" tests so that NaN breaks them.
    auto inRange = [](const InstructionArgument& a, float low, float high) {
        if (!a.IsSingle()) return false;
        // Safe to dereference: an argument that passed IsSingle always yields a value.
        float v = *a.ToSingle();
        return v >= low && v <= high;
    };
    if (!inRange(args[0], -3.0f, 3.0f)) throw ArgumentError("Arguments[0] is not a float between -3.0 and 3.0.");
    if (!inRange(args[1], 0.0f, 1.0f)) throw ArgumentError("Arguments[1] is not a float between 0 and 1.");
}

void DropInstructionBuilder::Validate() const {
    InstructionBuilder::Validate();
    if (!Arguments->empty()) throw ArgumentError("DropInstructionBuilder should not have any arguments.");
}

void AbilityInstructionBuilder::Validate() const {
    InstructionBuilder::Validate();
    if (!Arguments->empty()) throw ArgumentError("AbilityInstructionBuilder should not have any arguments.");
}

InstructionBuilder& RestartInstructionBuilder::WithChildren(ChildrenFunction) {
    // Refuses at the call itself instead of waiting for Build, so ChildrenAction stays empty for
    // this kind.
    throw ArgumentError("RestartInstructionBuilder should not have any child instructions.");
}

void RestartInstructionBuilder::Validate() const {
    InstructionBuilder::Validate();
    if (!Arguments->empty()) throw ArgumentError("RestartInstructionBuilder should not have any arguments.");
}

}  // namespace game
