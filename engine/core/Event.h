#pragma once
// Events whose handlers are identified by owner and method, so that a component can remove
// exactly the handler it added (settings notifications and scene events rely on this).
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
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
        Writable().push_back(std::move(e));
    }

    // Adds a free handler; `owner` and `tag` identify it for Remove (tag may be any pointer
    // unique to the call site).
    void Add(const void* owner, const void* tag, Handler handler) {
        Entry e;
        e.owner = owner;
        e.key = KeyOf(tag);
        e.handler = std::move(handler);
        Writable().push_back(std::move(e));
    }

    template <class C, class M>
    void Remove(C* owner, M method) {
        RemoveKey(owner, KeyOf(method));
    }
    void Remove(const void* owner, const void* tag) { RemoveKey(owner, KeyOf(tag)); }

    // Removes every handler that `owner` added.
    void RemoveAll(const void* owner) {
        if (!entries_) return;
        auto& v = Writable();
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.owner == owner; }), v.end());
    }

    void Clear() { entries_.reset(); }
    size_t Count() const { return entries_ ? entries_->size() : 0; }

    // Calls every handler in the order added. Handlers added or removed while raising take
    // effect from the next raise: a raise holds the list it began with, and a change made
    // meanwhile goes to a copy (so a raise costs no copy of the handlers).
    void Invoke(Args... args) const {
        if (!entries_) return;
        std::shared_ptr<const List> held = entries_;
        for (auto& e : *held) e.handler(args...);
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
    using List = std::vector<Entry>;
    // The list to change: copied first while a raise (or a copy of this event) holds it.
    List& Writable() {
        if (!entries_)
            entries_ = std::make_shared<List>();
        else if (entries_.use_count() > 1)
            entries_ = std::make_shared<List>(*entries_);
        return *entries_;
    }
    void RemoveKey(const void* owner, const Key& key) {
        if (!entries_) return;
        auto& v = Writable();
        // Remove the most recently added match, like delegate removal.
        for (auto it = v.rbegin(); it != v.rend(); ++it) {
            if (it->owner == owner && it->key == key) {
                v.erase(std::next(it).base());
                return;
            }
        }
    }
    std::shared_ptr<List> entries_;
};

}  // namespace engine
