#pragma once
// A registry that lives as long as the process: made on first use, never destroyed.
//
// The engine's registries (the host bridge's receivers and queue, the lists of live canvases,
// controls and physics worlds, the log's sinks, ...) are left by objects as they are destroyed.
// An engine may itself live in a static object (a benchmark's shared scene, a tool's); statics
// are destroyed in the reverse order of their construction, and a registry first used while that
// engine was being built is constructed after it, so it would be destroyed first and the engine's
// teardown would then remove entries from a destroyed container. A registry that is never
// destroyed is there for every teardown, however late. What it holds stays reachable from static
// storage, so leak checkers do not count it.
#include <new>
#include <utility>

namespace engine {

template <class T>
class Immortal {
public:
    template <class... A>
    explicit Immortal(A&&... args) {
        new (storage_) T(std::forward<A>(args)...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
    // No destructor runs T's: that is the point.
    ~Immortal() = default;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace engine
