/*
 * Turns a client message into an Instruction tree. ParseInstruction parses the text and calls
 * ReadInstruction, which resolves each member name, checks its value and calls itself for each
 * child. A broken rule at any depth throws JsonReadError, which ParseInstruction turns into an
 * empty result and a reason, so one bad child refuses the whole tree.
 */
#include "game/socket/InstructionReader.h"

#include <string>

namespace game {
namespace {

enum class Field { OpCode, Delay, Arguments, Children };

const std::pair<const char*, Field> kFields[] = {
    {"OpCode", Field::OpCode},
    {"Delay", Field::Delay},
    {"Arguments", Field::Arguments},
    {"Children", Field::Children},
};

[[noreturn]] void Refuse(std::string_view why) { throw JsonReadError(std::string(why)); }

// The exact pass runs over the whole table before case is ignored. Unlike the event converter, an
// unknown name is refused rather than skipped.
Field Resolve(std::string_view name) {
    for (auto& [field, id] : kFields)
        if (name == field) return id;
    for (auto& [field, id] : kFields)
        if (EqualsIgnoreCase(name, field)) return id;
    Refuse("unknown member");
}

InstructionOpCode ReadOpCode(const JsonValue& v) {
    if (v.is_number_integer()) {
        // nlohmann keeps integers beyond int64 as unsigned; those are out of range too.
        if (v.is_number_unsigned()) Refuse("op code out of range");
        int64_t code = v.get<int64_t>();
        // Any number from 0 to 255 passes, whether or not it has a name in the table below.
        if (code < 0 || code > 255) Refuse("op code out of range");
        return static_cast<InstructionOpCode>(code);
    }
    if (v.is_string()) {
        static const std::pair<const char*, InstructionOpCode> names[] = {
            {"Move", InstructionOpCode::Move},         {"Drop", InstructionOpCode::Drop},
            {"Ability", InstructionOpCode::Ability},   {"Restart", InstructionOpCode::Restart},
            {"Settle", InstructionOpCode::Settle},     {"Frame", InstructionOpCode::Frame},
            {"Geometry", InstructionOpCode::Geometry},
        };
        const auto& s = v.get_ref<const std::string&>();
        for (auto& [name, code] : names)
            if (EqualsIgnoreCase(s, name)) return code;
    }
    // null, a fraction, a boolean, an unknown name, a container.
    Refuse("op code");
}

}  // namespace

Instruction ReadInstruction(const JsonValue& object) {
    if (!object.is_object()) Refuse("not an object");
    // Optional, so that a missing op code can be told from code 0, which is valid.
    std::optional<InstructionOpCode> opCode;
    float delay = 0;
    std::shared_ptr<Instruction::ArgumentArray> arguments;
    std::shared_ptr<Instruction::ChildSequence> children;

    // In document order, so that of two spellings of one member the later one counts.
    for (const auto& [name, value] : object.items()) {
        switch (Resolve(name)) {
            case Field::OpCode:
                opCode = ReadOpCode(value);
                break;
            case Field::Delay:
                // Null isn't a number, so unlike Arguments and Children a null Delay is refused;
                // leaving it out gives 0.
                if (!value.is_number()) Refuse("delay");
                delay = NarrowToSingle(value.get<double>());
                break;
            case Field::Arguments:
                // Clears what an earlier spelling of the member stored. With "arguments": [1]
                // followed by "Arguments": null, the result is no array. An empty array, by
                // contrast, still passes a non-null, empty list to the constructor.
                arguments.reset();
                if (value.is_null()) break;
                if (!value.is_array()) Refuse("arguments");
                arguments = std::make_shared<Instruction::ArgumentArray>();
                arguments->reserve(value.size());
                for (const auto& element : value) arguments->emplace_back(element);
                break;
            case Field::Children:
                // Follows the same replacement rule as Arguments, but the elements must themselves
                // be instruction objects: a null child is refused as not an object.
                children.reset();
                if (value.is_null()) break;
                if (!value.is_array()) Refuse("children");
                children = std::make_shared<Instruction::ChildSequence>();
                children->reserve(value.size());
                // The document is at most 64 levels deep, so this recursion is bounded.
                for (const auto& element : value) children->push_back(ReadInstruction(element));
                break;
        }
    }
    // Checked after the loop because the members may come in any order.
    if (!opCode) Refuse("missing op code");
    return Instruction(*opCode, delay, std::move(arguments), std::move(children));
}

// On success `why` is left untouched, so callers should look at it only when the result is empty.
std::optional<Instruction> ParseInstruction(std::string_view text, std::string* why) {
    auto document = ParseJsonDocument(text);
    if (!document || !document->is_object()) {
        if (why) *why = document ? "not an object" : "not one JSON text, or nested too deep";
        return std::nullopt;
    }
    try {
        return ReadInstruction(*document);
    } catch (const JsonReadError& e) {
        // Only JsonReadError becomes a refusal; any other exception, such as a failed allocation,
        // passes through to the caller.
        if (why) *why = e.what();
        return std::nullopt;
    }
}

}  // namespace game
