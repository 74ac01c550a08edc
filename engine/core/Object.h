#pragma once
// The base of everything the engine owns, and the weak references between such things.
// A Ref reads null once its target has really been destroyed, which happens at the end of
// the frame in which destruction was requested; until then the target stays readable.
#include <memory>
#include <type_traits>

#include "engine/core/Assert.h"

namespace engine {

namespace detail {
struct Lifeline {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object() : lifeline_(std::make_shared<detail::Lifeline>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { lifeline_->alive = false; }

    const std::shared_ptr<detail::Lifeline>& Lifeline() const { return lifeline_; }

private:
    std::shared_ptr<detail::Lifeline> lifeline_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = target->Lifeline();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    // Reaching through a reference that reads null is the caller's fault: test it (or Get()) first.
    T* operator->() const {
        T* target = Get();
        ORB_EXPECTS(target != nullptr, "member access through a null or destroyed Ref");
        return target;
    }
    T& operator*() const {
        T* target = Get();
        ORB_EXPECTS(target != nullptr, "dereference of a null or destroyed Ref");
        return *target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        life_.reset();
        ptr_ = nullptr;
    }

private:
    std::shared_ptr<detail::Lifeline> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
