/*
 * Pins down the JSON text of game events in both directions. FormatSingle is checked by itself
 * first, because its float forms recur inside the larger texts. SerializeEvent is then compared
 * with whole literal strings, so member order and spelling count too. EventConverter works the
 * other way, building the event that the text's OpCode selects; the round trip feeds it
 * SerializeEvent's output and serializes the result again. The last tests cover the spellings and
 * errors of the converter, and ParseGuid against Guid::ToString.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "game/socket/EventConverter.h"
#include "game/socket/EventJson.h"

namespace game {
namespace {

// Digit count and notation are checked together, because the second depends on the first. 16777216
// cut to seven digits would be 16777220, a different float, so it takes nine. 1e7 and 12345678
// both have decimal exponent 7: the first gets by with seven digits and switches to 1E+07, while
// the second needs nine and stays fixed. Whole numbers in fixed form keep a trailing .0.
TEST(FormatSingle, SevenDigitsWhenTheyReadBackNineOtherwise) {
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {4.2f, "4.2"},
        {2.3f, "2.3"},
        {-2.3f, "-2.3"},
        {100.0f, "100.0"},
        {1234567.0f, "1234567.0"},
        {123456.7f, "123456.7"},
        {12345678.0f, "12345678.0"},   // needs nine
        {16777216.0f, "16777216.0"},   // needs nine
        {1.0f / 3.0f, "0.333333343"},  // needs nine
        {0.0001f, "0.0001"},           // exponent -4 stays fixed
        {0.00015f, "0.00015"},
        {1e-5f, "1E-05"},  // exponent -5 switches
        {-1.5e-5f, "-1.5E-05"},
        {1e7f, "1E+07"},  // exponent at the digit count switches
        {1.5e20f, "1.5E+20"},
        {std::numeric_limits<float>::max(), "3.40282347E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (auto [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormatSingle(value), text);
    }
}

TEST(FormatSingle, EveryFormReadsBackAsTheSameFloat) {
    // A sweep over magnitudes and mantissas, including values where rounding carries into a
    // new digit (9.9999995 and the like).
    uint32_t bits = 0x00000001;
    // The step 0x11FFB is 73723, and 60000 of them make 4423380000, a little over 2^32. The sweep
    // therefore crosses the whole range of bit patterns, negative floats included, and wraps once,
    // which is well defined for an unsigned type.
    for (int i = 0; i < 60000; ++i, bits += 0x11FFB) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // The sweep also meets NaN and infinity patterns. A NaN would fail the equality below
        // however well it was written, since it is unequal to itself.
        if (!std::isfinite(v)) continue;
        std::string text = FormatSingle(v);
        float back = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(back, v) << text;
        // A point or an exponent marks the text as a float; a bare "1" would be read as a JSON
        // integer.
        ASSERT_NE(text.find_first_of(".E"), std::string::npos) << text;
    }
}

// Builds an orb whose id differs from the others in its last byte alone, so the expected texts can
// be literals: last = 1 prints as 00000000-0000-4000-8000-000000000001.
OrbRef MakeOrb(uint8_t last, uint8_t index, OrbState state, engine::Vec2 location, engine::Vec2 velocity,
               float radius) {
    auto orb = std::make_shared<Orb>();
    orb->Id.bytes = {0, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, last};
    orb->Index = index;
    orb->State = state;
    orb->Location = location;
    orb->Velocity = velocity;
    orb->Radius = radius;
    return orb;
}

// Comparing complete strings makes any change of member order, spelling or number form fail here.
// States and op codes are written as numbers, and OpCode follows the event's own members.
TEST(SerializeEvent, TheTextsClientsReceive) {
    PreviewEvent preview;
    preview.Orb = MakeOrb(1, 3, OrbState::Preview, {0, 4.2f}, {0, 0}, 0.5f);
    EXPECT_EQ(SerializeEvent(preview),
              R"({"Orb":{"Id":"00000000-0000-4000-8000-000000000001","Index":3,"State":1,)"
              R"("Location":{"X":0.0,"Y":4.2},"Velocity":{"X":0.0,"Y":0.0},"Radius":0.5},"OpCode":2})");

    LooseEvent loose;
    loose.Score = 120;
    loose.Highscore = 300;
    EXPECT_EQ(SerializeEvent(loose), R"({"Score":120,"Highscore":300,"OpCode":5})");

    // Members left at their defaults are still written: a missing orb becomes null and an empty
    // list becomes [], so the set of members stays the same.
    UpdateEvent empty;
    empty.Player.Location = -1.25f;
    empty.Score = 7;
    empty.Charge = 1;
    EXPECT_EQ(SerializeEvent(empty),
              R"({"Preview":null,"Player":{"Location":-1.25,"Orb":null},"Orbs":[],"Score":7,"Charge":1.0,"OpCode":4})");

    CombinationEvent merge;
    merge.Mergers = {MakeOrb(2, 5, OrbState::Removed, {1, -2}, {0.25f, -3}, 1),
                     MakeOrb(3, 5, OrbState::Removed, {1.5f, -2}, {0, 0}, 1)};
    merge.Score = 21;
    merge.Charge = 6;
    EXPECT_EQ(
        SerializeEvent(merge),
        R"({"Mergers":[{"Id":"00000000-0000-4000-8000-000000000002","Index":5,"State":4,)"
        R"("Location":{"X":1.0,"Y":-2.0},"Velocity":{"X":0.25,"Y":-3.0},"Radius":1.0},)"
        R"({"Id":"00000000-0000-4000-8000-000000000003","Index":5,"State":4,)"
        R"("Location":{"X":1.5,"Y":-2.0},"Velocity":{"X":0.0,"Y":0.0},"Radius":1.0}],"Score":21,"Charge":6.0,"OpCode":1})");

    AvailableEvent available;
    available.Player.Location = 0.1f;
    available.Player.Orb = MakeOrb(4, 0, OrbState::Inactive, {0.1f, 4}, {0, 0}, 1e-5f);
    EXPECT_EQ(SerializeEvent(available),
              R"({"Player":{"Location":0.1,"Orb":{"Id":"00000000-0000-4000-8000-000000000004","Index":0,"State":2,)"
              R"("Location":{"X":0.1,"Y":4.0},"Velocity":{"X":0.0,"Y":0.0},"Radius":1E-05}},"OpCode":3})");

    // JSON has no number form for NaN or the infinities, so these floats go out as quoted strings
    // in the place where a number would stand.
    UpdateEvent broken;
    broken.Charge = std::numeric_limits<float>::quiet_NaN();
    broken.Player.Location = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(
        SerializeEvent(broken),
        R"({"Preview":null,"Player":{"Location":"-Infinity","Orb":null},"Orbs":[],"Score":0,"Charge":"NaN","OpCode":4})");
}

// Sets up one event of each of the five kinds. The same orb is shared between several members and
// events; the text spells it out in full wherever it occurs.
TEST(EventConverter, ReadsBackEveryKind) {
    auto orb = MakeOrb(9, 11, OrbState::Active, {-2.5f, 1.0f / 3.0f}, {1e-5f, 1.5e20f}, 0.75f);
    UpdateEvent update;
    update.Preview = MakeOrb(8, 2, OrbState::Preview, {0, 4.2f}, {}, 0.5f);
    update.Player = Dropper{0.5f, orb};
    update.Orbs = {orb, MakeOrb(7, 1, OrbState::Active, {}, {}, 0.25f)};
    update.Score = 1234;
    // NaN must survive the trip from quoted string back to float. It is also a reason to compare
    // texts below, since a field-by-field comparison would fail on NaN == NaN.
    update.Charge = std::numeric_limits<float>::quiet_NaN();
    CombinationEvent merge;
    merge.Mergers = {orb, orb};
    merge.Score = -3;
    merge.Charge = 0.1f;
    PreviewEvent preview;
    preview.Orb = orb;
    AvailableEvent available;
    available.Player.Location = 3;
    LooseEvent loose;
    // The two ends of the 32-bit range show that scores are neither narrowed nor passed through a
    // float.
    loose.Score = INT32_MAX;
    loose.Highscore = INT32_MIN;

    const BaseEvent* events[] = {&update, &merge, &preview, &available, &loose};
    EventConverter converter;
    for (const BaseEvent* e : events) {
        std::string text = SerializeEvent(*e);
        SCOPED_TRACE(text);
        auto back = converter.ReadJsonText(text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->OpCode(), e->OpCode());
        // Serializing the event that was read and comparing the texts covers all written members
        // at once, without an equality operator on the event types.
        EXPECT_EQ(SerializeEvent(*back), text);
    }
}

// Ordinary members match in any letter case, and unknown ones are skipped together with their
// nested values. OpCode is stricter: it may be a number or a name, but the lower-case "opcode" in
// the Errors test counts as missing.
TEST(EventConverter, MemberNamesAndOpCodeForms) {
    EventConverter converter;
    auto loose = converter.ReadJsonText(R"({"score":5,"HIGHSCORE":9,"Unknown":[1,2],"OpCode":"Loose"})");
    // The static_casts below have no run-time check, so the kind has to be settled first.
    ASSERT_EQ(loose->OpCode(), EventOpCode::Loose);
    EXPECT_EQ(static_cast<LooseEvent&>(*loose).Score, 5);
    EXPECT_EQ(static_cast<LooseEvent&>(*loose).Highscore, 9);

    // Both spellings name the same field; the later member wins.
    auto twice = converter.ReadJsonText(R"({"Score":1,"score":2,"OpCode":5})");
    EXPECT_EQ(static_cast<LooseEvent&>(*twice).Score, 2);
}

// Two error types are told apart: NotSupportedError for a number that names no event kind,
// JsonReadError for a text that cannot be read. The numeric rows sit just outside a field's range:
// 4294967296 is 2^32, too big for a 32-bit score, and 256 is one more than an 8-bit Index holds.
TEST(EventConverter, Errors) {
    EventConverter converter;
    struct Case {
        const char* text;
        const char* message;
        bool notSupported;
    } cases[] = {
        {R"({"OpCode":7})", "Unsupported event op code type: 7", true},
        {R"({"OpCode":0,"Score":1})", "Unsupported event op code type: 0", true},
        {R"({"Score":1})", "Event has no OpCode.", false},
        {R"({"opcode":5})", "Event has no OpCode.", false},
        {R"({"OpCode":null})", "Event has no OpCode.", false},
        {R"({"OpCode":"Merge"})", "Cannot read OpCode.", false},
        {R"({"OpCode":5,"Score":"high"})", "Cannot read Score.", false},
        {R"({"OpCode":5,"Score":4294967296})", "Cannot read Score.", false},
        {R"({"OpCode":2,"Orb":{"Id":"not-a-guid"}})", "Cannot read Id.", false},
        {R"({"OpCode":2,"Orb":{"Index":256}})", "Cannot read Index.", false},
        {R"([5])", "Event is not a JSON object.", false},
        {R"({"OpCode":5} {})", "Event text is not one JSON value.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Reaching the line after this call means nothing was thrown, which is a failure for
            // every row. An exception of a third type would escape both handlers and fail the test
            // as well.
            converter.ReadJsonText(c.text);
            ADD_FAILURE() << "read succeeded";
        } catch (const NotSupportedError& e) {
            EXPECT_TRUE(c.notSupported);
            EXPECT_STREQ(e.what(), c.message);
        } catch (const JsonReadError& e) {
            EXPECT_FALSE(c.notSupported);
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    // The converter reads only; event text is produced by SerializeEvent. CanWrite announces this,
    // and calling WriteJson regardless must throw instead of writing nothing.
    EXPECT_FALSE(EventConverter::CanWrite);
    JsonWriter writer;
    try {
        converter.WriteJson(writer, LooseEvent{});
        ADD_FAILURE() << "WriteJson returned";
    } catch (const NotImplementedError& e) {
        EXPECT_STREQ(e.what(), "This converter handles deserialization only.");
    }
}

TEST(ParseGuid, ReadsWhatToStringWrites) {
    engine::Guid g;
    // Gives sixteen different bytes, so two swapped positions would show. The last one is 15 * 17
    // + 3 = 258, which the cast reduces to 2.
    for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(i * 17 + 3);
    EXPECT_EQ(ParseGuid(g.ToString()), g);
    EXPECT_EQ(ParseGuid("0306192C-3D4E-5F60-7182-93A4B5C6D7E8"), ParseGuid("0306192c-3d4e-5f60-7182-93a4b5c6d7e8"));
    // Three near misses: no hyphens at all, a final letter that is not a hex digit, and a plus
    // sign where the last hyphen belongs.
    EXPECT_FALSE(ParseGuid("0306192c3d4e5f60718293a4b5c6d7e8"));
    EXPECT_FALSE(ParseGuid("0306192c-3d4e-5f60-7182-93a4b5c6d7eg"));
    EXPECT_FALSE(ParseGuid("0306192c-3d4e-5f60-7182+93a4b5c6d7e8"));
}

}  // namespace
}  // namespace game
