/*
 * Tests how the resource manager turns each kind of file into an object: XML documents and their
 * parse errors, PNG images, atlases and the sprites they file by name, the texture-format table,
 * bitmap and TrueType fonts, and the default font. The Loaders fixture gives every test a fresh
 * DataTree as its working directory, a 1280 x 720 screen and a FakeRender installed in the
 * process's one manager, so each test writes its files under "data/..." before asking for them.
 * Log messages are checked through LogCapture objects scoped to one request. Because the manager
 * keeps answers across requests, tests ask twice to check caching or give each case a name of its
 * own.
 */
#include "core/Locale.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "core/ResourceManager.h"
#include "core/XMLDocument.h"
#include "render/Bitmap.h"
#include "render/ImageData.h"
#include "render/fonts/BMFont.h"
#include "render/fonts/EasyFont.h"
#include "render/fonts/TTFFont.h"
#include "widgets/UiDefaults.h"

#include "ResourceFixtures.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using vorn::ImageData;
using vorn::ResourceManager;
using vorn::XMLDocument;
using vorn::test::DataTree;
using vorn::test::FakeRender;
using vorn::test::FakeTexture;
using vorn::test::LogCapture;
using vorn::test::plist;

namespace {

using vorn::test::manager;

using vorn::test::shippedFont;

// Every loader test draws nothing, but images need a renderer to make their
// textures; the screen is small unless a test says otherwise.
class Loaders : public testing::Test {
protected:
    // 720 is below the 1080 that makes a large screen, so requests resolve to plain files, not
    // "@2x" ones. The renderer must be set before any image is asked for: without one, images and
    // atlases come back null and uncached.
    void SetUp() override {
        vorn::Platform::instance()->setDesktopSizeForTesting({1280.0f, 720.0f});
        manager()->setRender(&render);
    }
    // Unset here because the FakeRender is a member that dies with the fixture, while the manager
    // outlives every test.
    void TearDown() override { manager()->setRender(nullptr); }

    // The cast gives null both when nothing was made and when the resource is not an image, so one
    // ASSERT_TRUE on the result checks existence and kind at once.
    std::shared_ptr<ImageData> image(const std::string& name) {
        return std::dynamic_pointer_cast<ImageData>(manager()->getResource(name));
    }

    // Constructed before render and destroyed after it, so the working directory is the test's
    // folder through SetUp, the test body and TearDown.
    DataTree tree;
    FakeRender render;
};

// Encodes a width x height image of opaque white pixels (every RGBA byte 0xff) as PNG bytes in
// memory; the callback appends each chunk stb hands it to the string passed as context, and the
// row stride is width * 4.
std::string png(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0xff);
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

// The tests read vertex 0 as where the quad starts and vertex 2 as its opposite corner: for a
// plain 6 x 3 image vertex 2 is (6, 3). at() throws if the frame has fewer vertices than asked
// for.
glm::vec2 corner(const ImageData& frame, size_t i) {
    const auto& v = frame.getVertexData()->vertices.at(i);
    return {v.x, v.y};
}

const char* const bitmapFont = R"(<font>
  <common lineHeight="20" base="16" />
  <pages><page id="0" file="page.png" /></pages>
  <chars><char id="65" x="0" y="0" width="8" height="10" xoffset="0" yoffset="2" xadvance="9" page="0" /></chars>
  <kernings />
</font>)";

} // namespace

