/*
 * Works out which state a control is in, where a directional move from it leads, and how the state
 * shows. A move runs from OnMove through Neighbour, which applies the navigation mode, to
 * FindSelectable, which scores the other controls in the shared instance list; Select then hands
 * the winner to the event system. Pointer callbacks here only set flags, and Update turns flags,
 * selection and interactability into tint and scale.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Registry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// The screen rectangle of a control: of its RectTransform, or a point at its position.
Rect BoundsOf(const Selectable& s) {
    if (auto* rt = s.gameObject().GetComponent<RectTransform>()) return rt->ScreenBounds();
    Vec2 p = s.transform().position();
    return {p.x, p.y, 0, 0};
}

// Where a move leaves a rectangle: the middle of its edge in the direction of the move.
Vec2 EdgePoint(const Rect& r, Vec2 dir) {
    Vec2 c = r.center();
    if (dir.SqrMagnitude() == 0) return c;
    // Distances along dir to the side edges and to the top or bottom edge; the smaller is where
    // the move leaves. A component near zero gets a huge distance instead of a division by zero.
    // For a 100 by 40 rectangle and dir (0.6, 0.8) they are 83.3 and 25, which gives a point (15,
    // 20) from the centre, on the top edge.
    float sx = std::abs(dir.x) > 1e-6f ? (r.width / 2) / std::abs(dir.x) : 1e30f;
    float sy = std::abs(dir.y) > 1e-6f ? (r.height / 2) / std::abs(dir.y) : 1e30f;
    return c + dir * std::min(sx, sy);
}

constexpr float ScaleEaseSeconds = 0.1f;
}  // namespace

Selectable::Selectable() { InstanceList<Selectable>::Add(this); }

// The list holds raw pointers, so a control must leave it here or FindSelectable would read a
// destroyed object.
Selectable::~Selectable() { InstanceList<Selectable>::Remove(this); }

const std::vector<Selectable*>& Selectable::All() { return InstanceList<Selectable>::Items(); }

bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    // Only the list of groups is cached. Their flags are read afresh below, so switching a group
    // takes effect without a hierarchy change.
    if (groupsAtVersion_ != GameObject::HierarchyVersion()) {
        groups_.clear();
        for (const Transform* t = &transform(); t; t = t->parent())
            for (auto& c : t->gameObject().Components())
                if (const CanvasGroup* g = ComponentAs<CanvasGroup>(c.get())) groups_.push_back(g);
        groupsAtVersion_ = GameObject::HierarchyVersion();
    }
    // As CanvasGroup::InteractableOf: a disabled group has no say.
    for (const CanvasGroup* g : groups_)
        if (g->enabled() && !g->interactable) return false;
    return true;
}

GraphicRaycaster* Selectable::layer() const { return GraphicRaycaster::LayerOf(gameObject()); }

bool Selectable::IsNavigable() const {
    if (!EngineState().awoken || EngineState().destroyRequested || gameObject().IsDestroyRequested()) return false;
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    // A control with no raycaster above it has no layer that could switch it off.
    GraphicRaycaster* l = layer();
    return !l || l->isActiveAndEnabled();
}

bool Selectable::IsSelected() const {
    EventSystem* es = EventSystem::current();
    return es && es->currentSelectedGameObject() == &gameObject();
}

Selectable::State Selectable::CurrentState() const {
    // The order settles overlaps: a selected control that is held down reads Pressed, and a
    // selected one under the pointer reads Selected. Disabled comes first so that a remaining
    // pressed or hovered flag does not show.
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (IsSelected()) return State::Selected;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

Selectable* Selectable::FindSelectable(Vec2 direction) const {
    Vec2 dir = direction.Normalized();
    if (dir.SqrMagnitude() == 0) return nullptr;
    Vec2 from = EdgePoint(BoundsOf(*this), dir);
    // Null when there is no raycaster above; the layer test below is then off and controls of
    // every layer compete.
    GraphicRaycaster* mine = layer();
    Selectable* best = nullptr;
    float bestScore = -1;
    for (Selectable* s : All()) {
        if (s == this || !s->IsNavigable() || s->navigation.mode == Navigation::Mode::None) continue;
        // Moves stay within the layer they start in: a popup's entries lead to each other, not
        // to the menu beneath.
        if (mine && s->layer() != mine) continue;
        Vec2 to = BoundsOf(*s).center() - from;
        float along = Vec2::Dot(dir, to);
        if (along <= 0) continue;
        // Near and straight ahead beats far or off to the side.
        float score = along / std::max(to.SqrMagnitude(), 1e-6f);
        // The score falls with distance and with angle: a centre 100 straight ahead scores 100 /
        // 10000 = 0.01, one at 100 ahead and 100 aside 100 / 20000 = 0.005. On a tie the control
        // earlier in the list stays.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

Selectable* Selectable::Neighbour(MoveDirection d) const {
    using Mode = Navigation::Mode;
    const Navigation& n = navigation;
    bool horizontal = d == MoveDirection::Left || d == MoveDirection::Right;
    switch (n.mode) {
        case Mode::None:
            return nullptr;
        case Mode::Explicit: {
            const Ref<Selectable>* target = d == MoveDirection::Left    ? &n.selectOnLeft
                                            : d == MoveDirection::Right ? &n.selectOnRight
                                            : d == MoveDirection::Up    ? &n.selectOnUp
                                                                        : &n.selectOnDown;
            // An unset or unusable target ends the move; no search takes its place.
            Selectable* s = target->Get();
            return s && s->IsNavigable() ? s : nullptr;
        }
        // This mode and Vertical only reject the other axis. What passes runs the same search as
        // Automatic.
        case Mode::Horizontal:
            if (!horizontal) return nullptr;
            break;
        case Mode::Vertical:
            if (horizontal) return nullptr;
            break;
        case Mode::Automatic:
            break;
    }
    Vec2 dir = d == MoveDirection::Left    ? Vec2{-1, 0}
               : d == MoveDirection::Right ? Vec2{1, 0}
               : d == MoveDirection::Up    ? Vec2{0, 1}
                                           : Vec2{0, -1};
    return FindSelectable(dir);
}

Selectable* Selectable::FindSelectableOnLeft() const { return Neighbour(MoveDirection::Left); }
Selectable* Selectable::FindSelectableOnRight() const { return Neighbour(MoveDirection::Right); }
Selectable* Selectable::FindSelectableOnUp() const { return Neighbour(MoveDirection::Up); }
Selectable* Selectable::FindSelectableOnDown() const { return Neighbour(MoveDirection::Down); }

void Selectable::Select() {
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&gameObject());
}

void Selectable::OnMove(MoveDirection direction) {
    if (Selectable* next = Neighbour(direction)) next->Select();
}

void Selectable::OnPointerDown(Vec2) { pressed_ = true; }
void Selectable::OnPointerUp(Vec2) { pressed_ = false; }

void Selectable::OnDisable() {
    // Cleared so that the control does not come back pressed or highlighted when it is enabled
    // again.
    pressed_ = false;
    hovered_ = false;
}

void Selectable::Update() { ApplyState(); }

void Selectable::ApplyState() {
    State state = CurrentState();
    bool disabled = state == State::Disabled;
    // Greyed out shows on the whole control; the other states tint the target graphic only.
    if (disabled != disabledTinted_) {
        for (Graphic* g : gameObject().GetComponentsInChildren<Graphic>(true))
            g->stateTint = disabled ? colors.disabled : Color{};
        disabledTinted_ = disabled;
    }
    if (Graphic* target = targetGraphic.Get()) {
        switch (state) {
            case State::Normal:
                target->stateTint = colors.normal;
                break;
            case State::Highlighted:
                target->stateTint = colors.highlighted;
                break;
            case State::Pressed:
                target->stateTint = colors.pressed;
                break;
            case State::Selected:
                target->stateTint = colors.selected;
                break;
            case State::Disabled:
                target->stateTint = colors.disabled;
                break;
        }
    }
    if (selectedScale != 1) {
        float goal = state == State::Selected || state == State::Pressed ? selectedScale : 1.0f;
        Vec2 s = transform().localScale();
        // The share of the remaining gap closed in this call: 0.02 s gives 0.2, so a scale of 1
        // heading for 1.2 becomes 1.04. A frame of 0.1 s or more lands on the goal.
        float k = Clamp01(Time::unscaledDeltaTime() / ScaleEaseSeconds);
        float next = Lerp(s.x, goal, k);
        // Closing a share of the gap only creeps towards the goal, so the last thousandth is
        // snapped and the writes below can stop.
        if (std::abs(next - goal) < 1e-3f) next = goal;
        // A control at rest leaves its transform's change stamp alone.
        if (next != s.x || next != s.y) transform().SetLocalScale({next, next});
    }
}

}  // namespace engine
