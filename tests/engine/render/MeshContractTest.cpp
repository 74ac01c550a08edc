// The painter's contract with the renderers that build meshes: every index names one of the
// mesh's own vertices. A checked build stops at the renderer that breaks it; the release build
// draws nothing of such a mesh and the rest of the frame as before.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "tests/support/RenderTestSupport.h"

using namespace engine;

namespace {

constexpr Color Red{1, 0, 0, 1};

// A square of 8 pixels about the middle of the target, drawn with the indices it is given.
class SquareMesh : public Renderer {
public:
    std::vector<int> indices;
    RenderSpace space() const override { return RenderSpace::Screen; }
    void Draw(RenderContext& context) override {
        float x = context.painter.width() / 2.0f, y = context.painter.height() / 2.0f;
        const std::vector<Vertex> corners = {{{x - 4, y - 4}, Red, {0, 0}},
                                             {{x + 4, y - 4}, Red, {1, 0}},
                                             {{x + 4, y + 4}, Red, {1, 1}},
                                             {{x - 4, y + 4}, Red, {0, 1}}};
        context.painter.DrawTriangles(nullptr, corners, indices);
    }
};

class Mesh : public OffscreenStage {
protected:
    Color DrawnWith(std::vector<int> indices) {
        CreateGameObject("mesh")->AddComponent<SquareMesh>()->indices = std::move(indices);
        Frame();
        return render.PixelAt(W / 2, H / 2);
    }
};

const std::vector<int> Quad = {0, 1, 2, 0, 2, 3};
const std::vector<int> PastTheEnd = {0, 1, 2, 0, 2, 4};
const std::vector<int> Negative = {0, 1, -1};

TEST_F(Mesh, AnIndexOutsideTheVerticesStopsACheckedBuild) {
    if (!ORB_CHECKED) GTEST_SKIP() << "checks are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const std::vector<int>& indices;
    };
    for (const Case& c : {Case{"one past the last vertex", PastTheEnd}, Case{"a negative index", Negative}}) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(DrawnWith(c.indices),
                     "RenderSystem.cpp:[0-9]+: check failed: .*: triangle index outside the mesh's vertices");
    }
}

TEST_F(Mesh, AnIndexOutsideTheVerticesDrawsNothingInTheReleaseBuild) {
    if (ORB_CHECKED) GTEST_SKIP() << "a checked build stops there";
    EXPECT_TRUE(ColorIs(DrawnWith(PastTheEnd), Background));
    EXPECT_TRUE(ColorIs(DrawnWith(Negative), Background));
}

TEST_F(Mesh, AMeshWithinItsVerticesIsDrawnInEveryBuild) { EXPECT_TRUE(ColorIs(DrawnWith(Quad), Red)); }

}  // namespace