// The message names the file, the reason and the line, and quotes no more
// than the start of that line, however long the file or the line.
TEST_F(Loaders, XmlFailuresGiveADocumentWithoutRootAndSayWhereInShort) {
    tree.write("data/bad.xml", "<root><unclosed></root>");
    tree.write("data/empty.xml", "");
    const std::string filler(100000, 'y');
    tree.write("data/long.xml", "<root>\n" + filler + "\n  \t<a b=\"\x01" + filler + "\"\n</root>");
    tree.write("data/cut.xml", "<root>\n<a>" + std::string(36, 'z') + "\xc3\xa9\xc3\xa9</b>" + filler + "\n</root>");
    struct Case {
        const char* name;
        std::vector<std::string> logged;
    };
    // A missing file logs "File not found" and is then treated as an empty document, so it gets
    // both messages.
    const Case cases[] = {
        {"data/missing.xml",
         {"File not found: data/missing.xml\n", "Can't open or parse: data/missing.xml [empty document]\n"}},
        {"data/bad.xml",
         {"Can't open or parse: data/bad.xml [an end tag does not match the open element, line 1: "
          "<root><unclosed></root>]\n"}},
        {"data/empty.xml", {"Can't open or parse: data/empty.xml [empty document]\n"}},
        {"data/long.xml",
         {"Can't open or parse: data/long.xml [an element is malformed, line 3: <a b=\"?" + std::string(33, 'y') +
          "...]\n"}},
        // Cut before a character that would not fit whole.
        {"data/cut.xml",
         {"Can't open or parse: data/cut.xml [an end tag does not match the open element, line 2: <a>" +
          std::string(36, 'z') + "...]\n"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto document = std::dynamic_pointer_cast<XMLDocument>(manager()->getResource(c.name));
        // Every failure still yields an XMLDocument, only without a root, and it keeps the name it
        // was asked by.
        ASSERT_TRUE(document) << c.name;
        EXPECT_EQ(document->root(), nullptr) << c.name;
        EXPECT_EQ(document->name(), c.name);
        for (const std::string& line : c.logged) {
            EXPECT_NE(log.text().find(line), std::string::npos) << c.name << ": " << log.text().substr(0, 2000);
        }
        // Bounds the whole log, so neither 100000-byte filler can have been copied into it.
        EXPECT_LT(log.text().size(), 400u) << c.name;
    }
}

TEST_F(Loaders, ImagesDecodeFromPngAndFailToAnEmptyFrame) {
    // A real 6 x 3 PNG, and a file with the PNG signature followed by bytes no decoder accepts.
    tree.write("data/gfx/real.png", png(6, 3));
    tree.write("data/gfx/broken.png", "\x89PNG\r\n\x1a\nthat is all");

    const auto real = image("data/gfx/real.png");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->getWidth(), 6.0f);
    EXPECT_EQ(real->getHeight(), 3.0f);
    EXPECT_EQ(corner(*real, 2), glm::vec2(6.0f, 3.0f));
    // With no texture-format table loaded the bitmap has the default RGBA8888.
    EXPECT_EQ(real->getTexture()->getBitmap()->format(), vorn::PixelFormatRGBA8888);

    // A missing file and an undecodable one end the same way: a zero-sized frame whose texture
    // holds an empty bitmap, cached like a good image so the second request returns the same
    // object.
    for (const char* name : {"data/gfx/missing.png", "data/gfx/broken.png"}) {
        LogCapture log;
        const auto frame = image(name);
        ASSERT_TRUE(frame) << name;
        EXPECT_EQ(frame->getWidth(), 0.0f) << name;
        EXPECT_EQ(frame->getHeight(), 0.0f) << name;
        ASSERT_TRUE(frame->getTexture()) << name;
        EXPECT_TRUE(frame->getTexture()->getBitmap()->empty()) << name;
        EXPECT_EQ(manager()->getResource(name), frame) << name;
    }
}

TEST_F(Loaders, NothingIsUploadedUntilTheFrameIsLoaded) {
    tree.write("data/gfx/tile.png", png(2, 2));
    const auto frame = image("data/gfx/tile.png");
    ASSERT_TRUE(frame);
    auto* texture = dynamic_cast<FakeTexture*>(frame->getTexture().get());
    ASSERT_TRUE(texture);
    // Making the frame creates its texture but uploads nothing; the upload happens in the frame's
    // load, one per call.
    EXPECT_EQ(texture->loads, 0);
    frame->load();
    EXPECT_EQ(texture->loads, 1);
}

// Plain TEST, so no fixture renderer is installed; the screen size is set here because no SetUp
// does it.
TEST(LoadersWithoutRenderer, ImagesWaitForTheRendererUncached) {
    DataTree tree;
    vorn::Platform::instance()->setDesktopSizeForTesting({1280.0f, 720.0f});
    tree.write("data/gfx/tile.png", png(2, 2));
    tree.write("data/ui.atlas.xml", "<atlas imagePath=\"ui.png\"><sprite n=\"a.png\" w=\"1\" h=\"1\"/></atlas>");
    // Without a renderer neither an image nor an atlas is made, and the null answer is not cached,
    // so the same names succeed once a renderer is set.
    for (const char* name : {"data/gfx/tile.png", "data/ui.atlas.xml"}) {
        LogCapture log;
        EXPECT_EQ(manager()->getResource(name), nullptr) << name;
        EXPECT_FALSE(manager()->isCached(name)) << name;
        EXPECT_NE(log.text().find("no renderer yet"), std::string::npos) << log.text();
    }
    FakeRender render;
    manager()->setRender(&render);
    EXPECT_TRUE(manager()->getResource("data/gfx/tile.png"));
    EXPECT_TRUE(manager()->getResource("data/ui.atlas.xml"));
    // A sprite of the atlas, asked for by its bare name once the atlas has loaded.
    EXPECT_TRUE(manager()->getResource("a.png"));
    // The FakeRender is local, so it must leave the manager before it is destroyed.
    manager()->setRender(nullptr);
}

TEST_F(Loaders, AtlasFilesItsSpritesByName) {
    // The atlas's imagePath is looked up under data/atlases/, so its picture is written there.
    tree.write("data/atlases/ui.png", png(100, 100));
    tree.write("data/ui.atlas.xml", R"(<atlas imagePath="ui.png">
  <sprite n="btn@2x.png" x="10" y="20" w="30" h="40" oX="5" oY="6" oW="50" oH="60"/>
  <sprite n="icon.png" x="0" y="0" w="10" h="10"/>
  <sprite n="icon.png" x="50" y="50" w="20" h="20"/>
  <frame n="ignored.png" w="1" h="1"/>
</atlas>)");

    // Before its atlas, a sprite name is just a file that does not exist.
    EXPECT_TRUE(manager()->getResource("elsewhere.png"));

    // The atlas itself is an image the size of its picture, 100 wide, at scale 1 on this screen.
    const auto atlas = image("data/ui.atlas.xml");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->getWidth(), 100.0f);
    EXPECT_EQ(atlas->getScale(), 1.0f);

    const auto button = image("btn.png");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getWidth(), 50.0f);
    EXPECT_EQ(button->getHeight(), 60.0f);
    EXPECT_EQ(corner(*button, 0), glm::vec2(5.0f, 6.0f));
    EXPECT_EQ(corner(*button, 2), glm::vec2(35.0f, 46.0f));
    // Sprites share the atlas's texture instead of making their own, which is why only two
    // textures are made in this test.
    EXPECT_EQ(button->getTexture(), atlas->getTexture());
    EXPECT_FALSE(manager()->isCached("btn@2x.png"));

    // Of two sprites with one name the later stays.
    const auto icon = image("icon.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getWidth(), 20.0f);
    // Only sprite elements are read; the frame element makes nothing.
    EXPECT_FALSE(manager()->isCached("ignored.png"));
    EXPECT_EQ(render.texturesMade, 2); // elsewhere.png and the atlas image
}

