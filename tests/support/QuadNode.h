#pragma once

// A node that draws one untextured quad over its box, in its fill colour
// times the node colour: the drawing node of scene tests and benchmarks.

#include "Quad.h"
#include "render/Render.h"
#include "render/VertexData.h"
#include "scene/Node.h"

namespace vorn::test {

class QuadNode : public Node {
public:
    QuadNode() = default;
    QuadNode(const glm::vec2& size, const Color& fill) : fill_(fill) { setSize(size); }

    void draw() override {
        Render* render = Render::instance();
        if (!render) return;
        render->setTexture(nullptr);
        render->drawVertexData(quad_);
    }
    void onSizeChanged() override { build(); }
    void setFill(const Color& fill) {
        fill_ = fill;
        build();
    }

private:
    void build() { quad_ = quad(0.0f, 0.0f, size_.x, size_.y, fill_); }

    Color fill_;
    VertexData quad_;
};

} // namespace vorn::test
