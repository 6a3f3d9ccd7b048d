// The batching renderer's CPU path: textured quads through a rotating
// matrix into the batch, flushed to a recording back end that only counts.

#include "BenchMain.h"
#include "render/VertexData.h"
#include "tests/support/Quad.h"
#include "tests/support/RecordingRender.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>

namespace {

// Flushes the batch and reports the quads drawn and the draws they took.
// Every quad drawn must have reached the device: a batch that dropped them
// would time nothing.
void finish(benchmark::State& state, vorn::test::RecordingRender& render, std::int64_t quads) {
    render.flush();
    std::int64_t vertices = 0;
    for (const auto& batch : render.batches) vertices += static_cast<std::int64_t>(batch.vertexCount);
    if (quads == 0 || vertices != 4 * quads) vorn::bench::fail(state, "the quads drawn did not reach the device");
    state.SetItemsProcessed(quads);
    state.counters["draws_per_1k_quads"] =
        benchmark::Counter(1000.0 * static_cast<double>(render.batches.size()) / static_cast<double>(quads));
}

// One sprite-like draw per quad: push, move, rotate, tint, draw, pop.
void BM_TexturedQuadsRotating(benchmark::State& state) {
    vorn::test::RecordingRender render;
    render.keepVertices = false;
    auto texture = std::make_shared<vorn::test::RecordingTexture>();
    const vorn::VertexData data = vorn::test::quad(0, 0, 32, 32, vorn::Color(1.0f, 1.0f, 1.0f, 0.8f));
    const glm::mat4 step = glm::rotate(glm::mat4(1.0f), 0.01f, glm::vec3(0, 0, 1));
    render.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(512, 384, 0)));
    std::int64_t quads = 0;
    for (auto _ : state) {
        render.setTexture(texture);
        render.pushMatrix();
        render.multMatrix(step);
        render.pushColor();
        render.multiplyColor(vorn::Color(1.0f, 0.9f, 0.8f, 1.0f));
        render.drawVertexData(data);
        render.popColor();
        render.popMatrix();
        render.multMatrix(step);
        ++quads;
    }
    finish(state, render, quads);
}
BENCHMARK(BM_TexturedQuadsRotating);

// The batch alone: one rotated matrix, quads appended back to back.
void BM_QuadsIntoBatch(benchmark::State& state) {
    vorn::test::RecordingRender render;
    render.keepVertices = false;
    auto texture = std::make_shared<vorn::test::RecordingTexture>();
    const vorn::VertexData data = vorn::test::quad(0, 0, 32, 32, vorn::Color(1.0f, 1.0f, 1.0f, 0.8f));
    render.setMatrix(glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 0, 1)));
    render.setTexture(texture);
    std::int64_t quads = 0;
    for (auto _ : state) {
        render.drawVertexData(data);
        ++quads;
    }
    finish(state, render, quads);
}
BENCHMARK(BM_QuadsIntoBatch);

} // namespace

VORN_BENCHMARK_MAIN();
