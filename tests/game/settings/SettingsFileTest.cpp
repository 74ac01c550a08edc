/*
 * Checks the text of the settings file in both directions: ToText writes a record's saved values,
 * FromText builds a new record from a text, and Read fills an existing one. Saved and DefaultsWith
 * turn a record and its expected state into lines of name and value, so a reading case lists just
 * the settings that differ from the defaults. A value set on a record reaches the text only after
 * Persist. Reading is all or nothing: one bad member throws SettingsReadError and leaves every
 * setting as it was.
 */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/settings/JsonText.h"
#include "game/settings/SettingsValuesConverter.h"
#include "tests/game/settings/DefaultSettingsFile.h"

namespace {

using game::SettingsValues;
using game::SettingsValuesConverter;

const std::string& DefaultFile = test::DefaultSettingsFile;

// The saved values of a record as the file writes them, one "name=value" a setting.
std::vector<std::string> Saved(const SettingsValues& record) {
    std::vector<std::string> out;
    for (auto& [name, value] : record.Values())
        out.push_back(std::string(name) + "=" + game::IndentedText(value->AsToken()));
    return out;
}

// Each change gives a position in the file order, from 0, and a new value; the name up to the
// equals sign stays. So {2, "0.25"} turns "SoundVolume=1.0" into "SoundVolume=0.25". The value
// must be spelled as the file would write it, "1.0" and not "1".
std::vector<std::string> DefaultsWith(std::vector<std::pair<size_t, std::string>> changes) {
    SettingsValues defaults;
    auto out = Saved(defaults);
    for (auto& [i, v] : changes) out[i] = out[i].substr(0, out[i].find('=') + 1) + v;
    return out;
}

TEST(SettingsFile, DefaultsAreWrittenByteForByte) {
    SettingsValues record;
    EXPECT_EQ(SettingsValuesConverter::ToText(record), DefaultFile);
}

TEST(SettingsFile, TheFileHoldsSavedValuesOnly) {
    SettingsValues record;
    record.MasterVolume().SetValue(0.1f);
    record.SocketEnabled().SetValue(true);
    EXPECT_EQ(SettingsValuesConverter::ToText(record), DefaultFile);
    // Until here both changes were unsaved and the text was still the default; Persist makes them
    // the saved values.
    record.Persist();
    std::string expected = DefaultFile;
    // The first "0.5" in the default text is that of MasterVolume, the first setting; the other
    // two volumes are 1.0.
    expected.replace(expected.find("0.5"), 3, "0.1");
    expected.replace(expected.find("\"SocketEnabled\": false"), 22, "\"SocketEnabled\": true");
    EXPECT_EQ(SettingsValuesConverter::ToText(record), expected);
}

TEST(SettingsFile, VolumesAreTheShortestTextThatReadsBackToTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole numbers keep a ".0", so they still read as fractions, and negative zero keeps its
    // sign. JSON has no form for NaN or infinity; both become "0.0".
    const std::vector<Case> cases = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.3f, "0.3"},
        {2.0f / 3.0f, "0.6666667"},
        {100.0f, "100.0"},
        {1e20f, "1e+20"},
        {1e-7f, "1e-07"},
        {FLT_MAX, "3.4028235e+38"},
        {FLT_MIN, "1.1754944e-38"},
        {-2.5f, "-2.5"},
        {16777216.0f, "16777216.0"},
        {NAN, "0.0"},
        {INFINITY, "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = game::FloatText(c.value);
        EXPECT_EQ(text, c.text);
        if (std::isfinite(c.value)) {
            float back = std::strtof(text.c_str(), nullptr);
            // Compares the bytes because -0.0 == 0.0 holds, so a lost sign would pass an ordinary
            // comparison.
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0);
            EXPECT_EQ(nlohmann::json::parse(text).get<float>(), c.value);  // valid JSON too
        }
    }
}

TEST(SettingsFile, EveryFloatOfARangeSurvivesWriteAndRead) {
    // Slider values are fractions; walk many neighbouring floats around typical positions,
    // and past the extremes of the type.
    for (float start : {0.0f, 0.1f, 0.5f, 0.999f, 1.0f, std::numeric_limits<float>::denorm_min(), FLT_MIN, 1e30f,
                        0x1.fffcp127f, -FLT_MAX}) {
        float v = start;
        // Each step goes to the next float upwards. From 0x1.fffcp127f it takes 511 steps to reach
        // FLT_MAX, where nextafter stays, so the walk never runs into infinity; from -FLT_MAX it
        // moves towards zero.
        for (int i = 0; i < 600; ++i, v = std::nextafter(v, FLT_MAX)) {
            SettingsValues record;
            record.SoundVolume().SetValue(v);
            // Without this the text would hold the default 1.0 instead of v.
            record.Persist();
            auto back = SettingsValuesConverter::FromText(SettingsValuesConverter::ToText(record));
            ASSERT_EQ(back->SoundVolume().Value(), v) << game::FloatText(v);
        }
    }
}

