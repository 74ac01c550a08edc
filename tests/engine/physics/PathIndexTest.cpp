// A polygon's outlines are numbered from zero to pathCount() - 1: reading past them (or writing
// below zero) is the caller's fault, which a checked build stops at; a write past the end grows
// the list, as it always has.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "engine/core/Scene.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;

namespace {

class PathIndex : public test::PhysicsTest {};

TEST_F(PathIndex, AWriteGrowsTheListAndAReadWithinItFindsWhatWasWritten) {
    auto* polygon = CreateGameObject("shape")->AddComponent<PolygonCollider2D>();
    polygon->SetPath(2, {{0, 0}, {1, 0}, {0, 1}});
    ASSERT_EQ(polygon->pathCount(), 3);
    EXPECT_EQ(polygon->GetPath(2).size(), 3u);
    EXPECT_TRUE(polygon->GetPath(1).empty());
}

TEST_F(PathIndex, AnIndexOutsideTheOutlinesStopsACheckedBuild) {
    if (!ORB_CHECKED) GTEST_SKIP() << "checks are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* polygon = CreateGameObject("shape")->AddComponent<PolygonCollider2D>();
    polygon->SetPaths({{{0, 0}, {1, 0}, {0, 1}}});
    const std::vector<std::function<void()>> misuses = {
        [&] { (void)polygon->GetPath(polygon->pathCount()); },
        [&] { (void)polygon->GetPath(-1); },
    };
    for (const auto& misuse : misuses) EXPECT_DEATH(misuse(), "check failed: .*: polygon path index out of range");
    EXPECT_DEATH(polygon->SetPath(-1, {}), "check failed: index >= 0: negative polygon path index");
}

}  // namespace