TEST_F(Loaders, AtlasSpriteScale) {
    tree.write("data/atlases/ui.png", png(100, 100));
    tree.write("data/atlases/ui@2x.png", png(200, 200));
    struct Case {
        const char* name;
        const char* scaleAttribute; // null: none
        float screenHeight;
        bool hdFile;
        float spriteScale;
        const char* logged;
    };
    // At 1080 the atlas is written only under its "@2x" name, so resolving the plain name picks
    // that file. Without it, a scale attribute s gives sprites 1/s: "2" gives 0.5, "0.5" gives 2.
    // From the "@2x" file the sprite scale is 0.5 with no attribute, "1" or "2", and 0.25 with
    // "4". Zero, negative, infinite or non-numeric values are logged and replaced by 1, which on
    // the "@2x" file still leaves 0.5.
    const Case cases[] = {
        {"none", nullptr, 720, false, 1.0f, nullptr},
        {"two", "2", 720, false, 0.5f, nullptr},
        {"half", "0.5", 720, false, 2.0f, nullptr},
        {"one", "1", 720, false, 1.0f, nullptr},
        {"hd file", nullptr, 1080, true, 0.5f, nullptr},
        {"hd file, one", "1", 1080, true, 0.5f, nullptr},
        {"hd file, two", "2", 1080, true, 0.5f, nullptr},
        {"hd file, four", "4", 1080, true, 0.25f, nullptr},
        {"zero", "0", 720, false, 1.0f, "scale '0' is not a positive number; 1 is used"},
        {"text", "big", 720, false, 1.0f, "scale 'big' is not a positive number"},
        {"negative", "-2", 720, false, 1.0f, "scale '-2' is not a positive number"},
        {"infinite", "inf", 720, false, 1.0f, "scale 'inf' is not a positive number"},
        {"zero on hd", "0", 1080, true, 0.5f, "is not a positive number"},
    };
    int round = 0;
    for (const Case& c : cases) {
        vorn::Platform::instance()->setDesktopSizeForTesting({c.screenHeight * 2.0f, c.screenHeight});
        // Each case gets its own atlas and sprite name so no cached answer from an earlier case
        // comes back; round is already incremented when the sprite name is made, so set0 holds s1.
        const std::string base = "data/set" + std::to_string(round++);
        const std::string scale = c.scaleAttribute ? std::string(" scale=\"") + c.scaleAttribute + "\"" : "";
        const std::string sprite = "s" + std::to_string(round) + ".png";
        const std::string xml = "<atlas imagePath=\"ui.png\"" + scale + "><sprite n=\"" + sprite +
                                "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></atlas>";
        tree.write(c.hdFile ? base + "@2x.atlas.xml" : base + ".atlas.xml", xml);

        LogCapture log;
        ASSERT_TRUE(image(base + ".atlas.xml")) << c.name;
        const auto frame = image(sprite);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->getScale(), c.spriteScale) << c.name;
        // The width stays the sprite's 10 pixels in the atlas while the quad is scaled: at scale
        // 0.5 vertex 2 is (5, 5).
        EXPECT_EQ(frame->getWidth(), 10.0f) << c.name;
        EXPECT_EQ(corner(*frame, 2), glm::vec2(10.0f * c.spriteScale)) << c.name;
        if (c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << ": " << log.text();
        } else {
            // Valid cases must log nothing that mentions "Atlas".
            EXPECT_EQ(log.text().find("Atlas"), std::string::npos) << c.name << ": " << log.text();
        }
    }
}