TEST(SettingsFile, ReadingFillsTheNamedMembersAndKeepsDefaultsForTheRest) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<size_t, std::string>> changes;
    };
    // The numbers in the changes are positions in the file order, whatever the order in the text:
    // MasterVolume is 0 and HorizontalDropVelocityEnabled is 9. An empty list means that the
    // record must equal the defaults.
    const std::vector<Case> cases = {
        {"only one member", R"({"SoundVolume": 0.25})", {{2, "0.25"}}},
        {"empty object", "{}", {}},
        {"member names in another case are ignored", R"({"soundvolume": 0.25, "SOCKETENABLED": true})", {}},
        {"members in another order",
         R"({"HorizontalDropVelocityEnabled": true, "MusicVolume": 0.75, "MasterVolume": 0.125})",
         {{0, "0.125"}, {1, "0.75"}, {9, "true"}}},
        {"integer volumes read as floats", R"({"MasterVolume": 1, "MusicVolume": 0})", {{0, "1.0"}, {1, "0.0"}}},
        {"unknown members are ignored",
         R"({"Colour": "red", "Nested": {"a": [1, 2]}, "TutorialEnabled": false})",
         {{3, "false"}}},
        {"a later duplicate wins", R"({"SocketEnabled": false, "SocketEnabled": true})", {{4, "true"}}},
        {"a byte-order mark and blanks around", "\xEF\xBB\xBF \n{\"DroplineEnabled\": false}\n\n", {{6, "false"}}},
        {"the whole default file", DefaultFile.c_str(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = SettingsValuesConverter::FromText(c.text);
        EXPECT_EQ(Saved(*record), DefaultsWith(c.changes));
    }
}

TEST(SettingsFile, ABadTextFailsAsAWhole) {
    // Some of these are well-formed JSON and fail for their content: a top level that is no
    // object, a value of the wrong kind, or 1e39, too large for a float. Others are broken as
    // text, such as a second object after the first or a byte that is not UTF-8. The deep nesting
    // sits in an unknown member, so being ignored does not spare a member from the limits.
    const std::vector<const char*> cases = {
        "",
        "   ",
        "[]",
        "[{\"SoundVolume\": 0.25}]",
        "\"SoundVolume\"",
        "null",
        "0.5",
        "{\"SoundVolume\": 0.25",
        "{\"SoundVolume\": 0.25}{}",
        "{\"SoundVolume\": 0.25, \"SocketEnabled\": \"yes\"}",
        "{\"SoundVolume\": 0.25, \"MasterVolume\": true}",
        "{\"SoundVolume\": 0.25, \"MasterVolume\": null}",
        "{\"SoundVolume\": \"0.25\"}",
        "{\"SoundVolume\": 1e39}",
        "{\"TutorialEnabled\": 1}",
        "{\"SoundVolume\": NaN}",
        "{\"Nested\": "
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
        "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
        "{\"SoundVolume\": 0.25, \"X\": \"\xFF\"}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(SettingsValuesConverter::FromText(text), game::SettingsReadError);
    }
}

TEST(SettingsFile, AnOversizedTextIsRefused) {
    // The padding alone has the largest allowed size, so the braces and the name push the text
    // over it. It is otherwise valid, with one unknown member, which leaves the size as the only
    // reason to refuse it.
    std::string text = "{\"Padding\": \"" + std::string(game::MaximumJsonTextSize, 'x') + "\"}";
    EXPECT_THROW(SettingsValuesConverter::FromText(text), game::SettingsReadError);
}

TEST(SettingsFile, ReadingIntoAnExistingRecordAppliesAllMembersOrNone) {
    SettingsValues record;
    record.MasterVolume().SetValue(0.9f);  // an unsaved change survives reading
    EXPECT_THROW(
        SettingsValuesConverter::Read(nlohmann::json::parse(R"({"SoundVolume": 0.25, "SocketEnabled": 3})"), record),
        game::SettingsReadError);
    // SoundVolume came first and was valid, yet it still has its default, so no member is applied
    // before all have been checked.
    EXPECT_EQ(Saved(record), DefaultsWith({}));

    auto& same =
        SettingsValuesConverter::Read(nlohmann::json::parse(R"({"SoundVolume": 0.25, "MasterVolume": 0.0})"), record);
    EXPECT_EQ(&same, &record);
    EXPECT_EQ(Saved(record), DefaultsWith({{0, "0.0"}, {2, "0.25"}}));
    // The saved MasterVolume is now 0.0, as the line above shows, but readers still get the
    // unsaved 0.9, which hides it.
    EXPECT_EQ(record.MasterVolume().Value(), 0.9f);
}

TEST(SettingsFile, AReadFileIsWrittenBackInTableOrderWithAllMembers) {
    auto record = SettingsValuesConverter::FromText(R"({"SoundVolume": 0.25, "Unknown": 1, "MasterVolume": 1})");
    std::string expected = DefaultFile;
    // Each replacement searches for a whole member, 18 and 19 characters long, because "1.0" alone
    // occurs more than once.
    expected.replace(expected.find("\"SoundVolume\": 1.0"), 18, "\"SoundVolume\": 0.25");
    expected.replace(expected.find("\"MasterVolume\": 0.5"), 19, "\"MasterVolume\": 1.0");
    EXPECT_EQ(SettingsValuesConverter::ToText(*record), expected);
}

TEST(SettingsFile, BlankTextIsRecognised) {
    struct Case {
        const char* text;
        bool blank;
    };
    // Blank means the four JSON blanks and a leading byte-order mark, alone or together. A
    // vertical tab is not a JSON blank, so a text holding one counts as content.
    for (const auto& c : std::vector<Case>{{"", true},
                                           {" \t\r\n", true},
                                           {"\xEF\xBB\xBF", true},
                                           {"\xEF\xBB\xBF\n", true},
                                           {"{}", false},
                                           {"\v", false},
                                           {" x", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(game::IsBlankJsonText(c.text), c.blank);
    }
}

}  // namespace
