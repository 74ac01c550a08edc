/*
 * Swaps between two panels, a document menu and a reader, and lays out the reader's text. A menu
 * button loads its document into content_; ShowLines wraps it and gives the text view only the
 * lines that fit at the scrollbar's position. Update repeats that layout when the text, the scroll
 * value or the view's size differs from what ShowLines last recorded. Opening and closing also
 * move the UI selection, with returnTo_ and openedFrom_ holding the places to go back to.
 */
#include "game/ads/ExtraInfoModule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/TextResources.h"
#include "engine/render/Font.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace game {

void ExtraInfoModule::Awake() {
    if (instance_ && instance_.Get() != this) {
        engine::Destroy(&gameObject());
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(&gameObject());
    auto child = [this](const char* name) -> engine::GameObject* {
        engine::Transform* t = transform().Find(name);
        return t ? &t->gameObject() : nullptr;
    };
    // Replaces whatever the fields held: the panels are found by child name, and a name that is
    // not found leaves the reference empty.
    extraInfoPanel = child("ExtraInfoPanel");
    showInfoPanel = child("ShowInfoPanel");

    if (auto* menu = extraInfoPanel.Get())
        for (const Document& d : Documents)
            if (engine::Transform* t = menu->transform().Find(d.Button))
                if (auto* b = t->gameObject().GetComponent<engine::Button>())
                    b->onClick.Add(this, d.Path.data(),
                                   [this, name = std::string(d.Button)] { OpenShowInfoPanel(name); });
    if (auto* b = btnCloseExtraInfoPanel.Get()) b->onClick.Add(this, &ExtraInfoModule::CloseExtraInfoPanel);
    if (auto* b = btnCloseShowInfoPanel.Get()) b->onClick.Add(this, &ExtraInfoModule::CloseShowInfoPanel);
}

void ExtraInfoModule::OnDestroy() {
    // A duplicate destroyed by Awake also comes through here and must not clear the live instance.
    if (instance_.Get() == this) instance_.Reset();
}

engine::GameObject* ExtraInfoModule::Selected() {
    auto* events = engine::EventSystem::current();
    return events ? events->currentSelectedGameObject() : nullptr;
}

void ExtraInfoModule::Select(engine::GameObject* object) {
    if (auto* events = engine::EventSystem::current()) events->SetSelectedGameObject(object);
}

engine::GameObject* ExtraInfoModule::DocumentButton(std::string_view name) const {
    auto* menu = extraInfoPanel.Get();
    engine::Transform* t = menu ? menu->transform().Find(std::string(name)) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

void ExtraInfoModule::ShowExtraInfoPanel() {
    ExtraInfoModule* live = Instance() ? Instance() : this;
    auto* menu = live->extraInfoPanel.Get();
    if (!menu) return;
    // Noted only while the menu is hidden; a repeated call would otherwise record a control inside
    // the menu as the place to return to.
    if (!menu->activeSelf()) live->returnTo_ = Selected();
    menu->SetActive(true);
    // Keys and pads work in the panel from its first document on, not on the menu beneath.
    live->Select(live->DocumentButton(Documents.front().Button));
}

void ExtraInfoModule::CloseExtraInfoPanel() {
    if (auto* menu = extraInfoPanel.Get()) menu->SetActive(false);
    // Back to the control that opened the panel; without it, the menu beneath takes its focus.
    engine::GameObject* back = returnTo_.Get();
    Select(back && back->activeInHierarchy() ? back : nullptr);
    returnTo_.Reset();
}

void ExtraInfoModule::OpenShowInfoPanel(const std::string& buttonName) {
    auto it =
        std::find_if(Documents.begin(), Documents.end(), [&](const Document& d) { return d.Button == buttonName; });
    // A failed lookup or load is only logged: the reader still opens, with content_ as it was,
    // which is empty after CloseShowInfoPanel.
    if (it == Documents.end()) {
        engine::Log::Error("未找到文本");
    } else if (auto text = engine::TextResources::Load(std::string(it->Path))) {
        SetContentString(*text);
        // Every document opens at its start.
        if (auto* bar = sbContentScrollbar.Get()) bar->SetValue(1);
    } else {
        engine::Log::Error("The text resource {0} is missing", it->Path);
    }
    openedFrom_ = DocumentButton(buttonName);
    if (auto* menu = extraInfoPanel.Get()) menu->SetActive(false);
    if (auto* reader = showInfoPanel.Get()) reader->SetActive(true);
    if (auto* back = btnCloseShowInfoPanel.Get()) Select(&back->gameObject());
}

void ExtraInfoModule::CloseShowInfoPanel() {
    if (auto* bar = sbContentScrollbar.Get()) {
        // The value goes first so that ShowLines records 1 as the position shown. The size is
        // reset here because ShowLines returns before touching it when the content is empty.
        bar->SetValue(1);
        bar->SetSize(1);
    }
    SetContentString("");
    if (auto* menu = extraInfoPanel.Get()) menu->SetActive(true);
    if (auto* reader = showInfoPanel.Get()) reader->SetActive(false);
    engine::GameObject* from = openedFrom_.Get();
    // With no button remembered, the selection falls back to the first document.
    Select(from ? from : DocumentButton(Documents.front().Button));
}

void ExtraInfoModule::SetContentString(const std::string& content) {
    content_ = content;
    ShowLines();
}

void ExtraInfoModule::Update() {
    auto* text = txtContent.Get();
    // A closed reader shows nothing: it is laid out when it opens, not in every frame of play.
    if (!text || !text->gameObject().activeInHierarchy()) return;
    auto* bar = sbContentScrollbar.Get();
    auto* rect = text->gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    engine::Vec2 size = rect->size();
    // The scrollbar is polled, so a drag, a resize or new text shows up as a difference, and a
    // frame without one skips the wrapping. The sizes start at -1 to force a first layout.
    if (content_ != shownContent_ || (bar && bar->value() != shownValue_) || size.x != shownWidth_ ||
        size.y != shownHeight_)
        ShowLines();
}

void ExtraInfoModule::ShowLines() {
    auto* text = txtContent.Get();
    if (!text) return;
    auto* bar = sbContentScrollbar.Get();
    auto* rect = text->gameObject().GetComponent<engine::RectTransform>();
    shownContent_ = content_;
    shownValue_ = bar ? bar->value() : 1;
    if (!rect || content_.empty()) {
        text->text = content_;
        return;
    }
    // The document laid out in canvas units at the view's font size; the view shows as many
    // lines as fit, from the line the scrollbar points at (1 is the top).
    engine::Vec2 size = rect->size();
    shownWidth_ = size.x;
    shownHeight_ = size.y;
    int px = std::max(1, static_cast<int>(std::lround(text->fontSize)));
    float lineHeight = engine::Font::Measure("Ag", px).y;
    // Keeps the division below from meeting a zero height.
    if (lineHeight <= 0) lineHeight = static_cast<float>(px);
    // A little narrower than the view, so that the view never wraps a laid-out line again at the
    // screen's own scale.
    std::vector<std::string> lines = engine::Text::WrapLines(content_, px, size.x * 0.97f);
    text->wrap = false;
    size_t visible = std::max<size_t>(1, static_cast<size_t>(size.y / lineHeight));
    size_t hidden = lines.size() > visible ? lines.size() - visible : 0;
    size_t first = static_cast<size_t>(std::lround((1.0f - shownValue_) * static_cast<float>(hidden)));
    first = std::min(first, hidden);
    if (bar)
        bar->SetSize(lines.empty() ? 1.0f
                                   : std::min(1.0f, static_cast<float>(visible) / static_cast<float>(lines.size())));
    std::string shown;
    for (size_t i = first; i < lines.size() && i < first + visible; ++i) {
        if (i > first) shown += '\n';
        shown += lines[i];
    }
    text->text = shown;
}

}  // namespace game
