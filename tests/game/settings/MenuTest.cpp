// Menus and focus: entries gathered without the excluded ones, the focus marker following the
// event system's selection, the selection pulled back when it leaves the primary menu, the title
// menu standing still while a popup is open, and the language switch.
#include <gtest/gtest.h>

#include "engine/platform/Localization.h"
#include "game/scenes/NativeAdvertising.h"
#include "tests/support/Guards.h"
#include "tests/support/PopupFixture.h"

using namespace popuptest;

namespace {

// Starts each test in the title scene with its menu at hand.
class Menus : public PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        Start("Menu");
        home_ = Find<HomeMenu>();
        ASSERT_NE(home_, nullptr);
    }
    // Looks at the marker's own active flag, not at its parents. An entry without a marker counts
    // as unfocused, but the entry must carry a MenuComponent, since that pointer is used
    // unchecked.
    static bool Focused(Selectable* entry) {
        GameObject* focus = entry->gameObject().GetComponent<MenuComponent>()->Focus();
        return focus && focus->activeSelf();
    }
    Selectable* Entry(size_t i) const { return home_->Selectables.at(i).Get(); }
    // Valid only while the first title scene is loaded; after a scene change the menu has to be
    // looked up again.
    HomeMenu* home_ = nullptr;
};

TEST_F(Menus, GathersItsEntriesWithoutTheExcludedOnes) {
    // The exact count matters: the Language button is a child of this menu too and must not be
    // among its entries.
    ASSERT_EQ(home_->Selectables.size(), 2u);
    EXPECT_EQ(Entry(0)->gameObject().name, "Play");
    EXPECT_EQ(Entry(1)->gameObject().name, "Settings");
    EXPECT_EQ(home_->SelectedSelectable.Get(), Entry(0));
    // The first frame put the selection and the focus marker on the first entry.
    EXPECT_EQ(Selected(), &Entry(0)->gameObject());
    EXPECT_TRUE(Focused(Entry(0)));
    EXPECT_FALSE(Focused(Entry(1)));
}

TEST_F(Menus, TheFocusFollowsTheSelection) {
    // Changes the event system behind the menu's back; the menu notices in the next frame, hence
    // the Settle.
    EventSystem::current()->SetSelectedGameObject(&Entry(1)->gameObject());
    Settle(1);
    EXPECT_EQ(home_->SelectedSelectable.Get(), Entry(1));
    EXPECT_TRUE(Focused(Entry(1)));
    EXPECT_FALSE(Focused(Entry(0)));
}

TEST_F(Menus, AClearedSelectionIsPutBackOnTheFocusedEntry) {
    // The second entry is used because falling back to the first would otherwise look the same as
    // restoring the focus.
    home_->SetSelectable(Entry(1));
    EventSystem::current()->SetSelectedGameObject(nullptr);
    Settle(1);
    EXPECT_EQ(Selected(), &Entry(1)->gameObject());
    EXPECT_TRUE(Focused(Entry(1)));
}

TEST_F(Menus, AnExcludedEntryCanBeClickedButNeverTakesTheFocus) {
    Button* language = nullptr;
    for (auto* b : home_->gameObject().GetComponentsInChildren<Button>())
        if (b->gameObject().name == "Language") language = b;
    ASSERT_NE(language, nullptr);
    int clicks = 0;
    language->onClick.Add(this, this, [&] { ++clicks; });
    // Goes through a real pointer press and release at the button's centre, so the hit test and
    // the change of selection happen as they would for a player.
    Vec2 at = language->gameObject().GetComponent<RectTransform>()->ScreenBounds().center();
    EventSystem::current()->PointerDown(at);
    EventSystem::current()->PointerUp(at);
    EXPECT_EQ(clicks, 1);
    Settle(1);
    EXPECT_EQ(Selected(), &Entry(0)->gameObject());  // pulled back to the focused entry
    EXPECT_FALSE(Focused(language));
}

TEST_F(Menus, AnEntryOfAnotherMenuChangesNothing) {
    PopupWindow* credits = Popups().Credits();
    // The entry is a real one, but belongs to the credits window. Both it and null must leave the
    // menu's entry and the selection as they were.
    home_->SetSelectable(credits->Selectables.front().Get());
    EXPECT_EQ(home_->SelectedSelectable.Get(), Entry(0));
    EXPECT_EQ(Selected(), &Entry(0)->gameObject());
    home_->SetSelectable(nullptr);
    EXPECT_EQ(home_->SelectedSelectable.Get(), Entry(0));
}

