#pragma once
// The adapter through which a localized text shows an observable value: the text asks for the
// current value and listens to ValueChanged to format itself again. The observable is found
// on the first read, through GetObservable.
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/settings/Observable.h"

namespace game {

template <class T>
class Observer {
public:
    Observer() = default;
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;
    virtual ~Observer() { Unsubscribe(); }

    // The localization system's read of the variable; the selector is not used. Before an
    // observable can be found (its owner does not exist yet) it reads the type's zero value
    // and tries again on the next read.
    T GetSourceValue(std::string_view /*selector*/ = {}) {
        if (!observable_) SetObservable(GetObservable());
        if (auto* o = observable_.Get()) return o->Value();
        return T{};
    }

    // Raised with this observer whenever the observed value changes.
    engine::Event<Observer<T>&> ValueChanged;

    Observable<T>* GetObservableSource() const { return observable_.Get(); }
    // Follows another observable from now on.
    void SetObservable(Observable<T>* observable) {
        Unsubscribe();
        observable_ = observable;
        if (observable) observable->OnChanged.Add(this, &Observer::OnObservableChanged);
    }

protected:
    virtual Observable<T>* GetObservable() = 0;

private:
    void OnObservableChanged(T) { ValueChanged.Invoke(*this); }
    void Unsubscribe() {
        if (auto* o = observable_.Get()) o->OnChanged.Remove(this, &Observer::OnObservableChanged);
        observable_.Reset();
    }

    engine::Ref<Observable<T>> observable_;  // the design's `_Observable`
};

}  // namespace game
