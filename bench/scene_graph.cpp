// The scene graph's per-frame work on the CPU: a tree of 500 drawing nodes
// in 20 groups visited and batched into a recording device that only
// counts, and 1,000 running actions stepped through a 1/60 s frame (two
// 1/120 s passes).

#include "BenchMain.h"
#include "render/Render.h"
#include "scene/ActionManager.h"
#include "scene/CompositeActions.h"
#include "scene/Easing.h"
#include "scene/SimpleActions.h"
#include "tests/support/QuadNode.h"
#include "tests/support/RecordingRender.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using vorn::Color;
using vorn::IntervalAction;
using vorn::Node;

// Builds 20 groups on a grid five wide, 200 apart across and 190 down, each holding 25 quads in a
// 5 by 5 grid 36 apart, so 500 quads in all; group 7, for example, sits at (400, 190).
std::shared_ptr<Node> makeTree() {
    auto root = std::make_shared<Node>();
    for (int g = 0; g < 20; ++g) {
        auto group = std::make_shared<Node>();
        group->setPosition(static_cast<float>(g % 5) * 200.0f, static_cast<float>(g / 5) * 190.0f);
        // Every fourth group turned, as boards and popups sometimes are.
        if (g % 4 == 3) group->setRotation(5.0f);
        root->addChild(group);
        for (int i = 0; i < 25; ++i) {
            auto quad = std::make_shared<vorn::test::QuadNode>(glm::vec2(30, 40), Color(1, 1, 1, 1));
            quad->setPosition(static_cast<float>(i % 5) * 36.0f, static_cast<float>(i / 5) * 36.0f);
            quad->setColor(Color(1.0f, 0.9f, 0.8f, 1.0f));
            // Quads 0, 10 and 20 of each group are scaled, so 60 of the 500 carry a scale.
            if (i % 10 == 0) quad->setScale({1.1f, 1.1f});
            group->addChild(quad);
        }
    }
    return root;
}

void BM_VisitFiveHundredNodes(benchmark::State& state) {
    vorn::test::RecordingRender render;
    render.keepVertices = false;
    vorn::Render::setInstance(&render);
    const std::shared_ptr<Node> root = makeTree();
    root->visit(); // set-up and first matrices
    render.flush();
    // Each quad gives four vertices, so a full draw is 2,000 vertices; the check comes before
    // timing so an empty tree is reported instead of timed.
    std::size_t vertices = 0;
    for (const auto& batch : render.batches) vertices += batch.vertexCount;
    if (vertices != 500u * 4u) vorn::bench::fail(state, "the tree did not draw its 500 quads");
    for (auto _ : state) {
        // Cleared every pass so the batch counter after the loop gives one frame's batches, not
        // the sum of all frames.
        render.batches.clear();
        // Resets to identity so each visit starts from the same matrix instead of the one the last
        // frame left.
        render.setMatrix(glm::mat4(1.0f));
        root->visit();
        render.flush();
        benchmark::DoNotOptimize(render.batches.data());
    }
    state.counters["batches"] = static_cast<double>(render.batches.size());
    // Detaches the recording device before it goes out of scope with this function.
    vorn::Render::setInstance(nullptr);
}
BENCHMARK(BM_VisitFiveHundredNodes)->Unit(benchmark::kMicrosecond);

// Moves by dx and back, half a second each, so the node returns to its start every second.
IntervalAction* swing(float dx) {
    IntervalAction* steps[] = {new vorn::MoveAction({dx, 0.0f}, 0.5f), new vorn::MoveAction({-dx, 0.0f}, 0.5f)};
    return new vorn::Sequence(steps, 2);
}

void BM_StepThousandActions(benchmark::State& state) {
    auto* manager = vorn::ActionManager::instance();
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 1000; ++i) {
        auto node = std::make_shared<Node>();
        IntervalAction* inner = nullptr;
        // The four kinds of action take turns, so there are 250 of each.
        switch (i % 4) {
        case 0: inner = new vorn::MoveAction({10.0f, 5.0f}, 1.0f); break;
        case 1: inner = swing(20.0f); break;
        case 2: inner = new vorn::EasingAction(new vorn::ScaleAction({2.0f, 2.0f}, 0.7f), vorn::QuadraticEaseOut); break;
        default: inner = new vorn::RotateAction(90.0f, 2.0f); break;
        }
        // Wrapped in a repeat so no action finishes, and the manager keeps all 1,000 for the whole
        // run.
        node->runAction(new vorn::RepeatAction(inner));
        nodes.push_back(node);
    }
    // Node 0 runs the plain move, so its position after the loop must differ from this one.
    const glm::vec2 start = nodes.front()->getPosition();
    if (manager->size() != nodes.size()) vorn::bench::fail(state, "not every action runs");
    for (auto _ : state) {
        manager->update(1.0f / 60.0f);
    }
    if (manager->size() != nodes.size() || nodes.front()->getPosition() == start) {
        vorn::bench::fail(state, "the actions did not move their nodes");
    }
    state.counters["actions"] = static_cast<double>(manager->size());
    // Removes each node's actions from the shared manager before the nodes go out of scope.
    for (const auto& node : nodes) manager->removeTarget(node.get());
}
BENCHMARK(BM_StepThousandActions)->Unit(benchmark::kMicrosecond);

} // namespace

VORN_BENCHMARK_MAIN();
