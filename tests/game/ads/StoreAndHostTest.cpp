// The preference store on disk, the host bridge's callback queue, the desktop's simulated host,
// and the privacy panel with its documents.
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Scrollbar.h"
#include "game/ads/DesktopHost.h"
#include "game/ads/ExtraInfoModule.h"
#include "game/ads/PlayerPrefs.h"
#include "tests/game/ads/AdsFixture.h"

namespace adstest {
namespace {

using game::PlayerPrefs;

// The folder is declared before the guard because the guard is built from its path. Members are
// destroyed in reverse, so the globals are put back while the folder still exists.
class PlayerPrefsTest : public ::testing::Test {
protected:
    test::TempFolder folder_;
    test::AdsStateGuard guard_{folder_.Path()};
};

TEST_F(PlayerPrefsTest, ValuesSurviveARestartAndAbsentKeysReadZero) {
    EXPECT_EQ(PlayerPrefs::GetInt("Missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Missing", 7), 7);
    PlayerPrefs::SetInt("HasBeenShowChestPanel", 1);
    PlayerPrefs::SetInt("ShuffleTool", 1);
    PlayerPrefs::SetInt("Count", -3);
    // Setting and then deleting a key checks that the deletion reaches the file too; if it changed
    // memory alone, Count would be back after the reload.
    PlayerPrefs::DeleteKey("Count");
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("HasBeenShowChestPanel"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("ShuffleTool"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("Count"));
    // Written whole, through a temporary file that does not stay behind.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder_.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    // The exact bytes are compared, so a change of indentation, of key order or of the final line
    // break in the file counts as a change of format.
    EXPECT_EQ(test::ReadBytes(PlayerPrefs::Path()), "{\n  \"HasBeenShowChestPanel\": 1,\n  \"ShuffleTool\": 1\n}\n");
}

// A store the game cannot use is kept under another name, as the profile is: its keys may still
// be recovered, and the first change of the fresh store must not replace them.
TEST_F(PlayerPrefsTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Each case puts something in place of the store's file. The flag tells whether the store as a
    // whole is unusable and has to be moved aside; a single value of the wrong type does not make
    // it so and merely reads as absent.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool unreadable;
        int value;  // what "A" reads
    };
    const std::vector<Case> cases = {
        {"not JSON", [](auto& p) { test::WriteBytes(p, "{\"A\": 5, \"B\""); }, true, 0},
        {"not an object", [](auto& p) { test::WriteBytes(p, "[1, 2]"); }, true, 0},
        {"a folder", [](auto& p) { std::filesystem::create_directory(p); }, true, 0},
        {"a FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true, 0},
        // Only the root user reads a file of mode 000 all the same.
        {"no permission to read",
         [](auto& p) {
             // The content is written first, since the file can no longer be opened for writing by
             // an ordinary user once its permissions are gone.
             test::WriteBytes(p, "{\"A\": 5}");
             std::filesystem::permissions(p, std::filesystem::perms::none);
         },
         ::geteuid() != 0, ::geteuid() != 0 ? 0 : 5},
        {"other values are skipped", [](auto& p) { test::WriteBytes(p, "{\"A\": \"one\", \"B\": 2}"); }, false, 0},
        {"a good file", [](auto& p) { test::WriteBytes(p, "{\"A\": 5}"); }, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        engine::Platform::SetPersistentDataPath(folder.Path());
        // Reload comes before the file is made, so it can do no more than forget what was in
        // memory. The first GetInt below must be what reads the file, and thus what moves it aside
        // and logs.
        PlayerPrefs::Reload();
        const auto path = PlayerPrefs::Path();
        c.make(path);
        // The capture starts just before the first read, so a line found in it belongs to that
        // read.
        LogCapture log;
        EXPECT_EQ(PlayerPrefs::GetInt("A"), c.value);
        auto entries = test::Entries(folder.Path());
        if (!c.unreadable) {
            // A usable file must neither be renamed nor cause a log line, even when one of its
            // values is skipped.
            EXPECT_TRUE(log.Lines().empty());
            EXPECT_EQ(entries, std::vector<std::string>{"prefs.json"});
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        // A position of 0 from rfind means that the name starts with this text. What follows the
        // prefix is left open, so the test does not depend on how the name is made unique.
        EXPECT_EQ(entries[0].rfind("prefs.json.unreadable-", 0), 0u) << entries[0];
        ASSERT_EQ(log.Lines().size(), 1u);
        // The log line must name the full path of the kept file, so that whoever reads the log can
        // find it.
        EXPECT_NE(log.Lines()[0].find((folder / entries[0]).string()), std::string::npos) << log.Lines()[0];
        // Writing a value creates a new prefs.json next to the kept file. The reload then proves
        // that the new file is readable, and the two entries that the old one was not replaced.
        PlayerPrefs::SetInt("A", 2);
        PlayerPrefs::Reload();
        EXPECT_EQ(PlayerPrefs::GetInt("A"), 2);
        EXPECT_EQ(test::Entries(folder.Path()).size(), 2u) << "the old file stays beside the new one";
    }
    // The last case leaves the global path on its own folder, which is gone once the loop ends, so
    // the path returns to the fixture's folder.
    engine::Platform::SetPersistentDataPath(folder_.Path());
}

TEST(HostBridgeTest, CallbacksFromAnyThreadWaitForTheMainThreadAndReachOnlyRegisteredReceivers) {
    test::TempFolder folder;
    test::AdsStateGuard guard(folder.Path());
    std::vector<std::string> got;
    // Only the address of this variable matters: it identifies who registered, so that
    // RemoveReceivers can find that owner's entries later.
    int owner = 0;
    HostBridge::AddReceiver("AdEmpty", "ReceiveRewardFromAndroid", &owner,
                            [&](const std::string& a) { got.push_back("first:" + a); });
    // A second registration of the same pair replaces the first.
    HostBridge::AddReceiver("AdEmpty", "ReceiveRewardFromAndroid", &owner, [&](const std::string& a) {
        // The vector needs no lock although four threads send, because receivers run inside
        // DispatchMessages on the main thread and the senders have been joined by then.
        got.push_back(a);
        HostBridge::SendMessage("AdEmpty", "ReceiveRewardFromAndroid", "queued while dispatching");
    });
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t)
        hosts.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                HostBridge::SendMessage("AdEmpty", "ReceiveRewardFromAndroid", std::to_string(t));
        });
    // All threads must have finished before the messages are counted: 4 times 50 plus the one for
    // the scene controller makes 201.
    for (auto& h : hosts) h.join();
    HostBridge::SendMessage("SceneController", "LoadScene", "Quit");
    EXPECT_EQ(HostBridge::PendingMessages(), 201u);
    LogCapture log;
    HostBridge::DispatchMessages();
    // 200 entries and not 400 show that the first registration was replaced rather than kept
    // beside the second. The message for the scene controller has no receiver, so it is dropped
    // with a log line and does not stop the rest.
    EXPECT_EQ(got.size(), 200u);
    EXPECT_TRUE(log.Contains("Host callback SceneController.LoadScene has no receiver; dropped"));
    // What the receivers queued waits for the next dispatch.
    EXPECT_EQ(HostBridge::PendingMessages(), 200u);
    // The receivers hold references to local variables of this test, so they have to go before the
    // test returns.
    HostBridge::RemoveReceivers(&owner);
    EXPECT_FALSE(HostBridge::HasReceiver("AdEmpty", "ReceiveRewardFromAndroid"));
}

// Tests the simulated host by itself, without a scene. A test calls the host, lets time pass with
// Advance, and then uses Dispatch to see which callbacks the host has queued for the game since
// the last time.
class DesktopHostTest : public ::testing::Test {
protected:
    struct Answers {
        std::vector<std::string> rewards;
        int adTags = 0;
    };
    // Registers two receivers for the length of one dispatch and returns what they got. They refer
    // to the local result, so they are removed before it is returned. The queue is emptied on the
    // way, so a second call reports new messages alone.
    Answers Dispatch() {
        Answers a;
        HostBridge::AddReceiver("AdEmpty", "ReceiveRewardFromAndroid", this,
                                [&](const std::string& r) { a.rewards.push_back(r); });
        HostBridge::AddReceiver("AdEmpty", "SetAdTagToTrue", this, [&](const std::string&) { ++a.adTags; });
        HostBridge::DispatchMessages();
        HostBridge::RemoveReceivers(this);
        return a;
    }
    static game::DesktopHost Host(bool enable, float seconds, const std::string& platform = "VIVO") {
        game::DesktopHostOptions o;
        o.enableAd = enable;
        o.adSeconds = seconds;
        o.platform = platform;
        return game::DesktopHost(o);
    }
    test::TempFolder folder_;
    test::AdsStateGuard guard_{folder_.Path()};
};

TEST_F(DesktopHostTest, ItsFieldsComeFromTheCommandLinesOptions) {
    auto host = Host(true, 3, "MI");
    EXPECT_EQ(host.StaticStringField("platformName"), "MI");
    EXPECT_EQ(host.BoolField("EnableAD"), true);
    // The same name asked for as a static text gives no value, because EnableAD is a true-or-false
    // field of the instance; the two kinds of field are kept apart.
    EXPECT_EQ(host.StaticStringField("EnableAD"), std::nullopt);
    EXPECT_EQ(Dispatch().adTags, 1) << "a host with advertising reports them available";
    auto off = Host(false, 3);
    EXPECT_EQ(off.BoolField("EnableAD"), false);
    // The earlier dispatch has already consumed the first host's message, so a count of 0 here
    // speaks for the host without advertising alone.
    EXPECT_EQ(Dispatch().adTags, 0);
}

TEST_F(DesktopHostTest, AVideoAnswersRewardAfterItsTimeAndFailWhenClosedEarly) {
    auto host = Host(true, 3);
    // This drops the availability message that the host queued at its start, so that later
    // dispatches begin with an empty queue.
    Dispatch();
    host.Call("ADShowReward", "Reward");
    ASSERT_NE(host.Current(), nullptr);
    EXPECT_TRUE(host.Current()->rewarded);
    EXPECT_EQ(host.Current()->kind, "激励视频 · Rewarded video");
    // The video lasts 3 seconds: at 2.9 nothing has been answered, and at 3.1 it is over and has
    // answered once.
    host.Advance(2.9f);
    EXPECT_TRUE(Dispatch().rewards.empty());
    host.Advance(0.2f);
    EXPECT_EQ(host.Current(), nullptr);
    EXPECT_EQ(Dispatch().rewards, std::vector<std::string>{"Reward"});

    host.Call("ADShowReward", "宝箱激励");
    host.Advance(1);
    // Closed after 1 of its 3 seconds, the video answers "fail". The text passed with the call is
    // recorded with it but has no part in the answer, which is "Reward" for the first video
    // because it ran to its end.
    host.Close();
    EXPECT_EQ(Dispatch().rewards, std::vector<std::string>{"fail"});
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"ADShowReward:Reward", "ADShowReward:宝箱激励"}));
}

