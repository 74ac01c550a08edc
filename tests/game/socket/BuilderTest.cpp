/*
 * Builds instruction trees and checks the result: a finished record, or an ArgumentError with its
 * exact message. Move and Plain set builders up through their public calls, while RawArguments
 * stores argument arrays of other types or lengths. Bad values are accepted when set and reported
 * by Build, except that a restart builder refuses children at once. Build also runs the children
 * functions, so an error deep in a tree comes out of the root's call. The last test compares the
 * game's example tree with the documented one through a text form that ignores how numbers are
 * stored.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/instructions/ExampleClass.h"
#include "game/instructions/InstructionBuilder.h"
#include "game/socket/InstructionReader.h"

namespace game {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A builder of kind B whose argument array is set directly, as a derived kind could do, to put
// values of other types where the builders expect 32-bit floats.
template <class B>
struct RawArguments : B {
    explicit RawArguments(Instruction::ArgumentArray args) {
        // Arguments belongs to a base that depends on the template parameter, so the name is found
        // only through this->.
        this->Arguments = std::make_shared<const Instruction::ArgumentArray>(std::move(args));
    }
};

// Json and F can hold the same number in different types, and the rules tell them apart: F(1)
// passes as a move's target where Json(1.0) is refused.
InstructionArgument Json(JsonValue v) { return InstructionArgument(std::move(v)); }
InstructionArgument F(float v) { return InstructionArgument::Single(v); }

// Makes a move through the public calls. The default delay of 0 is not kept as 0: the built record
// reports 1.
std::shared_ptr<InstructionBuilder> Move(float x, float speed, float delay = 0) {
    auto b = std::make_shared<MoveInstructionBuilder>();
    b->WithArguments(x, speed).WithDelay(delay);
    return b;
}
// Makes a builder of any kind with a delay and no arguments. That is complete for drop, ability
// and restart, but for a move it breaks the rule of two arguments.
template <class B>
std::shared_ptr<InstructionBuilder> Plain(float delay = 0) {
    auto b = std::make_shared<B>();
    b->WithDelay(delay);
    return b;
}

// These texts are compared whole, so a change of wording in a builder has to be made here too.
const std::string kDelay = "Delay is not a float between 0 and 1.";
const std::string kMoveCount = "MoveInstructionBuilder has not exactly 2 arguments.";
const std::string kArg0 = "Arguments[0] is not a float between -3.0 and 3.0.";
const std::string kArg1 = "Arguments[1] is not a float between 0 and 1.";

// One row of the table. The builder comes from a function, so each is made within its own trace
// scope and a failure carries the row's name.
struct RuleCase {
    const char* name;
    std::function<std::shared_ptr<InstructionBuilder>()> make;
    std::string error;  // empty: Build succeeds
};

TEST(InstructionBuilder, RulesAndMessages) {
    const RuleCase cases[] = {
        {"move at both ends of the range", [] { return Move(-3, 0); }, ""},
        {"move at the far ends", [] { return Move(3, 1); }, ""},
        {"move without arguments", [] { return Plain<MoveInstructionBuilder>(); }, kMoveCount},
        {"move target beyond the travel", [] { return Move(3.5f, 1); }, kArg0},
        {"move target below the travel", [] { return Move(-3.01f, 1); }, kArg0},
        {"move speed above full", [] { return Move(0, 1.2f); }, kArg1},
        {"move speed negative", [] { return Move(0, -0.1f); }, kArg1},
        {"NaN target", [] { return Move(NaN, 0.5f); }, kArg0},
        {"NaN speed", [] { return Move(0, NaN); }, kArg1},
        {"delay above 1", [] { return Plain<DropInstructionBuilder>(1.5f); }, kDelay},
        {"delay below 0", [] { return Plain<AbilityInstructionBuilder>(-0.1f); }, kDelay},
        {"delay 0 and 1 pass", [] { return Plain<RestartInstructionBuilder>(1); }, ""},
        {"NaN delay passes", [] { return Plain<DropInstructionBuilder>(NaN); }, ""},
        {"base rule before the move's own", [] { return Plain<MoveInstructionBuilder>(2); }, kDelay},
        {"base rule before a drop's arguments",
         [] {
             // Breaks two rules at once, a delay of -1 and an argument on a drop. Getting the
             // delay message shows that the common rule is checked first.
             auto b = std::make_shared<RawArguments<DropInstructionBuilder>>(Instruction::ArgumentArray{F(1)});
             b->WithDelay(-1);
             return b;
         },
         kDelay},
        {"a double is not a 32-bit float",
         [] {
             // The number 1.0 lies within -3 to 3, so only its type can be the reason for the
             // refusal. The second argument is valid and cannot cause the error.
             return std::make_shared<RawArguments<MoveInstructionBuilder>>(Instruction::ArgumentArray{Json(1.0), F(1)});
         },
         kArg0},
        {"an integer is not a 32-bit float",
         [] {
             // The same for the speed: the target is good, and the JSON integer 1 is within 0 to 1
             // but has the wrong type.
             return std::make_shared<RawArguments<MoveInstructionBuilder>>(Instruction::ArgumentArray{F(1), Json(1)});
         },
         kArg1},
        {"a numeric string is not a float",
         [] {
             return std::make_shared<RawArguments<MoveInstructionBuilder>>(Instruction::ArgumentArray{Json("1"), F(1)});
         },
         kArg0},
        {"three move arguments",
         [] {
             // Each value would pass its range, so the count alone is at fault.
             return std::make_shared<RawArguments<MoveInstructionBuilder>>(
                 Instruction::ArgumentArray{F(1), F(1), F(1)});
         },
         kMoveCount},
        {"drop with an argument",
         [] {
             // A JSON null still counts as an argument: the rule looks at the length of the array,
             // not at what is in it.
             return std::make_shared<RawArguments<DropInstructionBuilder>>(Instruction::ArgumentArray{Json(nullptr)});
         },
         "DropInstructionBuilder should not have any arguments."},
        {"ability with an argument",
         [] { return std::make_shared<RawArguments<AbilityInstructionBuilder>>(Instruction::ArgumentArray{F(0)}); },
         "AbilityInstructionBuilder should not have any arguments."},
        {"restart with an argument",
         [] { return std::make_shared<RawArguments<RestartInstructionBuilder>>(Instruction::ArgumentArray{F(0)}); },
         "RestartInstructionBuilder should not have any arguments."},
        {"a broken child fails the whole tree",
         [] {
             auto b = Move(1, 1);
             b->WithChildren([](const Instruction&) {
                 // The parent and the first child are valid. The second child's target of 9 is
                 // beyond 3, and its message reaches the caller with nothing added about its place
                 // in the tree.
                 return InstructionBuilder::BuilderList{Plain<DropInstructionBuilder>(0.5f), Move(9, 1, 0.5f)};
             });
             return b;
         },
         kArg0},
        {"a broken grandchild fails the whole tree",
         [] {
             // The delay of 7 sits two levels down. It is found only when the root's Build runs
             // the outer function and the child's Build runs the inner one.
             auto b = Plain<DropInstructionBuilder>();
             b->WithChildren([](const Instruction&) {
                 auto child = Plain<AbilityInstructionBuilder>();
                 child->WithChildren([](const Instruction&) {
                     return InstructionBuilder::BuilderList{Plain<DropInstructionBuilder>(7)};
                 });
                 return InstructionBuilder::BuilderList{child};
             });
             return b;
         },
         kDelay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands outside the try block, so a With call that threw too early would fail the test
        // instead of passing for Build's error.
        auto builder = c.make();
        if (c.error.empty()) {
            EXPECT_NO_THROW(builder->Build());
            continue;
        }
        try {
            builder->Build();
            // Reached only when Build returns, so a row that expects an error cannot pass without
            // one.
            ADD_FAILURE() << "Build succeeded";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST(InstructionBuilder, RestartRefusesChildrenAtTheCall) {
    RestartInstructionBuilder restart;
    try {
        // The function would give an empty list, yet the call is refused, so it is the call that
        // is forbidden and not the number of children.
        restart.WithChildren([](const Instruction&) { return InstructionBuilder::BuilderList{}; });
        ADD_FAILURE() << "WithChildren succeeded";
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "RestartInstructionBuilder should not have any child instructions.");
    }
    // Nothing was stored: the builder still builds a childless record.
    EXPECT_TRUE(restart.Build().Children().empty());
}

TEST(InstructionBuilder, DelayDefaultsToWhenTheParentCompletes) {
    // A delay left unset, 0 and NaN all become 1, while 0.25 is kept. A builder therefore cannot
    // produce a record with a delay of 0.
    EXPECT_EQ(DropInstructionBuilder().Build().Delay(), 1.0f);
    EXPECT_EQ(Plain<DropInstructionBuilder>(0)->Build().Delay(), 1.0f);
    EXPECT_EQ(Plain<DropInstructionBuilder>(NaN)->Build().Delay(), 1.0f);
    EXPECT_EQ(Plain<DropInstructionBuilder>(0.25f)->Build().Delay(), 0.25f);
}

TEST(InstructionBuilder, ChildrenSeeTheParentRecordAndKeepTheirOrder) {
    auto move = Move(-1.5f, 0.5f, 0.3f);
    // Keeps a copy of each parent record handed to the function, so its size also counts the
    // calls.
    std::vector<Instruction> seen;
    move->WithChildren([&](const Instruction& parent) {
        seen.push_back(parent);
        // Children may depend on the parent's values.
        float x = *parent.Arguments()[0].ToSingle();
        // Half of -1.5 is -0.75, which a float holds exactly, so the comparison below needs no
        // tolerance.
        return InstructionBuilder::BuilderList{Move(x / 2, 1, 0.5f), Plain<AbilityInstructionBuilder>(),
                                               Plain<DropInstructionBuilder>(0.9f)};
    });
    Instruction tree = move->Build();

    ASSERT_EQ(seen.size(), 1u);
    // The function receives the parent with its op code, delay and arguments in place but without
    // children, as those are what it is about to supply.
    EXPECT_EQ(seen[0], Instruction(InstructionOpCode::Move, 0.3f, tree.SharedArguments(), nullptr));
    EXPECT_TRUE(seen[0].Children().empty());

    ASSERT_EQ(tree.Children().size(), 3u);
    EXPECT_EQ(tree.Children()[0].OpCode(), InstructionOpCode::Move);
    EXPECT_EQ(*tree.Children()[0].Arguments()[0].ToSingle(), -0.75f);
    EXPECT_EQ(tree.Children()[1].OpCode(), InstructionOpCode::Ability);
    EXPECT_EQ(tree.Children()[1].Delay(), 1.0f);
    EXPECT_EQ(tree.Children()[2].OpCode(), InstructionOpCode::Drop);
    EXPECT_EQ(tree.Children()[2].Delay(), 0.9f);

    // Build again: checked again, a new and equal record, the children function called again.
    Instruction again = move->Build();
    EXPECT_EQ(again, tree);
    EXPECT_EQ(seen.size(), 2u);
}

// What a tree tells the executor, as text: op code, argument values, delay, then the children.
std::string Meaning(const Instruction& i) {
    std::ostringstream out;
    out << static_cast<int>(i.OpCode()) << " [";
    // Reading each argument as a 32-bit float makes a JSON 2.3 and a builder's 2.3f print alike.
    // One that gives no float prints as a NaN instead of being dropped.
    for (size_t a = 0; a < i.Arguments().size(); ++a)
        out << (a ? " " : "") << i.Arguments()[a].ToSingle().value_or(NAN);
    out << "] delay " << i.Delay();
    if (!i.Children().empty()) {
        out << " (";
        for (size_t c = 0; c < i.Children().size(); ++c) out << (c ? ", " : "") << Meaning(i.Children()[c]);
        out << ")";
    }
    return out.str();
}

// The example tree of the API reference, as a client sends it, is the tree the game's example
// builds: the reference shows bot authors what the builders make.
TEST(InstructionBuilder, TheExampleTreeIsTheOneTheApiReferenceShows) {
    const char* source = std::getenv("ORB_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "ORB_SOURCE_DIR names the source tree";
    std::ifstream reference(std::filesystem::path(source) / "docs" / "api.md");
    const std::string shown =
        R"({"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":3,"Delay":0.8},{"OpCode":2,"Delay":0.8}]})";
    bool found = false;
    // The whole line has to match, so indenting or reformatting it in the reference fails the
    // test. A file that cannot be opened yields no lines and ends at the same assertion.
    for (std::string line; std::getline(reference, line);) found = found || line == shown;
    ASSERT_TRUE(found) << "docs/api.md no longer shows " << shown;

    // The client's numbers arrive as JSON numbers, the builder's as 32-bit floats: the two
    // trees mean the same when their codes, delays and argument values agree.
    std::optional<Instruction> sent = ParseInstruction(shown);
    ASSERT_TRUE(sent);
    EXPECT_EQ(Meaning(ExampleClass::BuildExampleTree()), Meaning(*sent));
    // The literal pins the meaning down, so two trees that were wrong in the same way would not
    // pass. The root has no Delay in the JSON and reads as 1.
    EXPECT_EQ(Meaning(*sent), "1 [2.3 1] delay 1 (3 [] delay 0.8, 2 [] delay 0.8)");
}

}  // namespace
}  // namespace game
