/*
 * Pins down how instructions tidy what they are given and how their arguments become numbers. A
 * delay is repaired on construction, absent containers give way to shared empty ones, and copies
 * share what they hold. An argument wraps a JSON value that is converted on request: an empty
 * optional means it cannot be read in that form, while a number too large for a float becomes
 * infinity. The tables cover the edges of each conversion, and the trace names the failing row.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "game/instructions/Instruction.h"

namespace game {
namespace {

// The positive delays pass unchanged, down to the smallest denormal, so there is no lower
// threshold. Zero of either sign, negatives and NaN become 1. NaN compares false with everything,
// so a test for "delay <= 0" alone would let it through.
TEST(Instruction, ConstructorRepairsTheDelay) {
    struct Case {
        float given, stored;
    } cases[] = {
        {-1, 1},
        {0, 1},
        {-0.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {0.5f, 0.5f},
        {1.5f, 1.5f},
        {-std::numeric_limits<float>::infinity(), 1},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(Instruction(InstructionOpCode::Drop, c.given).Delay(), c.stored);
    }
}

TEST(Instruction, AbsentArgumentsAndChildrenAreTheSharedEmptyOnes) {
    Instruction drop(InstructionOpCode::Drop, -1, nullptr, nullptr);
    EXPECT_EQ(drop.Delay(), 1.0f);
    EXPECT_TRUE(drop.Arguments().empty());
    EXPECT_TRUE(drop.Children().empty());
    // Comparing shared pointers compares addresses, so this asks for the very same empty object
    // and not merely for another empty one.
    EXPECT_EQ(drop.SharedArguments(), Instruction::EmptyArguments());
    EXPECT_EQ(drop.SharedChildren(), Instruction::EmptyChildren());
}

// Copying an instruction copies the pointer and not the array. The array is const, so neither
// holder can change it for the other through this pointer.
TEST(Instruction, CopiesShareTheirContainers) {
    auto args = std::make_shared<const Instruction::ArgumentArray>(
        Instruction::ArgumentArray{InstructionArgument(JsonValue(2))});
    Instruction a(static_cast<InstructionOpCode>(200), 0.5f, args);
    Instruction b = a;
    EXPECT_EQ(b.SharedArguments().get(), args.get());
    EXPECT_EQ(static_cast<int>(b.OpCode()), 200);  // the op code is stored unchecked
}

// A callback that reads the state must already see Cancelled, so the state has to be set before
// CancelFunc runs. Cancel also works with no callback set, and it does not descend: whoever wants
// the children cancelled must do that separately.
TEST(ActiveInstruction, CancelSetsTheStateBeforeTheCallback) {
    ActiveInstruction plain(Instruction(InstructionOpCode::Move, 0));
    EXPECT_EQ(plain.State, InstructionState::Pending);
    plain.Cancel();
    EXPECT_EQ(plain.State, InstructionState::Cancelled);

    ActiveInstruction withCallback(Instruction(InstructionOpCode::Move, 0));
    auto child = std::make_shared<ActiveInstruction>(Instruction(InstructionOpCode::Drop, 0));
    withCallback.Children.push_back(child);
    std::optional<InstructionState> seen;
    withCallback.CancelFunc = [&] { seen = withCallback.State; };
    withCallback.Cancel();
    EXPECT_EQ(seen, InstructionState::Cancelled);
    EXPECT_EQ(child->State, InstructionState::Pending);  // children are not touched
}

TEST(InstructionArgument, TextFormReadAsSingle) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        InstructionArgument arg;
        std::optional<float> expected;
    };
    // Text must be a number from end to end, apart from surrounding spaces and a single sign. Size
    // is no reason to refuse: 1e39 gives infinity and 1e-400 gives zero. Booleans do not count as
    // 0 or 1. The explicit integer types choose how the JSON value stores its number, so the
    // signed, unsigned and floating forms are each covered.
    const Case cases[] = {
        {"single", InstructionArgument::Single(2.3f), 2.3f},
        {"integer", InstructionArgument(JsonValue(2)), 2.0f},
        {"negative integer", InstructionArgument(JsonValue(int64_t{-7})), -7.0f},
        {"large unsigned", InstructionArgument(JsonValue(uint64_t{18446744073709551615u})), 1.8446744e19f},
        {"double", InstructionArgument(JsonValue(2.3)), 2.3f},
        {"double beyond float", InstructionArgument(JsonValue(1e300)), inf},
        {"string", InstructionArgument(JsonValue("2.5")), 2.5f},
        {"string with spaces and exponent", InstructionArgument(JsonValue(" -1e2 ")), -100.0f},
        {"string with plus", InstructionArgument(JsonValue("+0.5")), 0.5f},
        {"string beyond float", InstructionArgument(JsonValue("1e39")), inf},
        {"string beyond double", InstructionArgument(JsonValue("-1e400")), -inf},
        {"string far below float", InstructionArgument(JsonValue("1e-400")), 0.0f},
        {"Infinity by name", InstructionArgument(JsonValue("-Infinity")), -inf},
        {"two signs", InstructionArgument(JsonValue("+-1")), std::nullopt},
        {"words", InstructionArgument(JsonValue("left")), std::nullopt},
        {"number then words", InstructionArgument(JsonValue("1 m")), std::nullopt},
        {"empty string", InstructionArgument(JsonValue("")), std::nullopt},
        {"comma decimal", InstructionArgument(JsonValue("2,5")), std::nullopt},
        {"boolean", InstructionArgument(JsonValue(true)), std::nullopt},
        {"null", InstructionArgument(), std::nullopt},
        {"object", InstructionArgument(JsonValue::parse(R"({"x":1})")), std::nullopt},
        {"array", InstructionArgument(JsonValue::parse("[1]")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.arg.ToSingle(), c.expected);
    }
    // NaN is tested apart from the table because it is not equal to itself, so comparing optionals
    // would fail even on the right result.
    auto nan = InstructionArgument(JsonValue("NaN")).ToSingle();
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

// Seeds are read more strictly than floats: a space or a plus sign, which ToSingle accepts, is
// refused here. Values beyond 64 bits give no seed and are not clamped.
TEST(InstructionArgument, SeedsAreWholeNumbersOrTheirDigits) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<uint64_t> expected;
    };
    // The rows are JSON text because the spelling decides the stored type. 7.0 is parsed as a
    // double and refused although it is whole, and 18446744073709551616, one above the largest
    // unsigned value, ends up as a double too.
    const Case cases[] = {
        {"zero", "0", 0},
        {"small", "7", 7},
        {"largest as a number", "18446744073709551615", UINT64_MAX},
        {"largest as digits", R"("18446744073709551615")", UINT64_MAX},
        {"digits with leading zeros", R"("007")", 7},
        {"one beyond as digits", R"("18446744073709551616")", std::nullopt},
        {"beyond as a number (read as a double)", "18446744073709551616", std::nullopt},
        {"negative", "-1", std::nullopt},
        {"negative digits", R"("-1")", std::nullopt},
        {"fraction", "7.5", std::nullopt},
        {"whole double", "7.0", std::nullopt},
        {"digits with a space", R"(" 7")", std::nullopt},
        {"digits with a sign", R"("+7")", std::nullopt},
        {"empty string", R"("")", std::nullopt},
        {"boolean", "true", std::nullopt},
        {"null", "null", std::nullopt},
        {"array", "[7]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstructionArgument(JsonValue::parse(c.json)).ToSeed(), c.expected);
    }
}

// The step above the largest float would be 2^128. Doubles less than halfway there round down to
// the largest float; the halfway point itself rounds to the even neighbour, which is out of range
// and so becomes infinity.
TEST(InstructionArgument, NarrowingRoundsAtTheTopOfTheRange) {
    EXPECT_EQ(NarrowToSingle(3.4028235e38), std::numeric_limits<float>::max());
    EXPECT_EQ(NarrowToSingle(3.4028235677973362e38), std::numeric_limits<float>::max());       // just below half a step
    EXPECT_EQ(NarrowToSingle(3.4028235677973366e38), std::numeric_limits<float>::infinity());  // the tie goes to even
    EXPECT_EQ(NarrowToSingle(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(NarrowToSingle(std::nan(""))));
}

}  // namespace
}  // namespace game