TEST_F(DesktopHostTest, PlaceholdersWaitInTurnAndCloseADEndsOnlyADisplay) {
    auto host = Host(true, 2);
    // The interstitial is asked for first and holds the screen, and the video waits behind it.
    // Closing the first brings up the second, while a further CloseAD leaves the video alone.
    host.Call("ADShowChaPing");
    host.Call("ADShowReward", "Reward");
    host.Call("ADShowMobileType");  // shows nothing
    EXPECT_EQ(host.Current()->kind, "插屏广告 · Interstitial advertisement");
    host.Call("CloseAD");
    ASSERT_NE(host.Current(), nullptr);
    EXPECT_TRUE(host.Current()->rewarded);
    host.Call("CloseAD");
    EXPECT_NE(host.Current(), nullptr) << "a video ends by its time or the player";
    host.Advance(2);
    // Nothing is left once the video's 2 seconds are over, which also shows that the call for the
    // mobile type put nothing in the queue.
    EXPECT_EQ(host.Current(), nullptr);
}

TEST_F(DesktopHostTest, ZeroSecondsAnswersAtOnceAndWithoutAdvertisingAVideoFails) {
    struct Case {
        bool enable;
        float seconds;
        const char* answer;
    };
    // With advertising and a length of 0 the video is over within the call itself, so no
    // placeholder is left to look at. Without advertising the length makes no difference and the
    // answer is "fail" both times.
    for (const Case& c : {Case{true, 0, "Reward"}, Case{false, 3, "fail"}, Case{false, 0, "fail"}}) {
        auto host = Host(c.enable, c.seconds);
        Dispatch();
        host.Call("ADShowReward", "Reward");
        host.Call("ADShowChaPing");
        EXPECT_EQ(host.Current(), nullptr);
        // One answer for two calls: the interstitial sends none through this callback, whether or
        // not advertising is on.
        EXPECT_EQ(Dispatch().rewards, std::vector<std::string>{c.answer});
    }
}

