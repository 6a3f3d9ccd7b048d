#pragma once

// Drawing for real: the Direct3D renderer on our OpenGL layer in a small
// window (under Xvfb and Mesa in the test scripts). Each frame is read from
// the back buffer as Present shows it, top row first, and probed; a failed
// probe writes the frame as a PNG next to the test binary.

#include "core/ResourceManager.h"
#include "render/Bitmap.h"
#include "render/RenderD3D.h"
#include "render/Texture.h"
#include "render/VertexData.h"
#include "render/fonts/GlyphAtlas.h"
#include "support/DrawingWindow.h"
#include "support/ImageFiles.h"
#include "support/Quad.h"
#include "widgets/UiDefaults.h"

#include "platform/d3d9_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

inline std::shared_ptr<Bitmap> bitmapOf(int width, int height, int format, const std::vector<std::uint8_t>& bytes) {
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->create(Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())), width, height, format);
    return bitmap;
}

// W x H pixels; most tests draw a small frame.
template <int W = 200, int H = 150>
class D3DFixtureSized : public testing::Test {
protected:
    // Lets fixtures built on it name their base the same at every size.
    using D3DFixture = D3DFixtureSized;

    // The back buffer's size; the window stays small whatever it is.
    int width = W;
    int height = H;

    // A back buffer of another size (a whole desktop), for what follows.
    void useBackBuffer(int w, int h) {
        width = w;
        height = h;
        render->resize(glm::vec2(width, height));
        render->setProjection(topLeftOrtho(static_cast<float>(width), static_cast<float>(height)));
    }

    void SetUp() override {
        window.emplace(200, 150);
        if (!window->handle()) {
            if (!DrawingWindow::displayNamed()) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
            FAIL() << "no window on the display " << std::getenv("DISPLAY");
        }
        render = rendererOver(window->handle());
        ASSERT_TRUE(render);
        // After a swap the back buffer holds nothing defined: a GPU's
        // driver leaves garbage there, while Mesa's software swap under
        // Xvfb happens to keep the frame. The layer keeps each frame as it
        // read it just before the swap, and fills what is undefined with a
        // colour no test draws, so that a read of it fails here as well.
        vornD3D9KeepPresentedFrames(render->device());
        vornD3D9FillUndefined(render->device(), 0xFFA5175A);
        render->resize(glm::vec2(width, height));
        render->setProjection(topLeftOrtho(static_cast<float>(width), static_cast<float>(height)));
    }

    void TearDown() override {
        // A texture kept in a cache holds the device: let it go here, with
        // its window still standing, so that the device ends as the game's
        // does (one that outlives its window is lost with it).
        ResourceManager::resetForTests();
        GlyphAtlas::resetForTests();
        UiDefaults::resetForTests();
        Render::setInstance(nullptr);
        render.reset();
        window.reset();
    }

    void beginFrame(Color background = Color(0.0f, 0.0f, 0.0f, 1.0f)) {
        render->beginFrame();
        render->clear(background);
        render->setViewport(Rect(0, 0, width, height));
        render->setMatrix(glm::mat4(1.0f));
    }

    // Ends the frame and reads it back, top row first.
    void endFrame() {
        render->endFrame();
        readBack();
    }

    // The frame the last Present showed.
    void readBack() {
        UINT w = 0;
        UINT h = 0;
        const DWORD* shown = vornD3D9PresentedBackBuffer(render->device(), &w, &h);
        ASSERT_NE(shown, nullptr) << "no frame was presented";
        ASSERT_EQ(w, static_cast<UINT>(width));
        ASSERT_EQ(h, static_cast<UINT>(height));
        frame.assign(shown, shown + static_cast<std::size_t>(w) * h);
    }

    std::uint32_t pixel(int x, int y) const { return frame[static_cast<std::size_t>(y) * width + x]; }

    // Compares red, green and blue within tolerance levels each.
    void probe(int x, int y, std::uint32_t rgb, int tolerance = 3) {
        const std::uint32_t got = pixel(x, y);
        bool close = true;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int b = static_cast<int>((rgb >> shift) & 0xFF);
            close = close && std::abs(a - b) <= tolerance;
        }
        if (!close) {
            EXPECT_TRUE(close) << "pixel (" << x << ", " << y << ") is 0x" << std::hex << (got & 0xFFFFFF)
                               << ", expected 0x" << (rgb & 0xFFFFFF) << "; frame written to " << saveFrame();
        }
    }

    std::string saveFrame() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        // Parameterised tests have "/" in their names.
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string path = (folder / (name + ".png")).string();
        std::vector<std::uint8_t> rgba;
        rgba.reserve(frame.size() * 4);
        for (const std::uint32_t p : frame) {
            rgba.push_back(static_cast<std::uint8_t>(p >> 16));
            rgba.push_back(static_cast<std::uint8_t>(p >> 8));
            rgba.push_back(static_cast<std::uint8_t>(p));
            rgba.push_back(255);
        }
        writePng(path, width, height, 4, rgba);
        return path;
    }

    std::shared_ptr<Texture> texture(int w, int h, int format, const std::vector<std::uint8_t>& bytes) {
        std::shared_ptr<Texture> t = render->createTexture();
        t->setBitmap(bitmapOf(w, h, format, bytes));
        t->load();
        return t;
    }

    void draw(const std::shared_ptr<Texture>& t, const VertexData& data) {
        render->setTexture(t);
        render->drawVertexData(data);
    }

    std::optional<DrawingWindow> window;
    std::unique_ptr<d3d::RenderD3D> render;
    std::vector<std::uint32_t> frame;
};

using D3DFixture = D3DFixtureSized<>;

} // namespace vorn::test
