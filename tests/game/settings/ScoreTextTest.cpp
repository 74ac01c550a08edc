// The profile's score and best score as variables of localized texts: the text shows the values
// and formats again when either changes or the locale does.
#include <gtest/gtest.h>

#include "engine/platform/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "game/settings/ProfileController.h"
#include "game/settings/Score.h"
#include "tests/support/Guards.h"
#include "tests/support/PopupFixture.h"

using namespace popuptest;

namespace {

TEST(ScoreText, FollowsTheProfilesScoreAndBest) {
    // Locals go in reverse order, so this guard, declared first, is destroyed last, after the
    // localization guard and the temporary folder.
    auto dataFolder = test::KeepDataFolder();
    test::TempFolder folder;
    Platform::SetPersistentDataPath(folder.Path());
    test::FreshLocalization localization;
    Localization::SetAvailableLocales({{"en", "English"}, {"zh-Hans", "简体中文"}});
    Localization::AddEntries("UI", "en", {{"Scores", "Score {score}, best {best}"}});
    Localization::AddEntries("UI", "zh-Hans", {{"Scores", "分数 {score}，最高分 {best}"}});
    Localization::SetSelectedLocale({"en", "English"});
    {
        // The inner block ends the engine and its scene while the locales, the entries and the
        // data path set above are still in place.
        LogCapture quiet;
        Engine engine;
        Text* text = nullptr;
        engine.scenes().Register("Main", [&](Scene& s) {
            s.CreateObject("Profile")->AddComponent<ProfileController>();
            RectTransform* rt = CreateUiObject("Scores", nullptr);
            text = rt->gameObject().AddComponent<Text>();
            auto* localized = rt->gameObject().AddComponent<LocalizedText>("UI", "Scores");
            // The variables are added under the names in braces in the entries above, so {score}
            // and {best} are filled in both languages.
            localized->String.Add("score", std::make_shared<ObservedVariable<game::Score>>());
            localized->String.Add("best", std::make_shared<ObservedVariable<game::Highscore>>());
        });
        engine.scenes().LoadScene("Main");
        ProfileController* profile = ProfileController::Instance();
        ASSERT_NE(profile, nullptr);
        // The best score is taken from the profile, so the check holds whatever it starts with;
        // the score itself must start at 0.
        EXPECT_EQ(text->text, "Score 0, best " + std::to_string(profile->Highscore.Value()));
        profile->Score.SetValue(120);
        profile->Highscore.SetValue(150);
        // Nothing here asks the text to refresh; the two SetValue calls alone must bring it to 120
        // and 150.
        EXPECT_EQ(text->text, "Score 120, best 150");
        Localization::SetSelectedLocale({"zh-Hans", "简体中文"});
        EXPECT_EQ(text->text, "分数 120，最高分 150");
    }
}

}  // namespace
