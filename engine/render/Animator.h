#pragma once
// Animators: a small state machine of short clips driven by bool and trigger parameters, with
// events at points of a clip (a fade calls back when it is complete). A clip is a tween: a
// function of the clip's normalised time that sets whatever it animates (alpha, scale,
// position) on the animator's object.
//
// Each animator runs on game time (the play field) or on unscaled time (the overlay and popup
// windows, which must move while a popup has stopped game time).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

struct AnimationClip {
    float duration = 0.25f;  // seconds; 0 samples the end at once
    bool loop = false;
    // Sets the animated values for normalised time t in [0, 1].
    std::function<void(GameObject&, float t)> sample;
    struct ClipEvent {
        float time;  // normalised, 0..1; 1 is the end of the clip
        std::function<void()> callback;
    };
    std::vector<ClipEvent> events;
};

class Animator final : public Component {
public:
    enum class UpdateMode { GameTime, UnscaledTime };
    UpdateMode updateMode = UpdateMode::GameTime;
    // How fast the clips play in the animator's own steps (a chest shakes harder as it fills).
    float speed = 1;

    struct Condition {
        std::string parameter;
        bool isTrigger = false;
        bool value = true;  // for bools: the value that lets the transition pass
    };
    struct Transition {
        std::string from;  // empty: from any state
        std::string to;
        std::vector<Condition> conditions;  // all must hold
        bool atEnd = false;                 // also wait for the source clip to finish
    };

    void AddState(const std::string& name, AnimationClip clip);
    void AddTransition(Transition t);
    // The state the animator is in when it wakes and after Rebind.
    void SetDefaultState(const std::string& name);

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasParameter(const std::string& name) const;

    const std::string& CurrentState() const { return state_; }
    float NormalizedTime() const;
    // Jumps to a state at its start (scene data uses this for initial poses).
    void Play(const std::string& name);

    // Raised with the state's name when a non-looping clip reaches its end.
    Event<const std::string&> OnClipEnd;

    void Awake() override;
    void Update() override;
    // Advances by dt seconds (Update uses the frame's delta of the chosen time).
    void Advance(float dt);

private:
    // Whether a transition that can leave the current state is taken now.
    bool Passes(const Transition& t, bool clipDone) const;
    void Enter(const std::string& name);
    void FindLeaving();
    void Sample();

    std::map<std::string, AnimationClip> states_;
    std::vector<Transition> transitions_;
    // The transitions that can leave the current state (from it, or from any state to another),
    // in their order: found when the state or the transitions change, not in every step.
    std::vector<size_t> leaving_;
    std::map<std::string, bool> bools_;
    std::map<std::string, bool> triggers_;
    std::string default_;
    std::string state_;
    // The current state's clip (the map keeps its entries in place), or null for a state that
    // has none.
    AnimationClip* clip_ = nullptr;
    float time_ = 0;  // seconds into the current clip
    bool ended_ = false;
    bool startEventsFired_ = false;
    // A finished clip that no transition leaves, with nothing changed since: its steps do
    // nothing until a parameter, a state or a transition changes (most animators of a scene
    // sit in such a state, and the transition checks compare names).
    bool settled_ = false;
    void SetSettled(bool settled);
};

}  // namespace engine
