#pragma once
// The base of every controller that exists once for the whole run. The first instance to be
// created becomes Instance and survives scene loads; any later copy (the one each scene brings
// along, so that every scene can be the first) destroys its whole object at creation and takes
// no further part.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace game {

template <class T>
class SingletonPersistent : public engine::Component {
public:
    static T* Instance() { return instance_.Get(); }

    void Awake() override { Initialize(); }
    void OnDestroy() override { Teardown(); }

protected:
    // The creation step; deriving classes that override Awake call this first.
    virtual void Initialize() {
        if (instance_) {
            engine::Destroy(&gameObject());
            duplicate_ = true;
            return;
        }
        instance_ = static_cast<T*>(this);
        // Only a root can survive loads; a singleton placed under another object takes its
        // root along.
        engine::Transform* root = &transform();
        while (root->parent()) root = root->parent();
        engine::DontDestroyOnLoad(&root->gameObject());
    }
    // The tear-down step.
    virtual void Teardown() {
        if (instance_.Get() == static_cast<T*>(this)) instance_.Reset();
    }
    // True for a copy that found a live instance and destroyed itself.
    bool IsDuplicate() const { return duplicate_; }

private:
    static inline engine::Ref<T> instance_;
    bool duplicate_ = false;
};

}  // namespace game
