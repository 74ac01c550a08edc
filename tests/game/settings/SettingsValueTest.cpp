/*
 * Exercises a single setting and the record that holds all ten. A setting has a saved value and
 * perhaps an unsaved change: Value shows the change while there is one, AsToken always the saved
 * value. SetValue and Drop call the modify handlers; Persist turns a change into the saved value
 * and calls the save handlers; Parse replaces the saved value and calls nobody. Listener writes
 * what it receives into a journal, which the tests compare as a whole, so the order and number of
 * calls count too.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/settings/SettingsValues.h"

namespace {

using game::ISettingsValue;
using game::SettingsValue;

// Records every notification it receives, tagged with its own name, into a shared journal.
struct Listener {
    std::string name;
    // Belongs to the test and is shared by its listeners, so calls to different listeners stay in
    // one sequence.
    std::vector<std::string>* journal;

    // The sender must already show the new value when it calls; otherwise the entry gets a suffix
    // and the comparison fails. std::to_string writes six decimals, so 0.5 is recorded as
    // "0.500000".
    void Modify(ISettingsValue<float>& sender, float value) {
        journal->push_back(name + " modify " + std::to_string(value) +
                           (sender.Value() == value ? "" : " (sender disagrees)"));
    }
    void Save(ISettingsValue<float>&, float value) { journal->push_back(name + " save " + std::to_string(value)); }
    void ModifyBool(ISettingsValue<bool>&, bool value) {
        journal->push_back(name + " modify " + (value ? "true" : "false"));
    }
};

TEST(SettingsValue, ReadersSeeTheUnsavedChangeAndTheTokenKeepsTheSavedValue) {
    SettingsValue<float> volume(0.5f);
    EXPECT_FALSE(volume.HasChange());
    volume.SetValue(0.25f);
    EXPECT_TRUE(volume.HasChange());
    EXPECT_EQ(volume.Value(), 0.25f);
    EXPECT_EQ(volume.AsToken(), nlohmann::json(0.5f));

    volume.Persist();
    EXPECT_FALSE(volume.HasChange());
    EXPECT_EQ(volume.Value(), 0.25f);
    EXPECT_EQ(volume.AsToken(), nlohmann::json(0.25f));
}

// Each operation from each state: what the setting shows afterwards and which notifications ran.
TEST(SettingsValue, OperationsFromCleanAndChangedStates) {
    enum class Op { Write, Persist, Drop, Parse };
    struct Case {
        const char* name;
        bool startChanged;
        Op op;
        bool changedAfter;
        float valueAfter;
        // Differs from valueAfter in one case, a Parse on a changed setting: the saved value
        // becomes 0.125 while readers still see the unsaved 0.75.
        float tokenAfter;
        std::vector<std::string> journal;
    };
    // Start: saved 0.5; a changed setting holds the unsaved 0.75. Write stores 0.5 (the saved
    // value again), Parse reads 0.125.
    const std::vector<Case> cases = {
        {"write on clean", false, Op::Write, true, 0.5f, 0.5f, {"a modify 0.500000", "b modify 0.500000"}},
        {"write on changed", true, Op::Write, true, 0.5f, 0.5f, {"a modify 0.500000", "b modify 0.500000"}},
        {"persist on changed", true, Op::Persist, false, 0.75f, 0.75f, {"a save 0.750000", "b save 0.750000"}},
        {"persist on clean", false, Op::Persist, false, 0.5f, 0.5f, {}},
        {"drop on changed", true, Op::Drop, false, 0.5f, 0.5f, {"a modify 0.500000", "b modify 0.500000"}},
        {"drop on clean", false, Op::Drop, false, 0.5f, 0.5f, {"a modify 0.500000", "b modify 0.500000"}},
        {"parse on changed", true, Op::Parse, true, 0.75f, 0.125f, {}},
        {"parse on clean", false, Op::Parse, false, 0.125f, 0.125f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsValue<float> setting(0.5f);
        // Done before the handlers are added, so this first change leaves no entry in the journal.
        if (c.startChanged) setting.SetValue(0.75f);
        std::vector<std::string> journal;
        Listener a{"a", &journal}, b{"b", &journal};
        // a is added before b for both events, and the expected journals have a first: handlers
        // run in the order they were added.
        for (auto* l : {&a, &b}) {
            setting.OnModify().Add(l, &Listener::Modify);
            setting.OnSave().Add(l, &Listener::Save);
        }
        switch (c.op) {
            case Op::Write:
                setting.SetValue(0.5f);
                break;
            case Op::Persist:
                setting.Persist();
                break;
            case Op::Drop:
                setting.Drop();
                break;
            case Op::Parse:
                setting.Parse(nlohmann::json(0.125));
                break;
        }
        EXPECT_EQ(setting.HasChange(), c.changedAfter);
        EXPECT_EQ(setting.Value(), c.valueAfter);
        EXPECT_EQ(setting.AsToken().get<float>(), c.tokenAfter);
        EXPECT_EQ(journal, c.journal);
    }
}

TEST(SettingsValue, DropAfterAChangeShowsTheSavedValueAgainAndAPersistThenDoesNothing) {
    SettingsValue<bool> toggle(true);
    toggle.SetValue(false);
    toggle.Drop();
    EXPECT_TRUE(toggle.Value());
    // Starts after SetValue and Drop, so the empty log below speaks for Persist alone: it found no
    // change and announced nothing.
    engine::LogCapture log;
    toggle.Persist();  // the dropped change must not come back
    EXPECT_TRUE(toggle.Value());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SettingsValue, HandlersAreRemovedByOwnerAndMethod) {
    SettingsValue<float> setting(1.0f);
    std::vector<std::string> journal;
    Listener a{"a", &journal}, b{"b", &journal};
    setting.OnModify().Add(&a, &Listener::Modify);
    setting.OnModify().Add(&b, &Listener::Modify);
    setting.OnSave().Add(&a, &Listener::Save);

    // A handler is found by its owner and its method together. Save of a was added to OnSave, not
    // here, so its Modify stays and still receives 0.5 below.
    setting.OnModify().Remove(&a, &Listener::Save);  // another method of a: nothing goes
    setting.OnModify().Remove(&b, &Listener::Modify);
    setting.SetValue(0.5f);
    setting.Persist();
    EXPECT_EQ(journal, (std::vector<std::string>{"a modify 0.500000", "a save 0.500000"}));
}

TEST(SettingsValue, PersistLogsTheNumberOfSaveHandlersOrNothingInItsPlace) {
    struct Case {
        int handlers;
        std::string line;
    };
    const std::vector<Case> cases = {
        {0, "Ínforming  Listeners"},
        {1, "Ínforming 1 Listeners"},
        {3, "Ínforming 3 Listeners"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handlers);
        SettingsValue<float> setting(1.0f);
        std::vector<std::string> journal;
        // Built at its full size before the handlers are added: the setting is given the address
        // of each element, and a vector that grew later would move them.
        std::vector<Listener> listeners(static_cast<size_t>(c.handlers), Listener{"x", &journal});
        for (auto& l : listeners) setting.OnSave().Add(&l, &Listener::Save);
        setting.SetValue(1.0f);  // the same number still counts as a change
        engine::LogCapture log;
        setting.Persist();
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
        // Each handler ran exactly once; with three handlers the journal has three entries. They
        // share one name because only the number matters.
        EXPECT_EQ(journal.size(), static_cast<size_t>(c.handlers));
    }
}

TEST(SettingsValue, ParseAcceptsOnlyTheSettingsOwnKindOfValue) {
    struct Case {
        const char* json;
        bool floatOk;
        float floatValue;
        bool boolOk;
        bool boolValue;
    };
    // A float accepts any JSON number that does not become infinite, integers included: the
    // largest unsigned 64-bit one simply rounds to the nearest float. A bool accepts just true and
    // false, not 0 or 1, and a quoted value is a string and fits neither. Where a kind is refused,
    // its value column is a filler that is not read.
    const std::vector<Case> cases = {
        {"0.25", true, 0.25f, false, false},
        {"1", true, 1.0f, false, false},
        {"-3", true, -3.0f, false, false},
        {"18446744073709551615", true, 18446744073709551615.0f, false, false},
        {"1e-50", true, 0.0f, false, false},                   // underflows to zero: still a float
        {"1e39", false, 0, false, false},                      // beyond the largest float
        {"3.4028235e38", true, 3.4028235e38f, false, false},   // the largest float as it is written
        {"3.40282356e38", true, 3.4028235e38f, false, false},  // still rounds down to it
        {"3.40282357e38", false, 0, false, false},             // past the halfway point: infinity
        {"true", false, 0, true, true},
        {"false", false, 0, true, false},
        {"\"0.5\"", false, 0, false, false},
        {"\"true\"", false, 0, false, false},
        {"null", false, 0, false, false},
        {"[1]", false, 0, false, false},
        {"{}", false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Numbers such as 1e39 fit a double, so the JSON parser takes them and it is the setting
        // that must refuse them.
        auto token = nlohmann::json::parse(c.json);
        // No case in the table reads as 7, so finding 7 after a failed Parse shows that the saved
        // value was left alone.
        SettingsValue<float> f(7.0f);
        SettingsValue<bool> b(true);
        if (c.floatOk) {
            f.Parse(token);
            EXPECT_EQ(f.Value(), c.floatValue);
        } else {
            EXPECT_THROW(f.Parse(token), game::SettingsValueError);
            EXPECT_EQ(f.Value(), 7.0f);
        }
        if (c.boolOk) {
            b.Parse(token);
            EXPECT_EQ(b.Value(), c.boolValue);
        } else {
            EXPECT_THROW(b.Parse(token), game::SettingsValueError);
            EXPECT_TRUE(b.Value());
        }
    }
}

TEST(SettingsValues, PropertiesAreTheTenSettingsInFileOrderWithTheirDefaults) {
    game::SettingsValues record;
    std::vector<std::string> names;
    std::vector<std::string> tokens;
    for (auto& [name, value] : record.Values()) {
        names.emplace_back(name);
        tokens.push_back(value->AsToken().dump());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"MasterVolume", "MusicVolume", "SoundVolume", "TutorialEnabled",
                                        "SocketEnabled", "HighlightEnabled", "DroplineEnabled", "MouseControlEnabled",
                                        "MouseControlIsDrag", "HorizontalDropVelocityEnabled"}));
    EXPECT_EQ(tokens, (std::vector<std::string>{"0.5", "1.0", "1.0", "true", "false", "true", "true", "false", "false",
                                                "false"}));
    // The static list and a record's entries name the same objects as the typed properties.
    auto properties = game::SettingsValues::Properties();
    // The entry and the typed setting are compared as addresses of the same base type. Positions 0
    // and 9 are the first and last of the ten, so a shifted list would fail.
    EXPECT_EQ(&properties[0].Get(record), static_cast<game::ISettingsValue<>*>(&record.MasterVolume()));
    EXPECT_EQ(&properties[9].Get(record),
              static_cast<game::ISettingsValue<>*>(&record.HorizontalDropVelocityEnabled()));
}

TEST(SettingsValues, DropNotifiesEverySettingAndPersistOnlyTheChangedOnes) {
    game::SettingsValues record;
    std::vector<std::string> journal;
    Listener l{"l", &journal};
    record.MasterVolume().OnModify().Add(&l, &Listener::Modify);
    record.MasterVolume().OnSave().Add(&l, &Listener::Save);
    record.SocketEnabled().OnModify().Add(&l, &Listener::ModifyBool);
    // The same handler is added a second time on purpose: it is not merged with the first, and
    // each notification reaches it twice.
    record.SocketEnabled().OnModify().Add(&l, &Listener::ModifyBool);

    record.MasterVolume().SetValue(0.25f);
    record.SocketEnabled().SetValue(true);
    // Removes the entries made by the two SetValue calls, so that what follows comes from Drop
    // alone.
    journal.clear();
    record.Drop();
    // The entries follow the file order, MasterVolume before SocketEnabled, whose handler appears
    // twice.
    EXPECT_EQ(journal, (std::vector<std::string>{"l modify 0.500000", "l modify false", "l modify false"}));

    record.MusicVolume().SetValue(0.5f);
    engine::LogCapture log;
    record.Persist();
    // One line for MusicVolume, with no count as it has no save handlers. MasterVolume does have
    // one, but its change was dropped; persisting it would have added a line with a 1.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Ínforming  Listeners"});
    EXPECT_EQ(record.MusicVolume().AsToken(), nlohmann::json(0.5f));
}

}  // namespace
