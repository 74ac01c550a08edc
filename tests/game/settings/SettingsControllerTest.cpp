// The settings controller on a real engine: the file read at creation, written on save, and
// the start order that lets every other component use the settings from its own creation on.
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/SettingsController.h"
#include "game/settings/SettingsValuesConverter.h"
#include "tests/game/settings/DefaultSettingsFile.h"
#include "tests/support/TempFolder.h"

namespace {

using game::ISettingsValue;
using game::SettingsController;

const std::string& DefaultFile = test::DefaultSettingsFile;

// Replaces the first match and needs one: without it find gives npos and replace throws
// std::out_of_range, so a default file that lost the line ends the test instead of being compared
// unchanged. The text is taken by value, which leaves the shared default as it was.
std::string WithLine(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// A component that uses the settings from its creation step, as the audio controller does.
struct VolumeListener : engine::Component {
    // No test sets a volume of -1, so a listener that never reached the settings differs from one
    // that read a real value.
    float volumeAtAwake = -1;
    bool controllerAtAwake = false;
    std::vector<float> modified, saved;

    void Awake() override {
        auto* c = SettingsController::Instance();
        controllerAtAwake = c != nullptr;
        // Without a controller the two fields keep their starting values, and the test fails at
        // its checks rather than on a null pointer.
        if (!c) return;
        volumeAtAwake = c->Settings().MasterVolume().Value();
        c->Settings().MasterVolume().OnModify().Add(this, &VolumeListener::OnModify);
        c->Settings().MasterVolume().OnSave().Add(this, &VolumeListener::OnSave);
    }
    void OnModify(ISettingsValue<float>&, float v) { modified.push_back(v); }
    void OnSave(ISettingsValue<float>&, float v) { saved.push_back(v); }
};

// Has two bases: being a component puts it on an object in the scene, and the interface is what
// the controller calls. The calls are kept in order, so a test sees Show before Hide.
struct FakeWindow : engine::Component, game::ISettingsWindow {
    std::vector<std::string> calls;
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
};

// Members are destroyed in reverse order: the engine goes first, while the log capture and the
// folder still exist. The controller pointer is only borrowed from the loaded scene. The
// controller reads its file inside Start, so a test puts a file in the folder before that call.
class SettingsControllerTest : public ::testing::Test {
protected:
    SettingsControllerTest() { engine::Platform::SetPersistentDataPath(folder_.Path()); }
    ~SettingsControllerTest() override { engine::Platform::SetPersistentDataPath({}); }

    // Builds "Main" with the controller as its first object, then whatever `more` adds.
    void Start(std::function<void(engine::Scene&)> more = {}) {
        // The builder holds its own copy of the function, because it runs again when a test loads
        // \"Main\" a second time, long after the argument of Start is gone.
        engine_.scenes().Register("Main", [more](engine::Scene& s) {
            s.CreateObject("Settings")->AddComponent<SettingsController>();
            // Calling an empty std::function would throw, and most tests pass none.
            if (more) more(s);
        });
        engine_.scenes().LoadScene("Main");
        controller_ = SettingsController::Instance();
        ASSERT_NE(controller_, nullptr);
    }
    std::string File() const { return test::ReadBytes(folder_ / "config.json"); }
    void WriteFile(std::string_view text) { test::WriteBytes(folder_ / "config.json", text); }

    test::TempFolder folder_;
    engine::LogCapture log_;
    engine::Engine engine_;
    SettingsController* controller_ = nullptr;
};

// Each case loads a controller over one state of the file and compares the whole record, the log
// and the file on disk. A file that reads well is logged as its own text, a missing one logs
// nothing, and a damaged one gives a single error line and the defaults.
TEST_F(SettingsControllerTest, LoadsTheFileAtCreation) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file
        std::string saved;                // the record afterwards, in the file's form
        std::vector<std::string> log;     // every line, or one prefix for error lines
        bool prefixOnly;
    };
    const std::string partial = "{\"SoundVolume\": 0.25}";
    // SoundVolume is fine here and only SocketEnabled has the wrong kind, yet the case expects the
    // defaults, with SoundVolume at 1.0: one bad member discards the whole file.
    const std::string bad = "{\"SoundVolume\": 0.25, \"SocketEnabled\": \"yes\"}";
    const std::vector<Case> cases = {
        {"no file", std::nullopt, DefaultFile, {}, false},
        {"one member",
         partial,
         WithLine(DefaultFile, "\"SoundVolume\": 1.0", "\"SoundVolume\": 0.25"),
         {partial},
         false},
        {"the default file", DefaultFile, DefaultFile, {DefaultFile}, false},
        {"empty", "", DefaultFile, {"The settings file "}, true},
        {"blank", " \n\t\n", DefaultFile, {"The settings file "}, true},
        {"a bad member", bad, DefaultFile, {"The settings file could not be read. SocketEnabled: "}, true},
        {"not an object", "[1, 2]", DefaultFile, {"The settings file could not be read. "}, true},
        {"cut short", DefaultFile.substr(0, 40), DefaultFile, {"The settings file could not be read. "}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own folder, log and engine. The engine is declared last and so ends
        // first, and the next case gets a new controller, which the check of Config against this
        // folder confirms.
        test::TempFolder folder;
        engine::Platform::SetPersistentDataPath(folder.Path());
        // The file must be there before LoadScene, since the controller reads it while it is
        // created.
        if (c.file) test::WriteBytes(folder / "config.json", *c.file);
        engine::LogCapture log;
        engine::Engine engine;
        engine.scenes().Register("Main",
                                 [](engine::Scene& s) { s.CreateObject("S")->AddComponent<SettingsController>(); });
        engine.scenes().LoadScene("Main");
        auto* controller = SettingsController::Instance();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->Config, folder / "config.json");
        EXPECT_EQ(game::SettingsValuesConverter::ToText(controller->Record()), c.saved);
        auto lines = log.Lines();
        if (c.prefixOnly) {
            ASSERT_EQ(lines.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix; the rest of the line, with the details of the error, is left open.
            EXPECT_EQ(lines[0].rfind(c.log[0], 0), 0u) << lines[0];
        } else {
            EXPECT_EQ(lines, c.log);
        }
        // Reading never writes: a bad file stays until the next save replaces it.
        if (c.file)
            EXPECT_EQ(test::ReadBytes(folder / "config.json"), *c.file);
        else
            EXPECT_FALSE(std::filesystem::exists(folder / "config.json"));
    }
}

// Anything but a regular file in the settings file's place is a damaged file: the defaults, one
// log line, and no wait (a FIFO would wait for a writer for ever). The next save keeps it aside
// under another name and writes a new file.
TEST_F(SettingsControllerTest, ASettingsFileThatIsNoRegularFileGivesTheDefaults) {
    const auto path = folder_ / "config.json";
    // A FIFO without a writer blocks a plain open for reading, so a controller that opened it that
    // way would hang the test here rather than fail it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    test::WriteBytes(folder_ / ".config.json.q1W2e3", "{\"Sound");  // an interrupted save
    Start();
    EXPECT_EQ(game::SettingsValuesConverter::ToText(controller_->Record()), DefaultFile);
    // Both lines come from Start, before any save: the leftover is removed first, then the read
    // fails. The leftover's half-written text is not used in place of the settings.
    EXPECT_EQ(log_.Lines(),
              (std::vector<std::string>{
                  "Removed " + (folder_ / ".config.json.q1W2e3").string() + ", left over from an interrupted save.",
                  "The settings file could not be read. " + path.string() + " is not a regular file"}));
    controller_->Settings().SoundVolume().SetValue(0.25f);
    controller_->Save();
    EXPECT_EQ(File(), WithLine(DefaultFile, "\"SoundVolume\": 1.0", "\"SoundVolume\": 0.25"));
    // The checks below take the entries in name order, where config.json comes before the longer
    // name that starts with it.
    auto entries = test::Entries(folder_.Path());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "config.json");
    EXPECT_EQ(entries[1].rfind("config.json.unreadable-", 0), 0u) << entries[1];
    // Still a FIFO under the new name, so the save moved the thing itself and did not try to copy
    // its contents.
    EXPECT_TRUE(std::filesystem::is_fifo(folder_ / entries[1]));
}

