/*
 * Builds the settings window in code: a panel with a title, three volume sliders, six switches, a
 * pair of mouse choices and two buttons. Sliders and switches come from small tables, and one loop
 * per table creates each control, connects its change event to an operation of the window and
 * stores the control in the window's own field. Data therefore runs both ways: the window reaches
 * its controls through those fields, and the controls report back through the events.
 */
#include "content/SettingsPopup.h"

#include "content/UiKit.h"
#include "game/settings/SettingsWindow.h"

namespace content {

using namespace ui;
using engine::Vec2;
using Align = engine::Text::HorizontalAlign;

// Sets no slider or switch value; the controls are only created and bound here.
game::SettingsWindow* AddSettingsWindow(engine::Transform* canvas, bool socketChangeable) {
    engine::RectTransform* panel = nullptr;
    auto* w = AddWindow<game::SettingsWindow>(canvas, "SettingsWindow", {1460, 960}, {}, panel);
    // AddWindow must have filled in panel by now, as it is null until then and everything below is
    // parented to it.
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", "SettingsTitle", {0, 405}, {1000, 90}, 66);

    // Volumes: a label on the left, the slider on the right.
    struct SliderRow {
        const char* key;
        // A reference to the window's own field, so assigning row.field in the loop fills the
        // window itself, not a copy in the table.
        engine::Ref<engine::Slider>& field;
        void (game::SettingsWindow::*op)(float);
    };
    SliderRow sliders[] = {
        {"MasterVolume", w->MasterVolume, &game::SettingsWindow::SetMasterVolume},
        {"MusicVolume", w->MusicVolume, &game::SettingsWindow::SetMusicVolume},
        {"SoundVolume", w->SoundVolume, &game::SettingsWindow::SetSoundVolume},
    };
    float y = 300;
    for (SliderRow& row : sliders) {
        AddLabel(p, row.key, row.key, {-420, y}, {460, 70}, 40, palette::Ink, Align::Left);
        engine::Slider* s = AddSlider(p, std::string(row.key) + "Slider", {170, y}, 780);
        s->onValueChanged.Add(w, row.op);
        row.field = s;
        // Rows run downwards: 300, 216, 132.
        y -= 84;
    }

    // Switches in two columns: label, then the switch at the column's right end.
    struct SwitchRow {
        const char* key;
        engine::Ref<engine::Toggle>& field;
        void (game::SettingsWindow::*op)(bool);
        Vec2 at;  // the switch's centre
    };
    const float leftSwitch = -70, rightSwitch = 600, top = 30, step = 92;
    SwitchRow switches[] = {
        {"Tutorial", w->TutorialEnabled, &game::SettingsWindow::ToggleTutorial, {leftSwitch, top}},
        {"Highlight", w->HighlightEnabled, &game::SettingsWindow::ToggleHighlight, {leftSwitch, top - step}},
        {"Dropline", w->DroplineEnabled, &game::SettingsWindow::ToggleDropline, {leftSwitch, top - 2 * step}},
        {"HorizontalDropVelocity",
         w->HorizontalDropVelocityEnabled,
         &game::SettingsWindow::ToggleHorizontalDropVelocity,
         {leftSwitch, top - 3 * step}},
        {"Socket", w->SocketEnabled, &game::SettingsWindow::ToggleSocket, {rightSwitch, top}},
        {"MouseControl", w->MouseControlEnabled, &game::SettingsWindow::ToggleMouseControl, {rightSwitch, top - step}},
    };
    for (SwitchRow& row : switches) {
        // The offset is taken from the switch, so both columns share it: a switch at -70 has its
        // label at -400, one at 600 at 270.
        AddLabel(p, row.key, row.key, {row.at.x - 330, row.at.y}, {520, 70}, 34, palette::Ink, Align::Left);
        engine::Toggle* t = AddSwitch(p, std::string(row.key) + "Switch", row.at);
        t->onValueChanged.Add(w, row.op);
        row.field = t;
    }
    // At -14, the hint falls between the Socket row at 30 and the MouseControl row at -62.
    AddLabel(p, "SocketHint", "SocketHint", {rightSwitch - 330, top - 44}, {520, 40}, 24, palette::InkSoft,
             Align::Left);

    // Drag or follow: a choice of one under mouse control.
    float choiceY = top - 2 * step;
    // The row is at 30 - 2 * 92 = -154, the right column's first free place below MouseControl.
    engine::Toggle* drag = AddChoice(p, "MouseDragChoice", {rightSwitch - 560, choiceY});
    AddLabel(p, "MouseDrag", "MouseDrag", {rightSwitch - 400, choiceY}, {220, 60}, 34, palette::Ink, Align::Left);
    engine::Toggle* follow = AddChoice(p, "MouseFollowChoice", {rightSwitch - 200, choiceY});
    AddLabel(p, "MouseFollow", "MouseFollow", {rightSwitch - 40, choiceY}, {220, 60}, 34, palette::Ink, Align::Left);
    drag->onValueChanged.Add(w, &game::SettingsWindow::ToggleMouseDrag);
    follow->onValueChanged.Add(w, &game::SettingsWindow::ToggleMouseFollow);
    w->MouseDragEnabled = drag;
    w->MouseFollowEnabled = follow;

    // Has to follow the switch loop, which is what fills SocketEnabled.
    w->SocketEnabled->SetInteractable(socketChangeable);

    engine::Button* cancel = AddButton(p, "Cancel", "Cancel", {-220, -385}, {380, 100}, ButtonStyle::Secondary);
    engine::Button* apply = AddButton(p, "Apply", "Apply", {220, -385}, {380, 100});
    cancel->onClick.Add(w, &game::SettingsWindow::Cancel);
    cancel->cancels = true;
    apply->onClick.Add(w, &game::SettingsWindow::Apply);
    return w;
}

}  // namespace content
