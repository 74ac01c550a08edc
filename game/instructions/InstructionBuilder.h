#pragma once
// Fluent builders that compose instruction trees and check each instruction against the rules of
// its kind. Only trees built here are checked; trees read from an API client are not.
#include <functional>
#include <memory>
#include <vector>

#include "game/instructions/ArgumentError.h"
#include "game/instructions/Instruction.h"

namespace game {

class InstructionBuilder {
public:
    using BuilderList = std::vector<std::shared_ptr<InstructionBuilder>>;
    // Receives the parent's own record (without children) and returns the child builders.
    using ChildrenFunction = std::function<BuilderList(const Instruction& parent)>;

    virtual ~InstructionBuilder() = default;

    // Stores the delay; checked only when the instruction is built.
    virtual InstructionBuilder& WithDelay(float delay);
    virtual InstructionBuilder& WithChildren(ChildrenFunction action);
    // Throws ArgumentError with the message of the first broken rule.
    virtual void Validate() const;

    // Validates, then builds the record and, through the children function, its subtree. A
    // child that breaks a rule makes the whole Build fail with the child's error. May be called
    // again; each call checks again and makes a new record.
    Instruction Build() const;

protected:
    explicit InstructionBuilder(InstructionOpCode opcode) : OpCode(opcode) {}

    InstructionOpCode OpCode;
    float Delay = 0;
    std::shared_ptr<const Instruction::ArgumentArray> Arguments = Instruction::EmptyArguments();
    ChildrenFunction ChildrenAction;
};

class MoveInstructionBuilder : public InstructionBuilder {
public:
    MoveInstructionBuilder() : InstructionBuilder(InstructionOpCode::Move) {}
    // Target x in world units, speed as a fraction of the dropper's full speed.
    InstructionBuilder& WithArguments(float position, float strength);
    void Validate() const override;
};

class DropInstructionBuilder : public InstructionBuilder {
public:
    DropInstructionBuilder() : InstructionBuilder(InstructionOpCode::Drop) {}
    void Validate() const override;
};

class AbilityInstructionBuilder : public InstructionBuilder {
public:
    AbilityInstructionBuilder() : InstructionBuilder(InstructionOpCode::Ability) {}
    void Validate() const override;
};

class RestartInstructionBuilder : public InstructionBuilder {
public:
    RestartInstructionBuilder() : InstructionBuilder(InstructionOpCode::Restart) {}
    // A restart reloads the scene, so nothing could follow it: always refused.
    InstructionBuilder& WithChildren(ChildrenFunction action) override;
    void Validate() const override;
};

}  // namespace game
