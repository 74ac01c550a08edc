#pragma once
// Events whose handlers are identified by owner and method, so that a component can remove
// exactly the handler it added (settings notifications and scene events rely on this).
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace engine {

// Identifies a handler's method (or any pointer standing for one) by its bytes, so that a handler
// can be found again by the same owner and method it was added with.
struct MethodKey {
    unsigned char bytes[3 * sizeof(void*)] = {};

    template <class M>
    static MethodKey Of(M method) {
        static_assert(sizeof(M) <= sizeof(bytes), "method pointer too large");
        MethodKey k;
        std::memcpy(k.bytes, &method, sizeof(M));
        return k;
    }
    bool operator==(const MethodKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0; }
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Adds owner->method as a handler. Adding the same pair twice adds it twice, as with
    // multicast delegates; each Remove takes one away.
    template <class C, class M>
    void Add(C* owner, M method) {
        Entry e;
        e.owner = owner;
        e.key = KeyOf(method);
        e.handler = [owner, method](Args... args) { (owner->*method)(args...); };
        entries_.push_back(std::move(e));
    }

    // Adds a free handler; `owner` and `tag` identify it for Remove (tag may be any pointer
    // unique to the call site).
    void Add(const void* owner, const void* tag, Handler handler) {
        Entry e;
        e.owner = owner;
        e.key = KeyOf(tag);
        e.handler = std::move(handler);
        entries_.push_back(std::move(e));
    }

    template <class C, class M>
    void Remove(C* owner, M method) {
        RemoveKey(owner, KeyOf(method));
    }
    void Remove(const void* owner, const void* tag) { RemoveKey(owner, KeyOf(tag)); }

    // Removes every handler that `owner` added.
    void RemoveAll(const void* owner) {
        auto& v = entries_;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.owner == owner; }), v.end());
    }

    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }

    // Calls every handler in the order added. Handlers added or removed while raising take
    // effect from the next raise.
    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot) e.handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    using Key = MethodKey;
    template <class M>
    static Key KeyOf(M method) {
        return MethodKey::Of(method);
    }
    struct Entry {
        const void* owner = nullptr;
        Key key;
        Handler handler;
    };
    void RemoveKey(const void* owner, const Key& key) {
        auto& v = entries_;
        // Remove the most recently added match, like delegate removal.
        for (auto it = v.rbegin(); it != v.rend(); ++it) {
            if (it->owner == owner && it->key == key) {
                v.erase(std::next(it).base());
                return;
            }
        }
    }
    std::vector<Entry> entries_;
};

}  // namespace engine
