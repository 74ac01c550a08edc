#pragma once
// A scene owns its game objects. Scenes are built by builders registered by name; the scene
// manager loads them in the background over frames, the new scene replacing the loaded one.
// One persistent scene holds the objects that survive loads.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool IsPersistent() const { return persistent_; }
    bool IsLive() const { return live_; }

    // A new object; a root of this scene, or a child of `parent` (which must belong to it).
    // In a live scene it is live at once: components added to it wake immediately.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    std::vector<GameObject*> RootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }

    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (!includeInactive && !o->activeInHierarchy()) continue;
            for (auto* c : o->GetComponents<T>()) out.push_back(c);
        }
        return out;
    }
    GameObject* FindWithTag(std::string_view tag) const;
    GameObject* Find(std::string_view name) const;

    // Engine bookkeeping.
    void SetLive(bool v) { live_ = v; }
    std::unique_ptr<GameObject> Release(GameObject* o);
    void Adopt(std::unique_ptr<GameObject> o);

private:
    std::string name_;
    bool persistent_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

// The result of a background load; done once the new scene has replaced the old one.
struct AsyncOperation {
    std::string sceneName;
    bool isDone = false;
    float progress = 0;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    void Register(const std::string& name, Builder builder);
    bool Has(const std::string& name) const { return builders_.count(name) != 0; }

    Scene& ActiveScene() { return *active_; }
    Scene& PersistentScene() { return *persistent_; }
    const std::string& ActiveSceneName() const { return active_->name(); }

    // Loads a scene over the next frames. Unknown names log an error and never complete.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    // Replaces the active scene at once (the first scene of a run, tests).
    void LoadScene(const std::string& name);
    // Runs `action` once, when the next scene replaces the active one: after the old scene's
    // objects are gone and before any of the new scene's wakes. What the new scene finds then
    // (the random generator's state) is what a run that began with that scene finds. A later
    // call replaces an action that has not run yet.
    void BeforeNextActivation(std::function<void()> action) { beforeActivation_ = std::move(action); }

    // The scene new root objects go to: the one being built while a builder runs.
    Scene& SceneForNewObjects() { return building_ ? *building_ : *active_; }

    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        auto out = persistent_->FindObjectsOfType<T>(includeInactive);
        auto more = active_->FindObjectsOfType<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    GameObject* FindWithTag(std::string_view tag) const;

    // Engine bookkeeping: one step of the background load, run at the end of each frame.
    void ProgressLoads();
    SceneManager();
    ~SceneManager();

private:
    std::unique_ptr<Scene> Build(const std::string& name);
    void Replace(std::unique_ptr<Scene> next);

    std::map<std::string, Builder> builders_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    Scene* building_ = nullptr;
    std::function<void()> beforeActivation_;

    struct Pending {
        std::shared_ptr<AsyncOperation> op;
        std::unique_ptr<Scene> built;
    };
    std::vector<Pending> pending_;
};

// Creates an object in the scene that takes new objects (see SceneManager::SceneForNewObjects),
// or as a child of `parent` in the parent's scene.
GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

}  // namespace engine
