#pragma once
// Fades between two child components of type T by the datum T2 each one plays: the active one
// rises to `targetValue` while it holds a datum, the other one falls to 0, both at one unit per
// second of game time. A new datum waits until the falling component is nearly silent (below
// 0.01) and then takes its place; asking again for the datum that is falling takes it back at
// once, from the level it had reached. Game time standing still holds both levels where they are.
// A component may refuse a rise (OnLerp keeps its level), as music does until it is heard.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace game {

template <class T, class T2>
class CrossFade : public engine::Component {
public:
    float targetValue = 1.0f;
    engine::Ref<T> componentA;
    engine::Ref<T> componentB;
    bool activeIsA = false;
    T2 targetData{};

    // The two slots' objects are named after this, with "A" and "B" appended.
    explicit CrossFade(std::string slotName) : slotName_(std::move(slotName)) {}

    T* Active() const { return activeIsA ? componentA.Get() : componentB.Get(); }
    T* Fading() const { return activeIsA ? componentB.Get() : componentA.Get(); }

    void Change(T2 newData) { targetData = std::move(newData); }
    // Forgets the wanted datum; what plays keeps its level.
    void Silence() { targetData = T2{}; }

    void Swap() {
        activeIsA = !activeIsA;
        if (T* active = Active()) OnSwap(*active, targetData);
    }

    void Lerp(T* src, float target, float speed) {
        if (!src) return;
        float v = GetValue(*src);
        float d = v - target;
        if (d == 0) return;
        float t = std::abs(engine::Time::deltaTime() * speed / d);
        OnLerp(*src, v + (target - v) * std::min(t, 1.0f));
    }

    void ForceRefresh() {
        if (T* active = Active()) OnLerp(*active, GetValue(*active));
    }

    T* CreateObject(const std::string& goName) {
        engine::GameObject* g = engine::CreateGameObject(goName, &transform());
        g->layer = gameObject().layer;
        T* c = g->AddComponent<T>();
        OnObjectCreate(*c);
        return c;
    }

    void Awake() override {
        componentA = CreateObject(slotName_ + "A");
        componentB = CreateObject(slotName_ + "B");
    }

    void Update() override {
        T* active = Active();
        T* fading = Fading();
        if (!active || !fading) return;
        Lerp(active, Holds(GetObject(*active)) ? targetValue : 0.0f, 1);
        Lerp(fading, 0, 1);
        if (!Holds(targetData)) return;
        if (targetData == GetObject(*active)) return;
        if (targetData == GetObject(*fading) || GetValue(*fading) < 0.01f) Swap();
    }

protected:
    virtual void OnObjectCreate(T& component) = 0;
    virtual void OnSwap(T& component, const T2& data) = 0;
    virtual float GetValue(T& component) = 0;
    virtual void OnLerp(T& component, float value) = 0;
    virtual T2 GetObject(T& component) = 0;

private:
    static bool Holds(const T2& data) { return static_cast<bool>(data); }
    std::string slotName_;
};

}  // namespace game
