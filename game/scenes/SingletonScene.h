#pragma once
// The base of controllers that live with one scene. Created like any singleton (so a reload of
// the same scene keeps the live one and the reloaded copy destroys itself), it registers its
// object with the scene controller when it starts, which destroys it when a different scene
// is loaded.
#include "game/scenes/SingletonPersistent.h"

namespace game {

void RegisterSceneSingleton(engine::GameObject* object);  // defined with SceneController

template <class T>
class SingletonScene : public SingletonPersistent<T> {
public:
    void Start() override { StartSingleton(); }

protected:
    // The start step; deriving classes that override Start call this.
    virtual void StartSingleton() { RegisterSceneSingleton(&this->gameObject()); }
};

}  // namespace game
