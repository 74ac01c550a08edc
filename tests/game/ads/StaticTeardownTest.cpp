// An engine that lives in a static object (a benchmark's shared scene, a tool's) is torn down at
// exit, after main. Its objects then leave the registries they joined (the host bridge's
// receivers, the lists of live controls, the log); those registries were first used while the
// engine was being built, so with ordinary statics they were made after it and destroyed before
// it, and the teardown wrote into destroyed containers.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/AdsTestSupport.h"

namespace adstest {
namespace {

// Builds the advertising controller with its dialogs in an engine held by a static, then ends
// the process the ordinary way; never returns.
[[noreturn]] void ExitWithAStaticEngine() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orbmerge-static-engine-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Registered before the engine's static, so it runs after the engine's teardown.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    engine::Platform::SetPersistentDataPath(folder);
    static std::unique_ptr<test::AdsScenes> scenes;
    scenes = std::make_unique<test::AdsScenes>();
    scenes->Register("Main", [](engine::Scene& s) { test::AddAdvertising(s); });
    scenes->Load("Main");
    scenes->Engine().StepFrames(3);
    std::exit(0);
}

TEST(StaticTeardownDeathTest, AnEngineInAStaticObjectEndsCleanlyAtExit) {
    // A fresh process runs the case, so that the registries are first used by that engine.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithAStaticEngine(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace adstest