// A file the player may still mend stays in its place until a save must write; the save then
// keeps it under another name, once, instead of replacing what it held.
TEST_F(SettingsControllerTest, AnUnreadableFileIsKeptAsideByTheFirstSaveOnly) {
    const std::string damaged = "{\"SoundVolume\": 0.25, \"SocketEnabled\": \"yes\"}";
    WriteFile(damaged);
    Start();
    EXPECT_EQ(File(), damaged) << "reading never moves it";
    // Drops the read error logged by Start, so that the lines checked below belong to the save.
    log_.Clear();
    controller_->Save();
    auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix stops at the opening parenthesis; the reason that follows is not fixed by this
    // test.
    const std::string prefix = "The settings file " + (folder_ / "config.json").string() + " could not be read (";
    EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
    auto entries = test::Entries(folder_.Path());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(test::ReadBytes(folder_ / entries[1]), damaged);
    // The log line must name the kept file, so that the player can find it; the full stop shows
    // that the name is given to its end.
    EXPECT_NE(lines[0].find(entries[1] + "."), std::string::npos) << lines[0];
    EXPECT_EQ(File(), DefaultFile);

    // The first save left a good file in place, so the second has nothing to keep aside: no log
    // line and still two entries.
    log_.Clear();
    controller_->Save();
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(test::Entries(folder_.Path()).size(), 2u) << "the new file is replaced as usual";
}

