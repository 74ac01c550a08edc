/*
 * Keeps game objects in their scenes' owning lists and swaps whole scenes. A load runs a
 * registered builder on a fresh scene that is not yet live, then passes it to Replace, which
 * empties the old scene and activates the new one. LoadScene does both in one call, while
 * background loads wait in a queue that ProgressLoads advances one step per call. The persistent
 * scene is not touched by a swap.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

Scene::~Scene() {
    // Children are freed with the list; break the links first so no transform points at a
    // freed parent while the list unwinds.
    for (auto& o : objects_) o->SetScene(nullptr);
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name), this);
    GameObject* raw = obj.get();
    // While a builder runs live_ is false, so the object stays dormant until Replace sets its
    // flag.
    raw->SetLiveFlag(live_);
    objects_.push_back(std::move(obj));
    if (parent) raw->transform().SetParent(parent, false);
    return raw;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

// Moves out this one object only; its children are entries of their own in the list and stay
// behind. Returns null when the object is not held here.
std::unique_ptr<GameObject> Scene::Release(GameObject* o) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; });
    if (it == objects_.end()) return nullptr;
    auto out = std::move(*it);
    objects_.erase(it);
    out->SetScene(nullptr);
    return out;
}

void Scene::Adopt(std::unique_ptr<GameObject> o) {
    // Null only when an object's scene did not hold it: the two bookkeepings disagree.
    ORB_ASSERT(o != nullptr, "adopting an object its scene did not hold");
    if (!o) return;
    o->SetScene(this);
    objects_.push_back(std::move(o));
}

SceneManager::SceneManager()
    : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", true)), active_(std::make_unique<Scene>("", false)) {
    persistent_->SetLive(true);
    active_->SetLive(true);
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

std::unique_ptr<Scene> SceneManager::Build(const std::string& name) {
    auto scene = std::make_unique<Scene>(name, false);
    auto it = builders_.find(name);
    if (it == builders_.end()) return nullptr;
    // While this is set, SceneForNewObjects sends parentless objects to the scene under
    // construction instead of the active one.
    building_ = scene.get();
    it->second(*scene);
    building_ = nullptr;
    return scene;
}

void SceneManager::Replace(std::unique_ptr<Scene> next) {
    Engine& engine = Engine::Current();
    // Unload the old scene: every object's steps end here, roots first with their trees.
    for (GameObject* root : active_->RootObjects()) engine.DestroyImmediate(root);
    // The slot is emptied before the action runs, so the action can itself register one for the
    // following load.
    if (auto action = std::exchange(beforeActivation_, {})) action();
    active_ = std::move(next);
    active_->SetLive(true);
    // Every object is flagged live before any is activated. Activate gets a separate list because
    // waking code may create objects, which would grow objects_ during the walk.
    std::vector<GameObject*> objects;
    for (auto& o : active_->Objects()) {
        o->SetLiveFlag(true);
        objects.push_back(o.get());
    }
    engine.Activate(objects);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    if (!Has(name)) {
        Log::Error("Scene '{0}' couldn't be loaded because it has not been added to the build settings", name);
        return op;
    }
    pending_.push_back({op, nullptr});
    return op;
}

void SceneManager::LoadScene(const std::string& name) {
    auto scene = Build(name);
    if (!scene) {
        Log::Error("Scene '{0}' couldn't be loaded because it has not been added to the build settings", name);
        return;
    }
    Replace(std::move(scene));
}

// Only the front load advances. With A and B queued, calls 1 and 2 build and swap A, and calls 3
// and 4 do the same for B.
void SceneManager::ProgressLoads() {
    if (pending_.empty()) return;
    Pending& p = pending_.front();
    // The first step builds the new scene beside the loaded one; the next one swaps them.
    if (!p.built) {
        p.built = Build(p.op->sceneName);
        p.op->progress = 0.9f;
        return;
    }
    // The entry leaves the queue before Replace runs, since waking code may queue another load and
    // so reallocate pending_.
    auto op = p.op;
    auto built = std::move(p.built);
    pending_.erase(pending_.begin());
    Replace(std::move(built));
    op->progress = 1;
    op->isDone = true;
}

GameObject* SceneManager::FindWithTag(std::string_view tag) const {
    if (auto* g = active_->FindWithTag(tag)) return g;
    return persistent_->FindWithTag(tag);
}

GameObject* CreateGameObject(std::string name, Transform* parent) {
    // A parent decides the scene, so a child of a persistent object joins the persistent scene
    // even while a builder runs.
    Scene& scene = parent ? *parent->gameObject().scene() : Engine::Current().scenes().SceneForNewObjects();
    return scene.CreateObject(std::move(name), parent);
}

}  // namespace engine