TEST_F(Loaders, BrokenAtlasesFailOnceAndStayFailed) {
    tree.write("data/atlases/ui.png", png(10, 10));
    struct Case {
        const char* name;
        const char* xml; // null: no file
        bool madeAtlas;
        const char* logged;
    };
    // A missing or unparsable file, or one without imagePath, makes no atlas. A nameless sprite is
    // skipped while the rest load; an atlas whose picture is missing is still made; the polygon
    // sprite has a non-numeric vertex and a triangle index of 9 with no message required.
    const Case cases[] = {
        {"data/missing.atlas.xml", nullptr, false, "File not found: data/missing.atlas.xml"},
        {"data/malformed.atlas.xml", "<atlas imagePath=\"ui.png\">", false, "Can't open or parse"},
        {"data/noimage.atlas.xml", "<atlas><sprite n=\"x.png\"/></atlas>", false, "has no imagePath"},
        {"data/nameless.atlas.xml", "<atlas imagePath=\"ui.png\"><sprite w=\"1\" h=\"1\"/><sprite n=\"ok.png\"/></atlas>",
         true, "a sprite without a name (line 1) is skipped"},
        {"data/imageless.atlas.xml", "<atlas imagePath=\"nothing.png\"><sprite n=\"lost.png\" w=\"4\" h=\"4\"/></atlas>",
         true, "File not found: data/atlases/nothing.png"},
        {"data/badpolygon.atlas.xml",
         "<atlas imagePath=\"ui.png\"><sprite n=\"poly.png\" w=\"4\" h=\"4\"><vertices>0 0 x</vertices>"
         "<verticesUV>0 0 1</verticesUV><triangles>0 1 9</triangles></sprite></atlas>",
         true, nullptr},
    };
    for (const Case& c : cases) {
        // The missing case writes no file on its first round.
        if (c.xml) tree.write(c.name, c.xml);
        {
            LogCapture log;
            const auto atlas = manager()->getResource(c.name);
            EXPECT_EQ(atlas != nullptr, c.madeAtlas) << c.name;
            if (c.logged) {
                EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << ": " << log.text();
            }
        }
        // Fixing the file changes nothing: the answer is cached.
        tree.write(c.name, "<atlas imagePath=\"ui.png\"/>");
        // The second request logs nothing at all, not even the old failure, so made and unmade
        // atlases alike are answered from the cache.
        LogCapture again;
        EXPECT_EQ(manager()->getResource(c.name) != nullptr, c.madeAtlas) << c.name;
        EXPECT_EQ(again.text(), "") << c.name;
    }
    // Sprites of the atlases that were made stay reachable; lost.png belongs to the atlas whose
    // picture was never found, so its texture holds an empty bitmap.
    EXPECT_TRUE(image("ok.png"));
    const auto lost = image("lost.png");
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->getTexture()->getBitmap()->empty());
    // A rejected polygon still gets a frame, one that draws nothing.
    const auto polygon = image("poly.png");
    ASSERT_TRUE(polygon);
    // No triangle indices, so the frame draws nothing.
    EXPECT_TRUE(polygon->getVertexData()->indices.empty());
}