TEST_F(SettingsControllerTest, SaveWritesAllTenSavedValuesWhetherOrNotAnythingChanged) {
    // Only SocketEnabled makes a difference: MusicVolume repeats its default, soundvolume does not
    // match the name in its exact case, and Old is unknown. The saved file therefore is the
    // default with one line changed, and Old is gone from it.
    WriteFile("{\"MusicVolume\": 1, \"soundvolume\": 0.1, \"SocketEnabled\": true, \"Old\": 3}");
    Start();
    log_.Clear();
    controller_->Save();
    // No setting has an unsaved change, so no listener line appears, yet the file is written in
    // full.
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(File(), WithLine(DefaultFile, "\"SocketEnabled\": false", "\"SocketEnabled\": true"));
    EXPECT_EQ(test::Entries(folder_.Path()), std::vector<std::string>{"config.json"});

    controller_->Settings().MasterVolume().SetValue(0.1f);
    controller_->Settings().DroplineEnabled().SetValue(false);
    controller_->Save();
    // One line for each changed setting, MasterVolume and DroplineEnabled. Neither has a save
    // handler, and a count of zero is left out, which leaves two spaces. The text is compared
    // exactly, accent included.
    EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"Ínforming  Listeners", "Ínforming  Listeners"}));
    std::string expected = WithLine(DefaultFile, "\"SocketEnabled\": false", "\"SocketEnabled\": true");
    expected = WithLine(expected, "\"MasterVolume\": 0.5", "\"MasterVolume\": 0.1");
    expected = WithLine(expected, "\"DroplineEnabled\": true", "\"DroplineEnabled\": false");
    EXPECT_EQ(File(), expected);
    EXPECT_EQ(controller_->Record().MasterVolume().HasChange(), false);
}

TEST_F(SettingsControllerTest, CancelThrowsChangesAwayAndNotifiesEverySetting) {
    Start([](engine::Scene& s) { s.CreateObject("Audio")->AddComponent<VolumeListener>(); });
    auto* listener = engine_.scenes().FindObjectOfType<VolumeListener>();
    controller_->Settings().MasterVolume().SetValue(0.2f);
    controller_->Cancel();
    // The first entry comes from SetValue and the second from Cancel, which hands the handlers the
    // saved 0.5 again.
    EXPECT_EQ(listener->modified, (std::vector<float>{0.2f, 0.5f}));
    EXPECT_EQ(controller_->Settings().MasterVolume().Value(), 0.5f);
    // After Cancel nothing is left to persist: the file gets the defaults, not 0.2, and the save
    // handlers stay silent.
    controller_->Save();
    EXPECT_EQ(File(), DefaultFile);
    EXPECT_TRUE(listener->saved.empty());
}

TEST_F(SettingsControllerTest, ComponentsCreatedAfterTheControllerSeeTheFileAndKeepTheirHandlers) {
    WriteFile("{\"MasterVolume\": 0.25}");
    // Objects wake in the order they are created, and Start creates the controller first, so both
    // listeners find it, with the file's 0.25 already read.
    Start([](engine::Scene& s) {
        auto* audio = s.CreateObject("Audio");
        audio->AddComponent<VolumeListener>();
        // A child created later in the same scene wakes later too.
        s.CreateObject("Late", &audio->transform())->AddComponent<VolumeListener>();
    });
    engine_.StepFrames(3);
    auto listeners = engine_.scenes().FindObjectsOfType<VolumeListener>();
    ASSERT_EQ(listeners.size(), 2u);
    controller_->Settings().MasterVolume().SetValue(0.75f);
    controller_->Save();
    for (auto* l : listeners) {
        EXPECT_TRUE(l->controllerAtAwake);
        EXPECT_EQ(l->volumeAtAwake, 0.25f);
        // Exactly one entry each: no handler was lost during the frames above, and none was
        // attached twice.
        EXPECT_EQ(l->modified, std::vector<float>{0.75f});
        EXPECT_EQ(l->saved, std::vector<float>{0.75f});
    }
    // The count is that of the save handlers on MasterVolume, one from each listener.
    EXPECT_TRUE(log_.Contains("Ínforming 2 Listeners"));
}

