#pragma once
// Lists of every existing component of a kind (renderers, masks, cameras), kept in creation
// order, which the render system walks once per frame instead of searching the scenes.
#include <algorithm>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Immortal.h"

namespace engine {

template <class T>
class InstanceList {
public:
    static std::vector<T*>& Items() {
        static Immortal<std::vector<T*>> items;  // left by objects in any teardown, however late
        return items.get();
    }
    static void Add(T* item) { Items().push_back(item); }
    static void Remove(T* item) {
        auto& v = Items();
        v.erase(std::remove(v.begin(), v.end(), item), v.end());
    }
};

// Takes part in this frame: woken, enabled, its object active and live, nothing being destroyed.
inline bool IsInPlay(const Component& c) {
    if (!c.EngineState().awoken || c.EngineState().destroyRequested) return false;
    const GameObject& g = c.gameObject();
    return g.IsLive() && !g.IsDestroyRequested() && c.isActiveAndEnabled();
}

}  // namespace engine
