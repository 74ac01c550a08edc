#pragma once
// The host bridge through JNI, as an Android build reaches its host activity: each call finds the
// current activity (a static field of a known class), calls the named method or reads the field,
// and releases every local reference of the call at once. The host calls back through a native
// method registered on a bridge class of its own; those callbacks go to HostBridge's queue, so a
// host may call back from any of its threads.
#include <functional>
#include <string>

#include <jni.h>

#include "engine/platform/AndroidHost.h"

namespace engine {

struct JniHostOptions {
    // Where the current activity is found: a static field of this class (JNI names, "a/b/C").
    // SDL's own activity keeps itself in SDLActivity.mSingleton.
    std::string activityClass = "org/libsdl/app/SDLActivity";
    std::string activityField = "mSingleton";
    std::string activitySignature = "Lorg/libsdl/app/SDLActivity;";
    // The class whose `static native void sendMessage(String object, String operation, String
    // argument)` the host calls back through; empty: no callbacks.
    std::string bridgeClass = "org/orbmerge/GameBridge";
};

class JniHost final : public AndroidHost {
public:
    // The JVM must outlive the host. Registers the callback method when the bridge class exists.
    JniHost(JavaVM* vm, JniHostOptions options = {});

    void Call(const std::string& method) override;
    void Call(const std::string& method, const std::string& argument) override;
    std::optional<std::string> StaticStringField(const std::string& name) override;
    std::optional<bool> BoolField(const std::string& name) override;

    // Whether the callback method was registered.
    bool CallbacksRegistered() const { return callbacks_; }

private:
    JNIEnv* Env();
    // The current activity inside an open local frame; null (and logged) when there is none.
    jobject Activity(JNIEnv* env);
    // Clears a pending Java exception; true when there was one.
    static bool Failed(JNIEnv* env);
    // Runs `use` on the current activity and its class inside one local frame.
    void WithActivity(const std::function<void(JNIEnv*, jobject, jclass)>& use);
    void Invoke(const std::string& method, const std::string* argument);
    static void InvokeOn(JNIEnv* env, jobject activity, jclass type, const std::string& method,
                         const std::string* argument);

    JavaVM* vm_;
    JniHostOptions options_;
    bool callbacks_ = false;
};

}  // namespace engine