TEST_F(Menus, TheTitleMenuStandsStillWhileAPopupIsOpen) {
    home_->Settings();
    PopupWindow* settings = Popups().Settings();
    EXPECT_FALSE(home_->IsPrimary());
    EXPECT_TRUE(settings->IsPrimary());
    // Selecting a title entry meanwhile moves neither focus, and the popup takes it back.
    EventSystem::current()->SetSelectedGameObject(&Entry(1)->gameObject());
    Settle(1);
    EXPECT_EQ(home_->SelectedSelectable.Get(), Entry(0));
    // The primary menu decides: the settings window puts the selection on its own entry, while the
    // title menu keeps its first entry for later.
    EXPECT_EQ(Selected(), &settings->SelectedSelectable->gameObject());
    EventSystem::current()->SetSelectedGameObject(nullptr);
    Settle(1);
    EXPECT_EQ(Selected(), &settings->SelectedSelectable->gameObject());

    Popups().Hide({PopupType::Settings});
    EXPECT_TRUE(home_->IsPrimary());
    Settle(1);
    EXPECT_EQ(Selected(), &Entry(0)->gameObject());  // the title menu takes its focus back
}

TEST_F(Menus, TheTitleMenuIsNotPrimaryWhileTheOverlayFades) {
    // The transition begins within this call, so the checks below hold before any frame has run.
    home_->PlayGame();
    EXPECT_TRUE(SceneController::Instance()->IsTransition());
    EXPECT_FALSE(home_->IsPrimary());
    EXPECT_EQ(Selected(), nullptr);  // the fade cleared it, and nobody pulls it back
    Settle(1);
    // A frame has passed, and with no primary menu the selection stays empty.
    EXPECT_EQ(Selected(), nullptr);
}

TEST_F(Menus, FocusMarkersTellTheirAnimatorWhichWayRound) {
    // Both directions are tried, so a fixed value in the animator can't pass.
    for (bool reverse : {false, true}) {
        RectTransform* entry = CreateUiObject("Entry", &home_->transform());
        auto* mc = entry->gameObject().AddComponent<MenuComponent>();
        RectTransform* marker = CreateUiObject("Marker", &entry->transform());
        marker->gameObject().SetActive(false);
        marker->gameObject().AddComponent<ButtonFocusComponent>()->Reverse = reverse;
        auto* animator = CreateUiObject("Art", &marker->transform())->gameObject().AddComponent<Animator>();
        // Preset to the opposite, so the match below proves that SetFocus wrote it. The animator
        // sits on a child of the marker, not on the marker itself.
        animator->SetBool("Reverse", !reverse);
        EXPECT_EQ(mc->Focus(), &marker->gameObject());  // found though inactive
        mc->SetFocus(true);
        EXPECT_TRUE(marker->gameObject().activeSelf());
        EXPECT_EQ(animator->GetBool("Reverse"), reverse);
        mc->SetFocus(false);
        EXPECT_FALSE(marker->gameObject().activeSelf());
    }
}

TEST_F(Menus, TheButtonsOfTheTitleMenu) {
    int ads = 0;
    // Adds 1 for a call with true and 0 for one with false, so the total counts only requests to
    // show.
    NativeAdvertising::SetHandler([&](bool show) { ads += show; });
    home_->Credits();
    EXPECT_TRUE(Popups().IsActive(PopupType::Credits));
    Popups().CloseAll();
    home_->PlayGame();
    EXPECT_EQ(ads, 1);
    // Leaves enough frames for the fade and the load behind it to finish.
    Settle(60);
    EXPECT_EQ(engine_.scenes().ActiveSceneName(), "Main");
    // The handler refers to a local variable, so it must be gone before the test returns.
    NativeAdvertising::SetHandler(nullptr);

    Load("Menu");
    // The menu is looked up anew because home_ belonged to the scene that Main replaced.
    Find<HomeMenu>()->ExitGame();
    Settle(30);
    EXPECT_TRUE(engine_.QuitRequested());
}

TEST(ChangeLanguage, CyclesThroughTheAvailableLocales) {
    test::FreshLocalization localization;
    Localization::SetAvailableLocales({{"en", "English"}, {"zh-Hans", "简体中文"}, {"ja", "日本語"}});
    HomeMenu* menu = nullptr;
    Engine engine;
    // The menu pointer is filled in when the scene is built, so it's null until LoadScene has run.
    engine.scenes().Register("Menu", [&](Scene& s) { menu = s.CreateObject("Menu")->AddComponent<HomeMenu>(); });
    engine.scenes().LoadScene("Menu");
    // Gives "-" when no locale is selected, which no offered code equals.
    auto code = [] { return Localization::SelectedLocale().value_or(Locale{"-", ""}).code; };

    menu->ChangeLanguage();  // nothing selected yet: the first
    EXPECT_EQ(code(), "en");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        menu->ChangeLanguage();
        seen.push_back(code());
    }
    // Starting from "en", three steps visit the other two and wrap round to "en".
    EXPECT_EQ(seen, (std::vector<std::string>{"zh-Hans", "ja", "en"}));
    Localization::SetSelectedLocale({"fr", "Français"});  // not offered: counts as before the first
    menu->ChangeLanguage();
    EXPECT_EQ(code(), "en");
    Localization::SetAvailableLocales({});
    menu->ChangeLanguage();  // nothing offered: nothing changes
    EXPECT_EQ(code(), "en");
}

}  // namespace
