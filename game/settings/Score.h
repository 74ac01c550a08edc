#pragma once
// The current score and the best score as variables of localized texts. The texts' data creates
// them; this build's strings have no such variable, so only the tests make one.
#include "game/settings/Observer.h"
#include "game/settings/ProfileController.h"

namespace game {

class Score final : public Observer<int> {
protected:
    Observable<int>* GetObservable() override {
        auto* profile = ProfileController::Instance();
        return profile ? &profile->Score : nullptr;
    }
};

class Highscore final : public Observer<int> {
protected:
    Observable<int>* GetObservable() override {
        auto* profile = ProfileController::Instance();
        return profile ? &profile->Highscore : nullptr;
    }
};

}  // namespace game
