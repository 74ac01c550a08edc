/*
 * Reaches the Android activity through JNI and receives the host's messages through a registered
 * native method. Calls and field reads go through WithActivity, which gets this thread's
 * environment, opens a local frame, finds the activity and passes it on with its class. Java
 * exceptions met on the way are cleared and become a log line or an empty result, so callers never
 * see them.
 */
#include "engine/platform/jni/JniHost.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

// Enough for every reference one call makes (class, activity, method argument, field value).
constexpr jint LocalFrameCapacity = 16;

std::string ToString(JNIEnv* env, jstring text) {
    if (!text) return {};
    const char* chars = env->GetStringUTFChars(text, nullptr);
    // Null here means that the JVM could not provide the characters, so there is nothing to
    // release.
    if (!chars) return {};
    std::string out(chars, static_cast<size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

// The parameters after the class must match the signature given to RegisterNatives. The strings
// are copied, because the JVM's local references end when this method returns.
void JNICALL SendMessageFromHost(JNIEnv* env, jclass, jstring object, jstring operation, jstring argument) {
    HostBridge::SendMessage(ToString(env, object), ToString(env, operation), ToString(env, argument));
}

// Closes the call's local frame, releasing every local reference made inside it.
struct LocalFrame {
    JNIEnv* env;
    // False without an environment or when the JVM refused the frame; users must check it before
    // making JNI calls.
    bool open;
    explicit LocalFrame(JNIEnv* e) : env(e), open(e && e->PushLocalFrame(LocalFrameCapacity) == 0) {}
    ~LocalFrame() {
        // Pops only a frame that was really pushed, otherwise the caller's own references would
        // go. The null says that no reference is carried over to the outer frame.
        if (open) env->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
};

}  // namespace

JniHost::JniHost(JavaVM* vm, JniHostOptions options) : vm_(vm), options_(std::move(options)) {
    if (options_.bridgeClass.empty()) return;
    JNIEnv* env = Env();
    LocalFrame frame(env);
    // Also the way out for a null JVM: Env gives null, and the frame then stays closed.
    if (!frame.open) return;
    jclass bridge = env->FindClass(options_.bridgeClass.c_str());
    if (Failed(env) || !bridge) {
        Log::Warning("Host bridge class {0} not found; the host cannot call back", options_.bridgeClass);
        return;
    }
    // Name and signature must match the Java declaration exactly: three strings in, void out.
    JNINativeMethod method{const_cast<char*>("sendMessage"),
                           const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                           reinterpret_cast<void*>(&SendMessageFromHost)};
    callbacks_ = env->RegisterNatives(bridge, &method, 1) == 0 && !Failed(env);
    if (!callbacks_) Log::Warning("Cannot register {0}.sendMessage", options_.bridgeClass);
}

// An environment belongs to a single thread, so it is asked for on each use and not kept in a
// member.
JNIEnv* JniHost::Env() {
    if (!vm_) return nullptr;
    void* env = nullptr;
    jint got = vm_->GetEnv(&env, JNI_VERSION_1_6);
    // A detached thread is attached and gets its environment that way; other errors, such as an
    // unsupported JNI version, end in null.
    if ((got == JNI_EDETACHED && vm_->AttachCurrentThread(&env, nullptr) != JNI_OK) ||
        (got != JNI_OK && got != JNI_EDETACHED))
        env = nullptr;
    if (!env) Log::Error("No JNI environment for this thread");
    return static_cast<JNIEnv*>(env);
}

// Most JNI functions must not be called while an exception is pending, so this runs after a call
// that can throw and before the next one.
bool JniHost::Failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// The result is a local reference that dies with the caller's frame, so it must not be stored.
jobject JniHost::Activity(JNIEnv* env) {
    jclass holder = env->FindClass(options_.activityClass.c_str());
    if (Failed(env) || !holder) {
        Log::Error("Activity class {0} not found", options_.activityClass);
        return nullptr;
    }
    jfieldID field = env->GetStaticFieldID(holder, options_.activityField.c_str(), options_.activitySignature.c_str());
    if (Failed(env) || !field) {
        Log::Error("Activity field {0}.{1} not found", options_.activityClass, options_.activityField);
        return nullptr;
    }
    jobject activity = env->GetStaticObjectField(holder, field);
    if (Failed(env) || !activity) {
        Log::Error("No current activity");
        return nullptr;
    }
    return activity;
}

// `use` is skipped when the environment, the frame or the activity is lacking, so callers prepare
// their result for that beforehand. Without the frame, references made on a native thread would
// pile up, as no return to Java frees them.
void JniHost::WithActivity(const std::function<void(JNIEnv*, jobject, jclass)>& use) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    if (!frame.open) return;
    // Takes the object's actual class, so members that a game's subclass adds to SDLActivity are
    // found too.
    if (jobject activity = Activity(env)) use(env, activity, env->GetObjectClass(activity));
}

void JniHost::Invoke(const std::string& method, const std::string* argument) {
    WithActivity([&](JNIEnv* env, jobject activity, jclass type) { InvokeOn(env, activity, type, method, argument); });
}

void JniHost::InvokeOn(JNIEnv* env, jobject activity, jclass type, const std::string& method,
                       const std::string* argument) {
    // A null pointer picks the overload without parameters. An empty string is still an argument:
    // Call("show", "") looks for show(String).
    const char* signature = argument ? "(Ljava/lang/String;)V" : "()V";
    jmethodID id = env->GetMethodID(type, method.c_str(), signature);
    if (Failed(env) || !id) {
        Log::Error("Host method {0}{1} not found", method, signature);
        return;
    }
    if (argument) {
        jstring text = env->NewStringUTF(argument->c_str());
        // A failed conversion drops the call, so the host method is not run with a null text.
        if (Failed(env) || !text) return;
        env->CallVoidMethod(activity, id, text);
    } else {
        env->CallVoidMethod(activity, id);
    }
    if (Failed(env)) Log::Error("Host method {0} threw", method);
}

void JniHost::Call(const std::string& method) { Invoke(method, nullptr); }
void JniHost::Call(const std::string& method, const std::string& argument) { Invoke(method, &argument); }

std::optional<std::string> JniHost::StaticStringField(const std::string& name) {
    // Stays empty without an activity, without the field, after an exception and for a Java null.
    std::optional<std::string> out;
    WithActivity([&](JNIEnv* env, jobject, jclass type) {
        jfieldID field = env->GetStaticFieldID(type, name.c_str(), "Ljava/lang/String;");
        if (Failed(env) || !field) return Log::Error("Host field {0} not found", name);
        auto value = static_cast<jstring>(env->GetStaticObjectField(type, field));
        if (!Failed(env) && value) out = ToString(env, value);
    });
    return out;
}

std::optional<bool> JniHost::BoolField(const std::string& name) {
    std::optional<bool> out;
    WithActivity([&](JNIEnv* env, jobject activity, jclass type) {
        // "Z" is JNI's code for the primitive boolean; a field declared as the class Boolean is
        // not found.
        jfieldID field = env->GetFieldID(type, name.c_str(), "Z");
        if (Failed(env) || !field) return Log::Error("Host field {0} not found", name);
        jboolean value = env->GetBooleanField(activity, field);
        // Set only after a clean read, which keeps "could not read" apart from false.
        if (!Failed(env)) out = value == JNI_TRUE;
    });
    return out;
}

}  // namespace engine
