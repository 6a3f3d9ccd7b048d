// Resident memory of a screen full of text, drawn for real through the
// Direct3D renderer on our OpenGL layer (under Xvfb in the scripts) on a
// large screen, where the shared glyph page is 4096 pixels square: thirty
// texts in four sizes, then new texts in other alphabets, so that the page
// is first uploaded whole and then updated piece by piece. The counters
// give the process's resident set before the texts exist and after.

#include "BenchMain.h"
#include "core/Data.h"
#include "core/Platform.h"
#include "core/ResourceManager.h"
#include "render/RenderD3D.h"
#include "render/fonts/GlyphAtlas.h"
#include "scene/Text.h"
#include "tests/support/DrawingWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace vorn;

// Reads the VmRSS line of /proc/self/status, given in kB after the six-character prefix, and
// divides by 1024; "VmRSS:   204800 kB" gives 200.0. Returns 0 when the line is not found.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

// Five English texts, given to the thirty nodes in turn by i % 5.
const char* const texts[] = {
    "Match the free tiles in pairs to clear the board.",
    "A tile is free when nothing lies on it and one side is open.",
    "Gold pairs score 250 points; bears leave when freed.",
    "Hints, undo and shuffles are bought with gold in the shop.",
    "Level 12 - Temple garden - 144 tiles - best 18,450",
};

// Three strings in UTF-8 outside ASCII, given by n % 3; the check after the loop requires that
// they add glyphs to the page.
const char* const others[] = {
    "\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1 \xCE\x92\xCE\xAE\xCF\x84\xCE\xB1 \xCE\x93\xCE\xAC\xCE\xBC\xCE\xBC\xCE\xB1 "
    "\xCE\x94\xCE\xAD\xCE\xBB\xCF\x84\xCE\xB1 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
    "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 \xD1\x8D\xD1\x82\xD0\xB8\xD1"
    "\x85 \xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA",
    "\xC3\x80\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC \xC3\xB1\xC3\xA7 \xC3\x9F \xC3\x86\xC3\x98\xC3\x85 \xC3\xBF\xC3\xBE",
};

void BM_TextHeavyScreenResidentMemory(benchmark::State& state) {
    Platform::instance()->setDesktopSizeForTesting({1920, 1080});
    // With no DISPLAY no window can be opened, so the benchmark fails with a reason.
    if (!std::getenv("DISPLAY")) {
        vorn::bench::fail(state, "no display to draw on");
        return;
    }
    // The window stays small; the renderer is resized to 1920 by 1080 below.
    test::DrawingWindow window(320, 240);
    std::unique_ptr<d3d::RenderD3D> render = test::rendererOver(window.handle());
    if (!render) {
        vorn::bench::fail(state, "no renderer");
        return;
    }
    render->resize(glm::vec2(1920, 1080));
    ResourceManager::instance()->setRender(render.get());

    // One full frame: a 1440 by 1080 viewport with 240 pixels on each side (240 + 1440 + 240 =
    // 1920), matching the 4:3 projection of 1024 by 768.
    auto frame = [&](Node& root) {
        render->beginFrame();
        render->clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        render->setViewport(Rect(240, 0, 1440, 1080));
        render->setProjection(topLeftOrtho(1024, 768));
        render->setMatrix(glm::mat4(1.0f));
        root.visit();
        render->endFrame();
    };

    std::string xml = "<container>";
    const float sizes[] = {16, 20, 24, 32};
    // Two columns at x 20 and 520, with a row every 48 pixels from y 30; text 29 lands at (520,
    // 702). The font size cycles by i % 4.
    for (int i = 0; i < 30; ++i) {
        xml += "<text name=\"t" + std::to_string(i) + "\" x=\"" + std::to_string(20 + (i % 2) * 500) + "\" y=\"" +
               std::to_string(30 + (i / 2) * 48) + "\" w=\"480\" font=\"DejaVuSans-Bold.ttf\" font_size=\"" +
               std::to_string(sizes[i % 4]) + "\" outlineWidth=\"1\" text=\"" + texts[i % 5] + "\"/>";
    }
    xml += "</container>";
    // The process id in the name keeps runs side by side from sharing a file; the file is removed
    // as soon as the node has read it.
    const std::string path = (std::filesystem::temp_directory_path() / ("vorn-text-memory-" + std::to_string(getpid()) + ".xml")).string();
    if (!Data(xml.data(), static_cast<std::uint32_t>(xml.size())).writeFile(path)) {
        vorn::bench::fail(state, "can't write the screen's file");
        return;
    }

    auto empty = std::make_shared<Node>();
    // An empty frame is drawn first so the renderer's own start-up counts in the "before" figure
    // rather than in the growth.
    frame(*empty);
    const double before = residentMegabytes();
    auto root = std::make_shared<Node>(path);
    std::filesystem::remove(path);
    root->enterStage();
    const auto made = std::count_if(root->children().begin(), root->children().end(),
                                     [](const auto& child) { return std::dynamic_pointer_cast<Text>(child) != nullptr; });
    if (made != 30) vorn::bench::fail(state, "the screen's texts were not made");
    // Taken before the loop so that only the uploads done by the switched texts are compared.
    const auto uploadsBefore = GlyphAtlas::instance()->stats().regionUploads;
    for (auto _ : state) {
        // Per pass: ten frames of the English texts, then each text switched in turn with a frame
        // after it (thirty frames), then ten more.
        for (int i = 0; i < 10; ++i) frame(*root);
        int n = 0;
        for (const auto& child : root->children()) {
            if (auto text = std::dynamic_pointer_cast<Text>(child)) text->setText(others[n++ % 3]);
            frame(*root);
        }
        for (int i = 0; i < 10; ++i) frame(*root);
    }
    const double after = residentMegabytes();
    const auto stats = GlyphAtlas::instance()->stats();
    if (stats.regionUploads == uploadsBefore) vorn::bench::fail(state, "the other alphabets added no glyph");
    state.counters["resident_before_MB"] = before;
    state.counters["resident_after_MB"] = after;
    state.counters["growth_MB"] = after - before;
    state.counters["page_side"] = GlyphAtlas::instance()->side();
    state.counters["region_uploads"] = stats.regionUploads;

    // The nodes go first, and both global render pointers are cleared, before the renderer itself
    // is destroyed.
    root.reset();
    empty.reset();
    ResourceManager::instance()->setRender(nullptr);
    Render::setInstance(nullptr);
    render.reset();
}
// One iteration only: a second pass would find the texts already switched and the glyphs already
// on the page.
BENCHMARK(BM_TextHeavyScreenResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

VORN_BENCHMARK_MAIN();
