#pragma once
// A value that tells its listeners when it changes. A write of the value it already holds
// changes nothing and tells no one.
#include <compare>
#include <concepts>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace game {

template <std::three_way_comparable T>
class Observable : public engine::Object {
public:
    Observable() = default;
    explicit Observable(T value) : value_(value) {}

    T Value() const { return value_; }

    void SetValue(T value) {
        if ((value <=> value_) == 0) return;
        value_ = value;
        OnChanged.Invoke(value_);
    }

    engine::Event<T> OnChanged;

private:
    T value_{};  // the design's `_Value`
};

}  // namespace game
