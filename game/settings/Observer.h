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
        if (!_Observable) SetObservable(GetObservable());
        if (auto* o = _Observable.Get()) return o->Value();
        return T{};
    }

    // Raised with this observer whenever the observed value changes.
    engine::Event<Observer<T>&> ValueChanged;

    Observable<T>* GetObservableSource() const { return _Observable.Get(); }
    // Follows another observable from now on.
    void SetObservable(Observable<T>* observable) {
        Unsubscribe();
        _Observable = observable;
        if (observable) observable->OnChanged.Add(this, &Observer::OnObservableChanged);
    }

protected:
    virtual Observable<T>* GetObservable() = 0;

private:
    void OnObservableChanged(T) { ValueChanged.Invoke(*this); }
    void Unsubscribe() {
        if (auto* o = _Observable.Get()) o->OnChanged.Remove(this, &Observer::OnObservableChanged);
        _Observable.Reset();
    }

    engine::Ref<Observable<T>> _Observable;
};

}  // namespace game
