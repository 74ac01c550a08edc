#pragma once
// The UI's event system: which object is selected (keyboard and game-controller navigation
// move the selection; submit presses it).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {

class EventSystem : public Component {
public:
    static EventSystem* current() { return current_.Get(); }

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* object) { selected_ = object; }

    void Awake() override {
        if (!current_) current_ = this;
    }
    void OnDestroy() override {
        if (current_.Get() == this) current_.Reset();
    }

private:
    static inline Ref<EventSystem> current_;
    Ref<GameObject> selected_;
};

}  // namespace engine
