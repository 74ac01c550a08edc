// Locales, string tables with fallbacks, formatting with variables, and texts that follow the
// locale and their variables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/Guards.h"

using namespace engine;

namespace {

// Checks how strings are looked up, filled with variables and pushed to listeners and text views
// when the locale or a value changes. Localization is static state shared by the whole program, so
// each test holds a FreshLocalization guard and sets up its own locales and tables. Lookups go
// from the selected locale to the first available one and then to the key. LocalizedString builds
// on them by filling in its variables and raising StringChanged, and LocalizedText carries the
// result into a Text.
const Locale En{"en", "English"};
const Locale Zh{"zh-Hans", "简体中文"};

class Localized : public ::testing::Test {
protected:
    void SetUp() override {
        // Order matters: En comes first, which makes it the fallback for entries that the selected
        // locale lacks.
        Localization::SetAvailableLocales({En, Zh});
        Localization::AddEntries("UI", "en",
                                 {{"Play", "Play"}, {"Score", "Score: {score} / {best}"}, {"OnlyEn", "only"}});
        Localization::AddEntries("UI", "zh-Hans", {{"Play", "开始游戏"}, {"Score", "分数: {score} / {best}"}});
        Localization::SetSelectedLocale(En);
    }
    test::FreshLocalization localization_;
};

TEST_F(Localized, EntriesFallBackToTheFirstLocaleThenToTheKey) {
    Localization::SetSelectedLocale(Zh);
    EXPECT_EQ(Localization::GetString("UI", "Play"), "开始游戏");
    EXPECT_EQ(Localization::GetString("UI", "OnlyEn"), "only");
    EXPECT_EQ(Localization::GetString("UI", "Missing"), "Missing");
    EXPECT_EQ(Localization::GetString("NoTable", "Play"), "Play");
    // French has no table at all, so Play comes from English, the first available locale, and not
    // from Chinese, which was selected just before.
    Localization::SetSelectedLocale(Locale{"fr", "Français"});  // selectable, though not offered
    EXPECT_EQ(Localization::GetString("UI", "Play"), "Play");
}

// A plain TEST, because the Localized fixture selects English in SetUp and the empty code could
// then not be seen.
TEST(LocalizationCode, IsEmptyUntilALocaleIsSelectedThenFollowsTheSelection) {
    test::FreshLocalization fresh;
    EXPECT_EQ(Localization::SelectedLocaleCode(), "");
    Localization::SetSelectedLocale(Zh);
    EXPECT_EQ(Localization::SelectedLocaleCode(), "zh-Hans");
    Localization::SetSelectedLocale(En);
    EXPECT_EQ(Localization::SelectedLocaleCode(), "en");
}

TEST_F(Localized, SelectingTheSameLocaleTellsNoOne) {
    int changes = 0;
    Localization::SelectedLocaleChanged().Add(this, this, [&](const Locale&) { ++changes; });
    // SetUp already selected English, so this call is silent; of the three calls only the first
    // switch to Chinese counts.
    Localization::SetSelectedLocale(En);
    Localization::SetSelectedLocale(Zh);
    Localization::SetSelectedLocale(Zh);
    EXPECT_EQ(changes, 1);
    // The handler refers to a local counter, while the event is static and outlives this test, so
    // it must be removed before returning.
    Localization::SelectedLocaleChanged().RemoveAll(this);
}

TEST_F(Localized, FormatFillsNamedVariablesOnly) {
    // The value of name looks like a placeholder itself, which lets a case below catch a second
    // pass over inserted text.
    std::map<std::string, std::shared_ptr<IVariable>, std::less<>> vars{
        {"score", std::make_shared<Variable<int>>(42)},
        {"name", std::make_shared<Variable<std::string>>("{score}")},
    };
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"Score: {score}", "Score: 42"},
        {"{score}{score}", "4242"},
        {"{{score}} is literal", "{score} is literal"},
        {"{unknown} stays", "{unknown} stays"},
        {"open { brace", "open { brace"},
        {"{not a name}", "{not a name}"},
        {"{}", "{}"},
        {"trailing {", "trailing {"},
        // A value is inserted as text, never read as a pattern again.
        {"hi {name}", "hi {score}"},
        {"分数: {score}", "分数: 42"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalizedString::Format(c.pattern, vars), c.expected) << c.pattern;
}

