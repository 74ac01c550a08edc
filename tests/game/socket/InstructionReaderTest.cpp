#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "game/socket/InstructionReader.h"

namespace game {
namespace {

using Op = InstructionOpCode;
using Args = Instruction::ArgumentArray;
using Kids = Instruction::ChildSequence;

// Arguments and children are wrapped in shared pointers to const, as the constructor takes them.
// The delay defaults to 0 here, yet some rows for messages without a Delay, such as the example
// routine, are written with 1.
Instruction I(Op op, float delay = 0, Args args = {}, Kids children = {}) {
    return Instruction(op, delay, std::make_shared<const Args>(std::move(args)),
                       std::make_shared<const Kids>(std::move(children)));
}
InstructionArgument A(JsonValue v) { return InstructionArgument(std::move(v)); }

// A tree `levels` instructions deep, each the only child of the one above.
std::string Chain(int levels) {
    // Opens levels - 1 parents, writes the innermost instruction and closes the parents again;
    // Chain(2) is {"OpCode":2,"Children":[{"OpCode":2}]}. Each parent adds an object and an array,
    // so 32 levels nest 63 containers and 33 levels nest 65, on either side of the 64 that
    // ParseJsonDocument accepts by default.
    std::string text;
    for (int i = 1; i < levels; ++i) text += R"({"OpCode":2,"Children":[)";
    text += R"({"OpCode":2})";
    for (int i = 1; i < levels; ++i) text += "]}";
    return text;
}

// Needs levels of at least 1: the recursion ends at exactly 1 and would run past it from 0.
Instruction ChainTree(int levels) { return levels == 1 ? I(Op::Drop) : I(Op::Drop, 0, {}, {ChainTree(levels - 1)}); }

TEST(ParseInstruction, AcceptedMessages) {
    struct Case {
        const char* name;
        std::string text;
        Instruction expected;
    };
    // Op codes without a name, such as 0 and 255, are accepted as long as they fit in 8 bits. A
    // delay of zero or below is expected to equal a delay of 1, while positive fractions such as
    // 0.5 are kept.
    const Case cases[] = {
        {"the example routine",
         R"({"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":3,"Delay":0.8},{"OpCode":2,"Delay":0.8}]})",
         I(Op::Move, 1, {A(2.3), A(1)}, {I(Op::Ability, 0.8f), I(Op::Drop, 0.8f)})},
        {"lower-case member name", R"({"opcode":2})", I(Op::Drop)},
        {"op code by name", R"({"OpCode":"Restart"})", I(Op::Restart)},
        {"op code name in any case", R"({"OpCode":"aBiLiTy"})", I(Op::Ability)},
        {"unnamed op code", R"({"OpCode":0})", I(static_cast<Op>(0))},
        {"largest op code", R"({"OpCode":255})", I(static_cast<Op>(255))},
        {"negative delay", R"({"OpCode":2,"Delay":-5})", I(Op::Drop, 1)},
        {"zero delay", R"({"OpCode":2,"Delay":0})", I(Op::Drop, 1)},
        {"integer delay above 1", R"({"OpCode":2,"Delay":3})", I(Op::Drop, 3)},
        {"string arguments stay strings", R"({"OpCode":1,"Arguments":["2.5","0.5"]})",
         I(Op::Move, 1, {A("2.5"), A("0.5")})},
        {"arguments of every kind", R"({"OpCode":1,"Arguments":[1,-2,1.5,1e2,true,null,"x",{"b":1,"a":2},[3]]})",
         I(Op::Move, 1,
           {A(int64_t{1}), A(int64_t{-2}), A(1.5), A(100.0), A(true), A(nullptr), A("x"),
            A(JsonValue::parse(R"({"b":1,"a":2})")), A(JsonValue::parse("[3]"))})},
        {"null arguments and children", R"({"OpCode":2,"Arguments":null,"Children":null})", I(Op::Drop)},
        {"members in any order and spelling", R"({"children":[{"OPCODE":2}],"DELAY":0.5,"Opcode":1})",
         I(Op::Move, 0.5f, {}, {I(Op::Drop)})},
        {"the later of two spellings counts", R"({"OpCode":1,"opCode":2})", I(Op::Drop)},
        {"white space around the object", " \n{\"OpCode\":4}\r\n\t", I(Op::Restart)},
        {"32 levels fit the nesting limit", Chain(32), ChainTree(32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = ParseInstruction(c.text);
        // Stops the test before the dereference below if the message was refused.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
}

// One bad part refuses the whole message, even when it sits in a child, and unknown members are
// errors here, unlike in EventConverter. The op code rows guard against silent narrowing: cut to 8
// bits, 256 would become 0, and both -1 and 18446744073709551615 would become 255, which are
// accepted codes. Null is allowed for Arguments and Children but not for OpCode or Delay.
TEST(ParseInstruction, RefusedMessages) {
    const std::pair<const char*, std::string> cases[] = {
        {"unknown member", R"({"OpCode":1,"Speed":1})"},
        {"unknown member in a child", R"({"OpCode":1,"Children":[{"OpCode":2,"Wait":1}]})"},
        {"no op code", R"({"Delay":0.5})"},
        {"null op code", R"({"OpCode":null})"},
        {"op code with a fraction", R"({"OpCode":2.5})"},
        {"op code written as a float", R"({"OpCode":2.0})"},
        {"op code above 8 bits", R"({"OpCode":256})"},
        {"negative op code", R"({"OpCode":-1})"},
        {"huge op code", R"({"OpCode":18446744073709551615})"},
        {"unknown op code name", R"({"OpCode":"Jump"})"},
        {"op code as a digit string", R"({"OpCode":"2"})"},
        {"boolean op code", R"({"OpCode":true})"},
        {"delay that is an object", R"({"OpCode":2,"Delay":{}})"},
        {"delay that is a string", R"({"OpCode":2,"Delay":"0.5"})"},
        {"null delay", R"({"OpCode":2,"Delay":null})"},
        {"arguments that are an object", R"({"OpCode":1,"Arguments":{"x":1}})"},
        {"arguments that are a number", R"({"OpCode":1,"Arguments":2})"},
        {"children that are not an array", R"({"OpCode":1,"Children":{"OpCode":2}})"},
        {"a null child", R"({"OpCode":1,"Children":[null]})"},
        {"a child that is a number", R"({"OpCode":1,"Children":[2]})"},
        {"a second object after the first", R"({"OpCode":2}{"OpCode":3})"},
        {"text after the object", R"({"OpCode":2} x)"},
        {"empty text", ""},
        {"a bare value", "2"},
        {"an array", R"([{"OpCode":2}])"},
        {"null", "null"},
        {"not JSON", "drop!"},
        {"a tree 33 levels deep", Chain(33)},
        {"a tree 40 levels deep", Chain(40)},
        {"deep nesting inside an argument",
         R"({"OpCode":1,"Arguments":[)" + std::string(63, '[') + std::string(63, ']') + "]}"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ParseInstruction(text).has_value());
    }
}

TEST(ParseInstruction, ArgumentsKeepTheirJsonKinds) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // one would give 9007199254740992.
    auto move = ParseInstruction(R"({"OpCode":1,"Arguments":[9007199254740993,2.5,{"z":1,"a":2}]})");
    ASSERT_TRUE(move);
    const auto& args = move->Arguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_TRUE(args[0].Value().is_number_integer());
    EXPECT_EQ(args[0].Value().get<int64_t>(), 9007199254740993);  // not rounded through a double
    EXPECT_FALSE(args[0].IsSingle());
    EXPECT_TRUE(args[1].Value().is_number_float());
    EXPECT_EQ(args[2].Value().dump(), R"({"z":1,"a":2})");  // member order as sent
}

}  // namespace
}  // namespace game
