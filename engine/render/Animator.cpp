#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

void Animator::AddState(const std::string& name, AnimationClip clip) {
    AnimationClip& kept = states_[name] = std::move(clip);
    if (name == state_) clip_ = &kept;
    if (default_.empty()) default_ = name;
    SetSettled(false);
}

void Animator::AddTransition(Transition t) {
    for (auto& c : t.conditions) {
        if (c.isTrigger)
            triggers_.try_emplace(c.parameter, false);
        else
            bools_.try_emplace(c.parameter, false);
    }
    transitions_.push_back(std::move(t));
    FindLeaving();
    SetSettled(false);
}

void Animator::FindLeaving() {
    leaving_.clear();
    for (size_t i = 0; i < transitions_.size(); ++i) {
        const Transition& t = transitions_[i];
        if (t.from.empty() ? t.to != state_ : t.from == state_) leaving_.push_back(i);
    }
}

void Animator::SetSettled(bool settled) {
    settled_ = settled;
    // Settled, its Update has nothing to do until a parameter, a state or a clip changes.
    SetUpdateIdle(settled);
}

void Animator::SetDefaultState(const std::string& name) { default_ = name; }

void Animator::SetBool(const std::string& name, bool value) {
    bools_[name] = value;
    SetSettled(false);
}
bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}
void Animator::SetTrigger(const std::string& name) {
    triggers_[name] = true;
    SetSettled(false);
}
void Animator::ResetTrigger(const std::string& name) {
    triggers_[name] = false;
    SetSettled(false);
}
bool Animator::HasParameter(const std::string& name) const { return bools_.count(name) || triggers_.count(name); }

float Animator::NormalizedTime() const {
    if (!clip_) return 0;
    float d = clip_->duration;
    return d <= 0 ? 1.0f : time_ / d;
}

void Animator::Play(const std::string& name) { Enter(name); }

void Animator::Awake() {
    if (state_.empty() && !default_.empty()) Enter(default_);
}

void Animator::Update() {
    Advance(speed * (updateMode == UpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()));
}

bool Animator::Passes(const Transition& t, bool clipDone) const {
    if (t.atEnd && !clipDone) return false;
    for (auto& c : t.conditions) {
        if (c.isTrigger) {
            auto it = triggers_.find(c.parameter);
            if (it == triggers_.end() || !it->second) return false;
        } else if (GetBool(c.parameter) != c.value) {
            return false;
        }
    }
    return true;
}

void Animator::Enter(const std::string& name) {
    state_ = name;
    FindLeaving();
    auto it = states_.find(state_);
    clip_ = it == states_.end() ? nullptr : &it->second;
    time_ = 0;
    ended_ = false;
    startEventsFired_ = false;
    SetSettled(false);
    Sample();
}

void Animator::Sample() {
    if (!clip_ || !clip_->sample) return;
    float d = clip_->duration;
    float t = d <= 0 ? 1.0f : std::clamp(time_ / d, 0.0f, 1.0f);
    clip_->sample(gameObject(), t);
}

void Animator::Advance(float dt) {
    if (settled_) return;
    // A transition taken now starts its clip in this same step, so a chain of instant states
    // settles within one frame.
    bool moved = false;
    for (int hops = 0; hops < 8; ++hops) {
        moved = false;
        // Entering a state finds its transitions anew, so the loop ends with the one taken.
        for (size_t i : leaving_) {
            const Transition& t = transitions_[i];
            if (!Passes(t, ended_)) continue;
            for (auto& c : t.conditions)
                if (c.isTrigger) triggers_[c.parameter] = false;
            Enter(t.to);
            moved = true;
            break;
        }
        if (!moved) break;
    }
    if (!clip_ || (ended_ && !clip_->loop)) {
        // Nothing passed with these parameters in this state, so nothing will until they change.
        SetSettled(!moved);
        return;
    }
    AnimationClip& clip = *clip_;

    float d = clip.duration;
    float before = d <= 0 ? 0.0f : time_ / d;
    time_ += dt;
    float after = d <= 0 ? 1.0f : time_ / d;
    if (clip.loop && d > 0 && after >= 1.0f) {
        Sample();
        for (auto& e : clip.events)
            if (e.time > before && e.time <= 1.0f) e.callback();
        time_ = std::fmod(time_, d);
        Sample();
        return;
    }
    after = std::min(after, 1.0f);
    Sample();
    // Without events nothing can change the state before the end is told; with them, a callback
    // may change parameters or even the state, so the events and the name are copies.
    std::string entered;
    if (!clip.events.empty()) {
        entered = state_;
        auto events = clip.events;
        for (auto& e : events)
            if ((e.time > before || (e.time == 0 && !startEventsFired_)) && e.time <= after) e.callback();
    }
    startEventsFired_ = true;
    if (after >= 1.0f && !ended_ && (clip.events.empty() || state_ == entered)) {
        ended_ = true;
        if (entered.empty()) entered = state_;  // a listener may change the state while told
        OnClipEnd.Invoke(entered);
    }
}

}  // namespace engine
