#pragma once
// A polyline of some width whose colour and width run from the start to the end of the line.
// Points are world positions, or positions in the object's space when useWorldSpace is false.
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    std::vector<Vec3> positions;
    float startWidth = 0.1f;  // world units
    float endWidth = 0.1f;
    Color startColor;
    Color endColor;
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Resizes the list; new points are at the origin.
    void SetPositionCount(int count);
    // Out-of-range indices are logged and ignored.
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color color) { startColor = endColor = color; }

    void Draw(RenderContext& context) override;
};

}  // namespace engine