TEST_F(Localized, StringsFormatAgainWhenTheLocaleOrAVariableChanges) {
    auto score = std::make_shared<Variable<int>>(10);
    auto best = std::make_shared<Variable<int>>(99);
    std::vector<std::string> seen;
    {
        // The inner scope ends the string's life while both variables and the static locale event
        // live on, so the changes made after it test that it has unsubscribed.
        LocalizedString s{"UI", "Score"};
        s.StringChanged.Add(this, this, [&](const std::string& t) { seen.push_back(t); });
        s.Add("score", score);
        s.Add("best", best);
        EXPECT_EQ(s.GetLocalizedString(), "Score: 10 / 99");
        // Drops any text sent while the variables were being added, so that only the changes below
        // are compared.
        seen.clear();
        score->SetValue(15);
        score->SetValue(15);  // no change, no new text
        Localization::SetSelectedLocale(Zh);
        best->SetValue(100);
        // Four value or locale changes are tried but one repeats 15, leaving three texts. Each is
        // built whole from the current state: the Chinese one keeps score 15, and the last one
        // keeps Chinese.
        EXPECT_EQ(seen, (std::vector<std::string>{"Score: 15 / 99", "分数: 15 / 99", "分数: 15 / 100"}));
    }
    // Gone, the string hears nothing more (and nothing dangles).
    seen.clear();
    score->SetValue(16);
    Localization::SetSelectedLocale(En);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Localized, ObservedVariableFollowsItsSource) {
    // A stand-in with the shape of the profile's score observers.
    struct Counter {
        int value = 3;
        int GetSourceValue() const { return value; }
        Event<Counter&> ValueChanged;
        void Set(int v) {
            // The value is stored before the event is raised, so a listener calling GetSourceValue
            // sees the new one; the other way round it would read the old 3.
            value = v;
            ValueChanged.Invoke(*this);
        }
    };
    auto var = std::make_shared<ObservedVariable<Counter>>();
    LocalizedString s{"UI", "Score"};
    s.Add("score", var);
    s.Add("best", std::make_shared<Variable<int>>(7));
    std::string last;
    s.StringChanged.Add(this, this, [&](const std::string& t) { last = t; });
    // Only the source is touched, never the string. The change travels from the counter through
    // the variable to the string, which formats 12 beside the fixed 7.
    var->source.Set(12);
    EXPECT_EQ(last, "Score: 12 / 7");
}

class LocalizedView : public uitest::UiFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because the test needs its canvas for the label.
        UiFixture::SetUp();
        Localization::SetAvailableLocales({En, Zh});
        Localization::AddEntries("UI", "en", {{"Play", "Play"}});
        Localization::AddEntries("UI", "zh-Hans", {{"Play", "开始游戏"}});
        Localization::SetSelectedLocale(En);
    }
    test::FreshLocalization localization_;
};

TEST_F(LocalizedView, TextViewFollowsTheLocaleWhileActive) {
    RectTransform* rt = Box("Label", nullptr, {960, 540}, {400, 100});
    Text* text = rt->gameObject().AddComponent<Text>();
    // Added after the Text it writes to. No frame is run anywhere in this test, so the text has to
    // be set at once on adding, on a locale change and on reactivation.
    rt->gameObject().AddComponent<LocalizedText>("UI", "Play");
    EXPECT_EQ(text->text, "Play");
    Localization::SetSelectedLocale(Zh);
    EXPECT_EQ(text->text, "开始游戏");

    rt->gameObject().SetActive(false);
    Localization::SetSelectedLocale(En);
    EXPECT_EQ(text->text, "开始游戏");  // inactive: left alone
    rt->gameObject().SetActive(true);
    EXPECT_EQ(text->text, "Play");  // and brought up to date when shown again
}

}  // namespace
