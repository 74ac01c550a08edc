#pragma once
// The instruction record: one command for the dropper with its follow-up instructions, as an API
// client sends it or the builders compose it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/instructions/InstructionArgument.h"

namespace game {

// Any 8-bit value can arrive from a client; only these do something.
enum class InstructionOpCode : uint8_t {
    Move = 1,
    Drop = 2,
    Ability = 3,
    Restart = 4,
    // Waits until the board is at rest (see InputController::SettleInstruction).
    Settle = 5,
    // Requests, answered to the client that asks (content's ServerLink); as instructions inside
    // a tree they do nothing.
    Frame = 6,
    Geometry = 7,
};

enum class InstructionState : int32_t {
    Pending = 0,
    Active = 1,
    Complete = 2,
    Cancelled = 3,
};

// Immutable. Copies share the argument array and the children sequence; nothing modifies them
// after construction, so sharing is safe.
class Instruction {
public:
    using ArgumentArray = std::vector<InstructionArgument>;
    using ChildSequence = std::vector<Instruction>;

    // The one constructor, used by the builders and the JSON reader alike. A delay that is not
    // above 0 (0, negative, NaN) becomes 1.0, meaning "when the parent completes"; absent
    // arguments and children become the shared empty ones. The op code is not checked.
    Instruction(InstructionOpCode opcode, float delay, std::shared_ptr<const ArgumentArray> arguments = nullptr,
                std::shared_ptr<const ChildSequence> children = nullptr);

    InstructionOpCode OpCode() const { return opCode_; }
    float Delay() const { return delay_; }
    const ArgumentArray& Arguments() const { return *arguments_; }
    const ChildSequence& Children() const { return *children_; }

    // The shared containers themselves, for code that passes them on without copying.
    const std::shared_ptr<const ArgumentArray>& SharedArguments() const { return arguments_; }
    const std::shared_ptr<const ChildSequence>& SharedChildren() const { return children_; }

    static const std::shared_ptr<const ArgumentArray>& EmptyArguments();
    static const std::shared_ptr<const ChildSequence>& EmptyChildren();

    // Equal when op code, delay, arguments and the whole child tree are equal.
    bool operator==(const Instruction& other) const;

private:
    InstructionOpCode opCode_;
    float delay_;
    std::shared_ptr<const ArgumentArray> arguments_;
    std::shared_ptr<const ChildSequence> children_;
};

// One instruction as the executor tracks it while it runs.
class ActiveInstruction {
public:
    explicit ActiveInstruction(Instruction baseInstruction) : Base(std::move(baseInstruction)) {}

    const Instruction Base;
    InstructionState State = InstructionState::Pending;
    // One tracked child per element of Base.Children(), filled when the tree is mapped.
    std::vector<std::shared_ptr<ActiveInstruction>> Children;
    // Set by an operation that must undo something when cancelled (a running move stops the
    // dropper); empty at construction.
    std::function<void()> CancelFunc;

    // Marks the instruction cancelled, then runs CancelFunc if one is set. Children are left
    // as they are.
    void Cancel();
};

}  // namespace game