TEST_F(SettingsControllerTest, TheCopyInTheNextSceneNeitherReloadsNorReplacesTheRecord) {
    WriteFile("{\"MasterVolume\": 0.25}");
    Start([](engine::Scene& s) { s.CreateObject("Audio")->AddComponent<VolumeListener>(); });
    auto* listener = engine_.scenes().FindObjectOfType<VolumeListener>();
    // Keeps this listener through the next load. The builder also creates a second one, so the
    // pointer held here is what proves the old handlers still work.
    engine::DontDestroyOnLoad(&listener->gameObject());
    WriteFile("{\"MasterVolume\": 0.9}");  // must not be read again

    auto op = engine_.scenes().LoadSceneAsync("Main");
    // At most 30 frames, so a load that never finishes fails at the check below instead of looping
    // for ever.
    for (int i = 0; i < 30 && !op->isDone; ++i) engine_.Step();
    engine_.StepFrames(2);
    ASSERT_TRUE(op->isDone);
    EXPECT_EQ(SettingsController::Instance(), controller_);
    // The builder added a second controller when the scene loaded again; it must be gone by now,
    // with the first still the instance.
    EXPECT_EQ(engine_.scenes().FindObjectsOfType<SettingsController>().size(), 1u);
    // 0.25 from the first read; 0.9 would mean that the second controller had read the file again.
    EXPECT_EQ(controller_->Settings().MasterVolume().Value(), 0.25f);
    controller_->Settings().MasterVolume().SetValue(0.5f);
    EXPECT_EQ(listener->modified.back(), 0.5f);
}

TEST_F(SettingsControllerTest, AFailedWriteIsLoggedAndKeepsTheSavedValuesInMemory) {
    Start();
    // The directory appears after Start, so the read found no file and the failure belongs to the
    // save alone. A file cannot be renamed over a directory, and the entry inside keeps the
    // directory from being removed as an empty one.
    std::filesystem::create_directory(folder_ / "config.json");
    test::WriteBytes(folder_ / "config.json" / "x", "");
    controller_->Settings().SocketEnabled().SetValue(true);
    log_.Clear();
    controller_->Save();
    auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The order matters: the change is persisted and announced first, and only then does the write
    // fail.
    EXPECT_EQ(lines[0], "Ínforming  Listeners");
    EXPECT_EQ(lines[1].rfind("The settings file could not be written. ", 0), 0u) << lines[1];
    EXPECT_EQ(controller_->Settings().SocketEnabled().Value(), true);
    // The failed write does not turn the value back into an unsaved change. Nothing is lost by
    // that, as a later Save writes every value, changed or not.
    EXPECT_EQ(controller_->Record().SocketEnabled().HasChange(), false);
}

TEST_F(SettingsControllerTest, ShowAndHideReachTheWindowAmongActiveChildren) {
    Start([](engine::Scene& s) {
        auto* root = s.Find("Settings");
        // The inactive window is created first, so a search that overlooked the active state would
        // pick it.
        auto* hidden = s.CreateObject("Hidden", &root->transform());
        hidden->AddComponent<FakeWindow>();
        hidden->SetActive(false);
        s.CreateObject("Window", &root->transform())->AddComponent<FakeWindow>();
    });
    auto windows = controller_->gameObject().GetComponentsInChildren<FakeWindow>(true);
    ASSERT_EQ(windows.size(), 2u);
    controller_->Show();
    controller_->Hide();
    EXPECT_TRUE(windows[0]->calls.empty());
    EXPECT_EQ(windows[1]->calls, (std::vector<std::string>{"show", "hide"}));
    // The cast gives the address of the interface part, which can differ from that of the object
    // because FakeWindow has two bases.
    EXPECT_EQ(controller_->Window(), static_cast<game::ISettingsWindow*>(windows[1]));

    // The window is looked up again after it was found once, so switching it off takes effect at
    // once.
    windows[1]->gameObject().SetActive(false);
    EXPECT_EQ(controller_->Window(), nullptr);
    controller_->Show();  // no window: nothing happens
}

}  // namespace