TEST_F(Loaders, TextureFormatsApplyToTheExactPath) {
    // Keys are full resolved paths. BGRA8888 is not a format name the loader knows, so odd.png
    // falls back to RGBA8888 with a warning.
    tree.write("data/texture_formats.plist", plist(R"(<dict>
  <key>data/gfx/bg.jpg</key><string>RGB888</string>
  <key>data/gfx/mask.png</key><string>A8</string>
  <key>data/gfx/odd.png</key><string>BGRA8888</string>
  <key>data/atlases/ui.png</key><string>RGBA4444</string>
</dict>)"));
    // Raw pixels: the file's size in the table's format makes a square.
    tree.write("data/gfx/bg.jpg", std::string(2 * 2 * 3, 'x'));
    // 64 bytes read as 4 x 4 at RGBA8888, the format used because the table has no key for the
    // "@2x" path.
    tree.write("data/gfx/bg@2x.jpg", std::string(4 * 4 * 4, 'x'));
    // The same four bytes in a search path: as A8 they would be 2 x 2, as RGBA8888 one pixel.
    tree.write("portals/data/gfx/mask.png", std::string(4, 'x'));
    tree.write("data/gfx/mask.png", std::string(4, 'x'));
    tree.write("data/gfx/odd.png", std::string(4 * 4, 'x'));
    tree.write("data/atlases/ui.png", png(8, 8));
    tree.write("data/ui.atlas.xml", "<atlas imagePath=\"ui.png\"/>");

    LogCapture log;
    // Loaded before any image request, so every image in this test is made with the table in
    // place.
    manager()->loadTextureFormats();
    EXPECT_NE(log.text().find("data/gfx/odd.png names no pixel format ('BGRA8888')"), std::string::npos)
        << log.text();
    EXPECT_EQ(manager()->textureFormat("data/gfx/bg.jpg"), vorn::PixelFormatRGB888);
    EXPECT_EQ(manager()->textureFormat("data/gfx/odd.png"), vorn::PixelFormatRGBA8888);
    // A path the table does not name gets RGBA8888.
    EXPECT_EQ(manager()->textureFormat("data/gfx/other.png"), vorn::PixelFormatRGBA8888);

    const auto format = [&](const std::string& name) {
        const auto frame = image(name);
        // -1 stands for a request that made no frame at all.
        return frame ? frame->getTexture()->getBitmap()->format() : -1;
    };
    EXPECT_EQ(format("data/gfx/bg.jpg"), vorn::PixelFormatRGB888);
    EXPECT_EQ(format("data/gfx/odd.png"), vorn::PixelFormatRGBA8888);
    // The atlas's bitmap takes the format keyed by its picture's path, data/atlases/ui.png, not by
    // the atlas file's name.
    EXPECT_EQ(format("data/ui.atlas.xml"), vorn::PixelFormatRGBA4444);
    // Added only now, after bg.jpg and odd.png were made from the working directory.
    manager()->addSearchPath("portals");
    // Resolved elsewhere, the path no longer matches the table's key.
    EXPECT_EQ(format("data/gfx/mask.png"), vorn::PixelFormatRGBA8888);
    vorn::Platform::instance()->setDesktopSizeForTesting({1920.0f, 1080.0f});
    EXPECT_EQ(format("data/gfx/bg.jpg:hd"), vorn::PixelFormatRGBA8888);
}

TEST_F(Loaders, TextureFormatTableThatIsNotADictionaryIsIgnored) {
    tree.write("data/texture_formats.plist", plist("<array><string>RGB888</string></array>"));
    LogCapture log;
    manager()->loadTextureFormats();
    // An array root is reported and the whole table is ignored, leaving the default format for
    // every path.
    EXPECT_NE(log.text().find("is not a dictionary"), std::string::npos);
    EXPECT_EQ(manager()->textureFormat("data/gfx/bg.jpg"), vorn::PixelFormatRGBA8888);
}

TEST_F(Loaders, FontKinds) {
    tree.write("data/fonts/small.xml", bitmapFont);
    tree.write("data/fonts/page.png", png(64, 64));
    tree.write("data/fonts/broken.xml", "<font>");
    // shippedFont was read at start-up from the repository, since the working directory is now the
    // test's folder.
    tree.write("data/fonts/face.ttf", shippedFont);
    // The built-in vector font, returned wherever no file font can be made.
    const auto defaultFont = vorn::UiDefaults::instance()->defaultFont();
    ASSERT_TRUE(std::dynamic_pointer_cast<vorn::EasyFont>(defaultFont));

    // Anything but TrueType and bitmap fonts is the default font.
    for (const char* name : {"", "face.fnt", "face", "small.XML"}) {
        EXPECT_EQ(manager()->getFont(name, 20), defaultFont) << name;
    }
    // A bitmap font is one object for every size.
    const auto bitmap = manager()->getFont("small.xml", 10);
    EXPECT_TRUE(std::dynamic_pointer_cast<vorn::BMFont>(bitmap));
    // The size is ignored for bitmap fonts, so size 30 returns the object made at 10, and
    // lineHeight comes from the file's common element.
    EXPECT_EQ(manager()->getFont("small.xml", 30), bitmap);
    EXPECT_EQ(bitmap->lineHeight(), 20.0f);
    // One without a root element is the default font, and is not kept.
    {
        LogCapture log;
        EXPECT_EQ(manager()->getFont("broken.xml", 10), defaultFont);
        // The message names the resolved path under data/fonts.
        EXPECT_NE(log.text().find("no bitmap font in data/fonts/broken.xml"), std::string::npos) << log.text();
    }
    // TrueType fonts are one object per size.
    const auto face20 = manager()->getFont("face.ttf", 20);
    ASSERT_TRUE(std::dynamic_pointer_cast<vorn::TTFFont>(face20));
    // A second request at the same size returns the kept object; a new size makes another one,
    // with a larger line height.
    EXPECT_EQ(manager()->getFont("face.ttf", 20), face20);
    const auto face24 = manager()->getFont("face.ttf", 24);
    EXPECT_NE(face24, face20);
    EXPECT_GT(face24->lineHeight(), face20->lineHeight());
    // The name is the resolved path: data/fonts/ plus the requested file.
    EXPECT_EQ(face20->name(), "data/fonts/face.ttf");
    // Through getResource, with the size after ":".
    EXPECT_EQ(manager()->getResource("face.ttf:20"), face20);
    EXPECT_EQ(manager()->getResource("face.ttf:24"), face24);
    // Reachable through getResource, but kept outside the resource cache, so the name is not
    // cached there.
    EXPECT_FALSE(manager()->isCached("face.ttf:20"));
    {
        LogCapture log;
        // A NaN size is rejected with a message and answered with the default font.
        EXPECT_EQ(manager()->getFont("face.ttf", std::numeric_limits<float>::quiet_NaN()), defaultFont);
        EXPECT_NE(log.text().find("font size is not a number"), std::string::npos);
    }
}

TEST_F(Loaders, LocaleSubstitutesFontFiles) {
    tree.write("data/fonts/Substitute.ttf", shippedFont);
    // A locale mapping the file name the game asks for to another file in data/fonts.
    auto locale = std::make_shared<vorn::Locale>("none");
    locale->setFont("ubuntu.bold.ttf", "Substitute.ttf");
    vorn::Localization::instance()->setLocale(locale);

    const auto font = manager()->getFont("ubuntu.bold.ttf", 20);
    // The font made comes from the substitute's file, and its name says so.
    EXPECT_EQ(font->name(), "data/fonts/Substitute.ttf");
    EXPECT_GT(font->lineHeight(), 0.0f);
    // Fonts are filed by the file they load, whatever name asked for it.
    EXPECT_EQ(manager()->getFont("Substitute.ttf", 20), font);
}

TEST(UiDefaults, DefaultFontIsTheVectorFontUntilReplaced) {
    vorn::UiDefaults* defaults = vorn::UiDefaults::instance();
    // instance() returns the same object on every call.
    EXPECT_EQ(defaults, vorn::UiDefaults::instance());
    const auto builtIn = defaults->defaultFont();
    ASSERT_TRUE(std::dynamic_pointer_cast<vorn::EasyFont>(builtIn));
    EXPECT_EQ(defaults->clickEffect(), "data/effects/click.xml");
    EXPECT_EQ(defaults->inactiveClickEffect(), "data/effects/click_inact.xml");

    auto other = std::make_shared<vorn::EasyFont>();
    // The replacement is also what getFont returns for a name no loader takes, such as x.fnt.
    defaults->setDefaultFont(other);
    EXPECT_EQ(defaults->defaultFont(), other);
    EXPECT_EQ(ResourceManager::instance()->getFont("x.fnt", 12), other);
    {
        LogCapture log;
        // Null is refused with a message and the previous font stays.
        defaults->setDefaultFont(nullptr);
        EXPECT_NE(log.text().find("no font given"), std::string::npos);
    }
    EXPECT_EQ(defaults->defaultFont(), other);
}

TEST(ShippedData, GameFontLoadsThroughTheEnglishLocale) {
    // In the repository's own data tree, as the game's set-up asks for it.
    vorn::Platform::instance()->setDesktopSizeForTesting({1280.0f, 720.0f});
    // No DataTree, so this reads the repository's own data, where the locale maps ubuntu.bold.ttf
    // to another file in data/fonts.
    const auto font = ResourceManager::instance()->getFont("ubuntu.bold.ttf", 20);
    ASSERT_TRUE(std::dynamic_pointer_cast<vorn::TTFFont>(font));
    EXPECT_EQ(font->name(), "data/fonts/Comfortaa-Bold.ttf");
    EXPECT_GT(font->lineHeight(), 15.0f);
    // A positive width for a short word shows the glyphs were really loaded.
    EXPECT_GT(font->measure("Mahjong").x, 0.0f);
}
