// Every visible text in the player's language: the loss window in English, the play field's
// own labels in Chinese; the language chosen on the title screen is the one the next run
// starts in, kept beside config.json without touching it.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/content/RealScenes.h"
#include "content/Strings.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/records/Events.h"
#include "game/scenes/LooseWindow.h"
#include "game/scenes/PopupController.h"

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

    // A file that names no language we offer is ignored.
    test::WriteBytes(folder_ / content::LanguageFile, "../../etc\n");
    Localization::Reset();
    content::RegisterStrings();
    ASSERT_TRUE(Localization::SelectedLocale());
    EXPECT_TRUE(Localization::FindLocale(Localization::SelectedLocale()->code));
}

}  // namespace
