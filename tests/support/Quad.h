#pragma once

// A rectangle as the renderer draws a sprite: four corners from the top
// left, clockwise, in two triangles, with one colour and texture
// coordinates. Header-only, so benchmarks can use it too.

#include "core/Color.h"
#include "render/VertexData.h"

namespace vorn::test {

inline VertexData quad(float x, float y, float w, float h, Color c = Color(), float u0 = 0.0f, float v0 = 0.0f,
                       float u1 = 1.0f, float v1 = 1.0f) {
    VertexData data;
    const float xs[] = {x, x + w, x + w, x};
    const float ys[] = {y, y, y + h, y + h};
    const float us[] = {u0, u1, u1, u0};
    const float vs[] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        VertexData::Vertex v;
        v.x = xs[i];
        v.y = ys[i];
        v.r = c.r;
        v.g = c.g;
        v.b = c.b;
        v.a = c.a;
        v.u = us[i];
        v.v = vs[i];
        data.vertices.push_back(v);
    }
    data.indices = {0, 1, 3, 3, 1, 2};
    return data;
}

} // namespace vorn::test