// The privacy panel with a menu of the three document buttons and a reader, reading documents
// from a resources folder of the test's own.
class ExtraInfoTest : public AdsFixture {
protected:
    // The order matters: the files, the resources root, the locale and extra_ all have to be in
    // place before StartScene, because that call builds the scene and with it the module.
    void SetUp() override {
        resources_ = folder_.Path() / "resources";
        for (auto [path, text] : {std::pair{"隐私政策清单文本/权限清单.txt", "权限清单\n第一行"},
                                  {"隐私政策清单文本/个人信息收集.txt", "个人信息收集"},
                                  {"en/隐私政策清单文本/权限清单.txt", "Permissions\nfirst line"}}) {
            // The paths are UTF-8 text with Chinese names, so they are converted explicitly and do
            // not depend on the platform's narrow encoding.
            std::filesystem::path file = resources_ / std::filesystem::u8path(path);
            std::filesystem::create_directories(file.parent_path());
            test::WriteBytes(file, text);
        }
        TextResources::SetRoot(resources_);
        // There is no folder for this locale among the files above, so by default the tests read
        // the shared copies; the English folder has a copy of one document.
        Localization::SetSelectedLocale({"zh-Hans", "简体中文"});
        extra_ = [this](Scene& s) { module_ = AddModule(s); };
        StartScene();
    }
    // The selected locale is global and would otherwise carry over into the tests that follow.
    void TearDown() override { Localization::Reset(); }

