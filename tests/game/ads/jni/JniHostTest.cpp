// The JNI host in a real JVM, against a small Java host class (java/org/orbmerge/test): the
// method names and arguments the game calls, the two fields it reads, and the host's callbacks
// back into the advertising controller, from the host's own call and from a thread of its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jni.h>

#include "engine/core/Log.h"
#include "engine/platform/jni/JniHost.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/AdModuleManager.h"
#include "game/ads/AdvertisingSystem.h"
#include "tests/support/AdsTestSupport.h"

namespace {

using namespace engine;
using game::AdEmpty;
using game::AdvertisingSystem;

// One JVM per process (a process cannot start a second one); CTest runs each test in a process
// of its own.
JavaVM* Jvm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + ORB_TEST_HOST_JAR;
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  // Stops on any misuse of JNI by the host bridge.
                                  {const_cast<char*>("-Xcheck:jni"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK)
            return static_cast<JavaVM*>(nullptr);
        return created;
    }();
    return vm;
}

JNIEnv* Env() {
    void* env = nullptr;
    Jvm()->GetEnv(&env, JNI_VERSION_1_8);
    return static_cast<JNIEnv*>(env);
}

JniHostOptions TestHostOptions() {
    JniHostOptions o;
    o.activityClass = "org/orbmerge/test/HostActivity";
    o.activityField = "current";
    o.activitySignature = "Lorg/orbmerge/test/HostActivity;";
    o.bridgeClass = "org/orbmerge/GameBridge";
    return o;
}

// What the Java host recorded since the last look.
std::vector<std::string> TakeCalls() {
    JNIEnv* env = Env();
    env->PushLocalFrame(64);
    jclass host = env->FindClass("org/orbmerge/test/HostActivity");
    jmethodID take = env->GetStaticMethodID(host, "takeCalls", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(host, take));
    std::vector<std::string> out;
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "takeCalls threw";
        env->PopLocalFrame(nullptr);
        return out;
    }
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        const char* chars = env->GetStringUTFChars(s, nullptr);
        out.emplace_back(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
    }
    env->PopLocalFrame(nullptr);
    return out;
}

void SetStaticString(const char* field, const char* value) {
    JNIEnv* env = Env();
    env->PushLocalFrame(8);
    jclass host = env->FindClass("org/orbmerge/test/HostActivity");
    env->SetStaticObjectField(host, env->GetStaticFieldID(host, field, "Ljava/lang/String;"), env->NewStringUTF(value));
    env->PopLocalFrame(nullptr);
}

void SetEnableAD(bool value) {
    JNIEnv* env = Env();
    env->PushLocalFrame(8);
    jclass host = env->FindClass("org/orbmerge/test/HostActivity");
    jobject current =
        env->GetStaticObjectField(host, env->GetStaticFieldID(host, "current", "Lorg/orbmerge/test/HostActivity;"));
    env->SetBooleanField(current, env->GetFieldID(host, "EnableAD", "Z"), value ? JNI_TRUE : JNI_FALSE);
    env->PopLocalFrame(nullptr);
}

void CallBackFromThread(const char* object, const char* operation, const char* argument) {
    JNIEnv* env = Env();
    env->PushLocalFrame(8);
    jclass host = env->FindClass("org/orbmerge/test/HostActivity");
    jmethodID call =
        env->GetStaticMethodID(host, "callBackFromThread", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    env->CallStaticVoidMethod(host, call, env->NewStringUTF(object), env->NewStringUTF(operation),
                              env->NewStringUTF(argument));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        ADD_FAILURE() << "callBackFromThread threw";
    }
    env->PopLocalFrame(nullptr);
}

class JniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Jvm(), nullptr) << "the JVM did not start";
        SetStaticString("platformName", "OPPO");
        SetStaticString("rewardAnswer", "Reward");
        SetEnableAD(true);
        host_ = std::make_shared<JniHost>(Jvm(), TestHostOptions());
        HostBridge::SetHost(host_);
        TakeCalls();
    }

    test::TempFolder folder_;
    test::AdsStateGuard guard_{folder_.Path()};
    std::shared_ptr<JniHost> host_;
};

TEST_F(JniHostTest, EveryOperationCallsItsHostMethodByName) {
    struct Case {
        void (*operation)();
        const char* method;
    };
    const Case cases[] = {
        {&AdvertisingSystem::ADShowKaiPing, "ADShowKaiPing"},
        {&AdvertisingSystem::ADShowBanner, "ADShowBanner"},
        {&AdvertisingSystem::ADShowNative, "ADShowNative"},
        {&AdvertisingSystem::ADShowNative_IntervalTime, "ADShowNative_IntervalTime"},
        {&AdvertisingSystem::ADShowNative_IntervalNumber, "ADShowNative_IntervalNumber"},
        {&AdvertisingSystem::ADShowChaPing, "ADShowChaPing"},
        {&AdvertisingSystem::ADShowQuit, "ADShowQuit"},
        {&AdvertisingSystem::ADShowMoreExciting, "MoreExciting"},
        {&AdvertisingSystem::ADShowMobileType, "ADShowMobileType"},
        {&AdvertisingSystem::YinSiZhengCe, "YinSiZhengCe"},
        {&AdvertisingSystem::CloseAD, "CloseAD"},
        {&AdvertisingSystem::OpenAD, "OpenAD"},
    };
    for (const Case& c : cases) {
        c.operation();
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{c.method}) << c.method;
    }
    AdvertisingSystem::ADShowReward("宝箱激励");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowReward:宝箱激励"});
}

