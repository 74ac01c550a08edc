// Every visible text in the player's language: the loss window in English, the play field's
// own labels in Chinese; the language chosen on the title screen is the one the next run
// starts in, kept beside config.json without touching it.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "content/Strings.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/records/Events.h"
#include "game/scenes/LooseWindow.h"
#include "game/scenes/PopupController.h"
#include "tests/content/RealScenes.h"

using namespace engine;

namespace {

const Locale English{"en", "English"};
const Locale Chinese{"zh-Hans", "简体中文"};

class Language : public ::testing::Test, public test::RealScenes {
protected:
    Language() : RealScenes(1280, 720) {}
    // The text drawn in the world by the play field's object of that name.
    static std::string FieldText(const std::string& name) {
        for (auto* t : Engine::Current().scenes().FindObjectsOfType<TextRenderer>())
            if (t->gameObject().name == name) return t->text;
        return "<none>";
    }
    static std::string UiText(const std::string& name) {
        RectTransform* rt = Named(name);
        auto* t = rt ? rt->gameObject().GetComponentInChildren<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

TEST_F(Language, TheFieldAndTheLossWindowSpeakThePlayersLanguage) {
    struct Expected {
        Locale locale;
        const char *score, *best, *next, *lossScore, *lossBest;
    };
    for (const Expected& e : {Expected{English, "SCORE", "BEST 0", "NEXT", "Score: 310", "Best: 2048"},
                              Expected{Chinese, "分数", "最高分 0", "下一个", "分数: 310", "最高分: 2048"}}) {
        SCOPED_TRACE(e.locale.code);
        Localization::SetSelectedLocale(e.locale);
        Load("Main");
        EXPECT_EQ(FieldText("ScoreLabel"), e.score);
        EXPECT_EQ(FieldText("BestScore"), e.best);
        EXPECT_EQ(FieldText("NextLabel"), e.next);

        auto* loose = static_cast<game::LooseWindow*>(game::PopupController::Instance()->Loose());
        ASSERT_NE(loose, nullptr);
        loose->DisplayLoosePanel(310, 2048);
        game::PopupController::Instance()->SetActive(true, {game::PopupType::Loose});
        engine_.StepSeconds(0.5);
        EXPECT_EQ(loose->score->text, e.lossScore);
        EXPECT_EQ(loose->highscore->text, e.lossBest);
        Screenshot(std::string("loose-") + e.locale.code);
    }
}

TEST_F(Language, TheNextRunStartsInTheLanguageChosenInThisOne) {
    Localization::SetSelectedLocale(English);
    Load("Menu");
    std::ofstream(folder_ / "config.json") << "{}";
    Named("Language")->gameObject().GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(Localization::SelectedLocale()->code, "zh-Hans");
    EXPECT_EQ(test::ReadBytes(folder_ / content::LanguageFile), "zh-Hans\n");
    EXPECT_EQ(test::ReadBytes(folder_ / "config.json"), "{}");  // its format stays as it is

    // The next run: nothing selected yet when the first scene is built.
    Localization::Reset();
    content::RegisterStrings();
    EXPECT_EQ(Localization::SelectedLocale()->code, "zh-Hans");
    Load("Menu");
    EXPECT_EQ(UiText("Play"), "开始游戏");

    // A file that names no language we offer, or cannot be read, is not used and is kept under
    // another name, so that the next choice does not replace it.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"no language we offer", [](auto& p) { test::WriteBytes(p, "../../etc\n"); }},
        {"too long for a code", [](auto& p) { test::WriteBytes(p, std::string(100, 'x')); }},
        {"a folder", [](auto& p) { std::filesystem::create_directory(p); }},
    };
    const auto path = folder_ / content::LanguageFile;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(path);
        engine::LogCapture log;
        Localization::Reset();
        content::RegisterStrings();
        ASSERT_TRUE(Localization::SelectedLocale());
        EXPECT_TRUE(Localization::FindLocale(Localization::SelectedLocale()->code));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
        std::vector<std::filesystem::path> aside;
        for (auto& e : std::filesystem::directory_iterator(folder_.Path()))
            if (e.path().filename().string().rfind("language.txt.unreadable-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(aside[0].string()), std::string::npos) << log.Lines()[0];
        std::filesystem::remove_all(aside[0]);
    }
}

}  // namespace
