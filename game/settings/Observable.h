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
    explicit Observable(T value) : _Value(value) {}

    T Value() const { return _Value; }

    void SetValue(T value) {
        if ((value <=> _Value) == 0) return;
        _Value = value;
        OnChanged.Invoke(_Value);
    }

    engine::Event<T> OnChanged;

private:
    T _Value{};
};

}  // namespace game