    // Builds the menu and the reader first and adds the module last, so that the module finds both
    // panels among its children by name: extraInfoPanel and showInfoPanel are not assigned here,
    // whereas the buttons, the text and the scroll bar are.
    static game::ExtraInfoModule* AddModule(Scene& s) {
        GameObject* root = s.CreateObject("ExtraInfoModule");
        RectTransform* menu = CreateUiObject("ExtraInfoPanel", &root->transform());
        for (const auto& d : game::ExtraInfoModule::Documents)
            test::AddPlainButton(&menu->transform(), std::string(d.Button));
        // This button has no row in the document table, which gives the tests a name that really
        // exists in the menu but leads to no document.
        test::AddPlainButton(&menu->transform(), "btnUnknown");
        RectTransform* reader = CreateUiObject("ShowInfoPanel", &root->transform());
        reader->gameObject().SetActive(false);
        auto* module = root->AddComponent<game::ExtraInfoModule>();
        module->btnCloseExtraInfoPanel = test::AddPlainButton(&menu->transform(), "Close");
        module->btnCloseShowInfoPanel = test::AddPlainButton(&reader->transform(), "Back");
        RectTransform* text = CreateUiObject("Content", &reader->transform());
        // The text gets a fixed size, since the number of lines that fit decides whether a
        // document has to scroll.
        text->sizeDelta = {1200, 800};
        module->txtContent = text->gameObject().AddComponent<Text>();
        module->sbContentScrollbar =
            CreateUiObject("Bar", &reader->transform())->gameObject().AddComponent<Scrollbar>();
        // The value 1 is the top of the document. It is set without notifying, so no scroll
        // handler runs while the module is still being put together.
        module->sbContentScrollbar->SetValueWithoutNotify(1);
        return module;
    }
    Button* MenuButton(const std::string& name) {
        return module_->extraInfoPanel->transform().Find(name)->gameObject().GetComponent<Button>();
    }

    std::filesystem::path resources_;
    game::ExtraInfoModule* module_ = nullptr;
};

TEST_F(ExtraInfoTest, EachDocumentOpensInTheReaderFromItsStart) {
    module_->ShowExtraInfoPanel();
    MenuButton("btnPermissionList")->Press();
    EXPECT_FALSE(module_->extraInfoPanel->activeSelf());
    ASSERT_TRUE(module_->showInfoPanel->activeSelf());
    EXPECT_EQ(module_->ContentString(), "权限清单\n第一行");
    // The bar is moved away from the top so that the checks after closing mean something: they
    // would also hold for a reader that never reset its place.
    module_->sbContentScrollbar->SetValue(0.2f);

    module_->btnCloseShowInfoPanel->Press();
    EXPECT_TRUE(module_->extraInfoPanel->activeSelf());
    EXPECT_FALSE(module_->showInfoPanel->activeSelf());
    EXPECT_EQ(module_->ContentString(), "");
    EXPECT_EQ(module_->sbContentScrollbar->value(), 1);
    // A size of 1 is a handle that fills the whole bar, as suits a reader emptied of its text.
    EXPECT_EQ(module_->sbContentScrollbar->size(), 1);

    MenuButton("btnPersonalInfo")->Press();
    EXPECT_EQ(module_->ContentString(), "个人信息收集");
    EXPECT_EQ(module_->txtContent->text, "个人信息收集");
    EXPECT_EQ(module_->sbContentScrollbar->value(), 1);
}

