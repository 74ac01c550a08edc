#pragma once
// Every change of scene goes through the scene controller: the overlay fades in, listeners
// hear that the scene is about to change, the scene's own singletons are destroyed when the
// scene changes, the new scene loads in the background, listeners hear that it is there, the
// overlay fades out and the new scene's start-up animations play.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/scenes/SingletonPersistent.h"

namespace game {

struct Character;  // the play field's character record
class OverlayController;

class SceneController : public SingletonPersistent<SceneController> {
public:
    using Context = std::vector<std::any>;

    // Set at the start of every load: the requested scene differs from the one being left.
    // False until the first load, so the first scene of a run never counts as different.
    bool IsDifferentScene = false;
    // The character chosen for play; kept here because this component outlives scenes.
    std::shared_ptr<const Character> CurrentCharacter;
    std::vector<engine::Ref<engine::GameObject>> SceneSingletons;
    // (name of the scene being left, name of the scene requested)
    engine::Event<const std::string&, const std::string&> OnSceneChange;
    // (name of the scene just loaded)
    engine::Event<const std::string&> OnSceneChanged;

    // The first enabled overlay among those on this object or its children that are active
    // (which those are is looked up again only after an object tree changed; menus ask every
    // frame).
    OverlayController* Overlay() const;
    bool IsTransition() const;
    const Context& GetContext() const { return context_; }
    void SetContext(Context c) { context_ = std::move(c); }
    std::string CurrentScene() const;

    // Requests a change to the named scene; returns at once, the change runs over the
    // following frames. Dropped while the overlay is fading (or without an overlay): false.
    bool LoadScene(const std::string& sceneName, Context context = {});
    engine::Routine LoadSceneInternal(std::string sceneName, Context context);
    // Fades the overlay out, then plays the scene's start-up animations.
    void InitializeScene(const std::string& sceneName);
    void RegisterSceneSingleton(engine::GameObject* object);

    void Start() override;

private:
    Context context_;
    mutable std::vector<OverlayController*> overlays_;
    mutable uint64_t overlaysAtVersion_ = ~uint64_t{0};  // a version no tree has
};

}  // namespace game