TEST_F(JniHostTest, ReadsTheHostsTwoFields) {
    EXPECT_EQ(host_->StaticStringField("platformName"), "OPPO");
    EXPECT_EQ(host_->BoolField("EnableAD"), true);
    SetEnableAD(false);
    EXPECT_EQ(host_->BoolField("EnableAD"), false);
    // Absent fields read as none, and leave no Java exception behind for the next call.
    EXPECT_EQ(host_->StaticStringField("noSuchField"), std::nullopt);
    EXPECT_EQ(host_->BoolField("noSuchField"), std::nullopt);
    EXPECT_EQ(host_->StaticStringField("platformName"), "OPPO");
}

TEST_F(JniHostTest, MissingOrFailingHostMethodsAreLoggedAndTheBridgeGoesOn) {
    LogCapture log;
    host_->Call("NoSuchMethod");
    host_->Call("ADShowKaiPing", "an argument it does not take");
    host_->Call("Broken");
    EXPECT_TRUE(log.Contains("Host method NoSuchMethod()V not found"));
    EXPECT_TRUE(log.Contains("Host method ADShowKaiPing(Ljava/lang/String;)V not found"));
    EXPECT_TRUE(log.Contains("Host method Broken threw"));
    host_->Call("OpenAD");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OpenAD"});
}

TEST_F(JniHostTest, ManyCallsOnAnAttachedThreadKeepNoLocalReferences) {
    // A thread attached to the JVM keeps its local references until it detaches; a call that
    // left even one behind would overflow the JVM's checked local capacity long before this.
    for (int i = 0; i < 20000; ++i) host_->Call("ADShowBanner");
    EXPECT_EQ(TakeCalls().size(), 20000u);
    EXPECT_EQ(Env()->EnsureLocalCapacity(1000), 0);
}

// The advertising controller on the JNI host: it reads the platform from the Java field, and the
// Java host's callbacks reach it through the bridge.
class JniAdvertisingTest : public JniHostTest {
protected:
    void SetUp() override {
        JniHostTest::SetUp();
        scenes_.Register("Main", [this](Scene& s) {
            ads_ = test::AddAdvertising(s);
            manager_ = s.CreateObject("AdModuleManager")->AddComponent<Nerith::AdModule::AdModuleManager>();
        });
        scenes_.Load("Main");
    }
    test::AdsScenes scenes_;
    AdEmpty* ads_ = nullptr;
    Nerith::AdModule::AdModuleManager* manager_ = nullptr;
};

TEST_F(JniAdvertisingTest, PlatformAndEnableADComeFromTheJavaFields) {
    EXPECT_EQ(AdEmpty::platform, AdEmpty::platformName::OPPO);
    EXPECT_TRUE(manager_->EnableAD);
    // The OPPO rule, seen from the Java side.
    ads_->ADShowChaPing();
    AdEmpty::ADShowChaPing_Static();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ADShowNative", "ADShowChaPing"}));
}

TEST_F(JniAdvertisingTest, TheHostsRewardCallbackPaysThePendingRewardOnce) {
    ads_->SetAdTagToTrue();
    int paid = 0;
    ads_->ShowRewardPanel("", [&] { ++paid; });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ADShowReward:Reward"});
    EXPECT_EQ(Time::timeScale(), 0);
    // The host answered inside its call; the answer waits for the main thread's next frame.
    EXPECT_EQ(paid, 0);
    scenes_.Engine().StepFrames(1);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Time::timeScale(), 1);
    CallBackFromThread("AdEmpty", "ReceiveRewardFromAndroid", "Reward");
    scenes_.Engine().StepFrames(1);
    EXPECT_EQ(paid, 1);
}

TEST_F(JniAdvertisingTest, AFailedVideoPaysNothingAndKeepsTheReward) {
    ads_->SetAdTagToTrue();
    SetStaticString("rewardAnswer", "fail");
    int paid = 0, ended = 0;
    ads_->RewardVideoEndCallback.Add(this, this, [&] { ++ended; });
    ads_->ShowRewardPanel("", [&] { ++paid; });
    scenes_.Engine().StepFrames(1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Time::timeScale(), 1);
    // The next successful video pays the reward still pending.
    CallBackFromThread("AdEmpty", "ReceiveRewardFromAndroid", "Reward");
    scenes_.Engine().StepFrames(1);
    EXPECT_EQ(paid, 1);
    ads_->RewardVideoEndCallback.RemoveAll(this);
}

TEST_F(JniAdvertisingTest, ManagerCallbacksFromAHostThreadArriveAndUnknownReceiversAreDropped) {
    CallBackFromThread("AdModuleManager", "SetEnableAD", "FALSE");
    CallBackFromThread("AdEmpty", "Destroy", "");
    CallBackFromThread("SceneController", "LoadScene", "Menu");
    LogCapture log;
    scenes_.Engine().StepFrames(1);
    EXPECT_FALSE(manager_->EnableAD);
    EXPECT_TRUE(log.Contains("Host callback AdEmpty.Destroy has no receiver; dropped"));
    EXPECT_TRUE(log.Contains("Host callback SceneController.LoadScene has no receiver; dropped"));
    EXPECT_EQ(scenes_.Engine().scenes().ActiveSceneName(), "Main");
    CallBackFromThread("AdModuleManager", "SetEnableAD", "True");
    scenes_.Engine().StepFrames(1);
    EXPECT_TRUE(manager_->EnableAD);
}

}  // namespace