TEST_F(ExtraInfoTest, TheSelectedLanguagesCopyIsReadFirst) {
    Localization::SetSelectedLocale({"en", "English"});
    MenuButton("btnPermissionList")->Press();
    EXPECT_EQ(module_->ContentString(), "Permissions\nfirst line");
    module_->CloseShowInfoPanel();
    // The fallback is decided for one document at a time: the list of permissions came from the
    // English folder, and this one, which has no copy there, comes from the shared folder under
    // the same locale.
    MenuButton("btnPersonalInfo")->Press();  // no English copy: the shared one
    EXPECT_EQ(module_->ContentString(), "个人信息收集");
}

TEST_F(ExtraInfoTest, AnUnknownOrMissingDocumentIsLoggedAndLeavesTheText) {
    MenuButton("btnPersonalInfo")->Press();
    // A name without a row in the table is logged and the text of the document opened before stays
    // as it was; the reader is not closed either.
    module_->OpenShowInfoPanel("btnUnknown");
    EXPECT_TRUE(log_.Contains("未找到文本"));
    EXPECT_EQ(module_->ContentString(), "个人信息收集");
    EXPECT_TRUE(module_->showInfoPanel->activeSelf());
    module_->OpenShowInfoPanel("btnInfoList");  // in the table, but this folder lacks it
    EXPECT_TRUE(log_.Contains("The text resource 隐私政策清单文本/第三方共享个人信息清单 is missing"));
    EXPECT_EQ(module_->ContentString(), "个人信息收集");
    // Paths never leave the resources folder.
    EXPECT_EQ(TextResources::Load("../outside"), std::nullopt);
}

TEST_F(ExtraInfoTest, ASecondPanelInALaterSceneDestroysItselfAndTheFirstKeepsWorking) {
    // A Ref is used and not a raw pointer, because the object goes away within this test and the
    // Ref then turns false. Directly after AddModule the object still exists and is merely marked
    // for destruction, so it can be asked about that until the next frame.
    Ref<game::ExtraInfoModule> second = AddModule(Eng().scenes().ActiveScene());
    EXPECT_TRUE(second->gameObject().IsDestroyRequested());
    Eng().StepFrames(1);
    EXPECT_FALSE(second) << "its object is gone";
    // The second module must not take over the shared instance while it destroys itself, or the
    // instance would be lost along with it.
    EXPECT_EQ(game::ExtraInfoModule::Instance(), module_);
    module_->ShowExtraInfoPanel();
    MenuButton("btnPermissionList")->Press();
    EXPECT_EQ(module_->ContentString(), "权限清单\n第一行");
    module_->btnCloseExtraInfoPanel->Press();
}

TEST_F(ExtraInfoTest, ALongDocumentScrollsLineByLine) {
    std::string doc;
    for (int i = 1; i <= 100; ++i) doc += "line " + std::to_string(i) + "\n";
    // The reader has to be open for the frame below to lay out the text, because a closed one is
    // skipped.
    module_->showInfoPanel->SetActive(true);
    module_->SetContentString(doc);
    Eng().StepFrames(1);
    EXPECT_EQ(module_->txtContent->text.rfind("line 1\n", 0), 0u);
    EXPECT_LT(module_->sbContentScrollbar->size(), 1);
    // The value 0 is the end of the document, so the last line must now be in view and the first
    // must have left it.
    module_->sbContentScrollbar->SetValue(0);
    Eng().StepFrames(1);
    EXPECT_NE(module_->txtContent->text.find("line 100"), std::string::npos);
    EXPECT_EQ(module_->txtContent->text.find("line 1\n"), std::string::npos);

    // A closed reader is not laid out frame by frame; it shows the place it was left at when
    // it opens again.
    module_->showInfoPanel->SetActive(false);
    // The bar moves to the top while the reader is closed. The text keeps showing the end after a
    // frame, and the move takes effect in the first frame after the reader opens again.
    module_->sbContentScrollbar->SetValue(1);
    Eng().StepFrames(1);
    EXPECT_NE(module_->txtContent->text.find("line 100"), std::string::npos) << "untouched while closed";
    module_->showInfoPanel->SetActive(true);
    Eng().StepFrames(1);
    EXPECT_EQ(module_->txtContent->text.rfind("line 1\n", 0), 0u);
}

}  // namespace
}  // namespace adstest
