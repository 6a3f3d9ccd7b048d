/*
 * Exercises ResourceManager from two threads against files written into a DataTree, with a
 * FakeRender counting the textures it makes. The first test runs eight rounds with fresh file
 * names. In each round a latch releases a worker and the main thread together, and they request
 * the same atlas, scenes, images, sprites and fonts in opposite orders. It then checks that both
 * threads got one object per name, that the images and the atlas made one texture each, and that
 * nothing was uploaded until the main thread called load(). The second test clears the XML cache
 * repeatedly while a worker reads forty scene documents.
 */
#include "core/Platform.h"
#include "core/ResourceManager.h"
#include "core/XMLDocument.h"
#include "render/ImageData.h"
#include "render/fonts/Font.h"

#include "ResourceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using vorn::ResourceManager;
using vorn::test::DataTree;
using vorn::test::FakeRender;
using vorn::test::FakeTexture;

namespace {

// Raw RGBA pixels, 2 x 2.
const std::string pixels(2 * 2 * 4, '\x40');

// One round's requests: the atlas name first, then the scenes and images, and the
// "face.ttf:<size>" name last, plus the two sizes later passed to getFont.
struct Round {
    std::vector<std::string> names; // requested in this order by one thread, reversed by the other
    std::vector<float> fontSizes;
};

// Files for one round: fresh names, so every round races on first loads.
Round writeRound(const DataTree& tree, int round) {
    Round r;
    // For round 3 this writes sheet3.png, r3.atlas.xml with sprites r3s0 to r3s3, scenes and
    // images r3_0 to r3_5, and adds the name "face.ttf:13" with font sizes 13 and 43.
    const std::string n = std::to_string(round);
    tree.write("data/atlases/sheet" + n + ".png", pixels);
    std::string atlas = "<atlas imagePath=\"sheet" + n + ".png\">";
    for (int i = 0; i < 4; ++i) {
        // The atlas lists each sprite with an "@2x" suffix, while spriteNames asks for the plain
        // name; the checks after the join expect the plain name to give a non-null resource.
        atlas += "<sprite n=\"r" + n + "s" + std::to_string(i) + "@2x.png\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>";
    }
    tree.write("data/r" + n + ".atlas.xml", atlas + "</atlas>");
    for (int i = 0; i < 6; ++i) {
        const std::string id = "r" + n + "_" + std::to_string(i);
        tree.write("data/scenes/" + id + ".sg.xml", "<scene name=\"" + id + "\"><node/></scene>");
        tree.write("data/gfx/" + id + ".png", pixels);
        r.names.push_back("data/scenes/" + id + ".sg.xml");
        r.names.push_back("data/gfx/" + id + ".png");
    }
    // The atlas comes first for both threads: its sprites are found only
    // after it was loaded.
    r.names.insert(r.names.begin(), "data/r" + n + ".atlas.xml");
    // The test expects this name to give the same object as getFont("face.ttf", 10 + round); the
    // check after the join compares them.
    r.names.push_back("face.ttf:" + std::to_string(10 + round));
    r.fontSizes = {static_cast<float>(10 + round), static_cast<float>(40 + round)};
    return r;
}

std::vector<std::string> spriteNames(int round) {
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back("r" + std::to_string(round) + "s" + std::to_string(i) + ".png");
    return names;
}

using Seen = std::map<std::string, std::shared_ptr<vorn::Resource>>;

void requestAll(const Round& round, const std::vector<std::string>& sprites, bool reversed, Seen& seen,
                std::map<float, std::shared_ptr<vorn::Font>>& fonts) {
    ResourceManager* manager = ResourceManager::instance();
    // The atlas is requested first and kept out of the reversal, so each thread has loaded it
    // before asking for its sprites.
    seen[round.names.front()] = manager->getResource(round.names.front());
    std::vector<std::string> rest(round.names.begin() + 1, round.names.end());
    rest.insert(rest.end(), sprites.begin(), sprites.end());
    // Reversed, the worker starts where the main thread ends, so the two meet partway and both ask
    // for first loads of the same names.
    if (reversed) std::reverse(rest.begin(), rest.end());
    for (const std::string& name : rest) seen[name] = manager->getResource(name);
    for (float size : round.fontSizes) fonts[size] = manager->getFont("face.ttf", size);
}

} // namespace

TEST(ResourceManagerThreaded, BothThreadsGetOneObjectPerNameAndNothingIsUploadedOffTheMainThread) {
    DataTree tree;
    FakeRender render;
    vorn::Platform::instance()->setDesktopSizeForTesting({1280.0f, 720.0f});
    ResourceManager* manager = ResourceManager::instance();
    manager->setRender(&render);
    tree.write("data/fonts/face.ttf", vorn::test::shippedFont);

    constexpr int rounds = 8;
    // The four sprites are expected to add no texture of their own.
    constexpr int texturesPerRound = 6 + 1; // six images and the atlas
    for (int round = 0; round < rounds; ++round) {
        const Round r = writeRound(tree, round);
        const std::vector<std::string> sprites = spriteNames(round);
        Seen mainSeen;
        Seen workerSeen;
        std::map<float, std::shared_ptr<vorn::Font>> mainFonts;
        std::map<float, std::shared_ptr<vorn::Font>> workerFonts;

        // The manager is a singleton that keeps earlier rounds' resources, so textures are counted
        // as a difference within each round.
        const int texturesBefore = render.texturesMade;
        // Each thread waits here until both have arrived, so neither starts requesting while the
        // other is still being set up.
        std::latch start(2);
        std::thread worker([&] {
            start.arrive_and_wait();
            requestAll(r, sprites, true, workerSeen, workerFonts);
        });
        start.arrive_and_wait();
        requestAll(r, sprites, false, mainSeen, mainFonts);
        worker.join();

        ASSERT_EQ(mainSeen.size(), workerSeen.size());
        for (const auto& [name, resource] : mainSeen) {
            ASSERT_TRUE(resource) << name;
            EXPECT_EQ(workerSeen.at(name), resource) << name << " in round " << round;
            // A third request after the join must still return the first object, so the loaded
            // resource stayed cached.
            EXPECT_EQ(manager->getResource(name), resource) << name;
        }
        for (const auto& [size, font] : mainFonts) {
            ASSERT_TRUE(font);
            EXPECT_EQ(workerFonts.at(size), font) << "size " << size;
        }
        EXPECT_EQ(mainSeen.at(r.names.back()), mainFonts.at(r.fontSizes.front()));

        // Each image and the atlas made exactly one texture: no name was
        // loaded twice, even when both threads asked at the same moment.
        EXPECT_EQ(render.texturesMade - texturesBefore, texturesPerRound) << "round " << round;

        // Uploads wait for the main thread.
        for (const auto& [name, resource] : mainSeen) {
            // Resources that are not ImageData have no texture to check and are skipped.
            auto frame = std::dynamic_pointer_cast<vorn::ImageData>(resource);
            if (!frame) continue;
            auto* texture = dynamic_cast<FakeTexture*>(frame->getTexture().get());
            ASSERT_TRUE(texture) << name;
            // The textures exist, since they were counted, but neither thread may have uploaded
            // them yet.
            EXPECT_EQ(texture->loads, 0) << name;
        }
        // load() on the main thread does the uploads; afterwards each texture must show at least
        // one load and this thread's id.
        for (const auto& [name, resource] : mainSeen) resource->load();
        for (const auto& [name, resource] : mainSeen) {
            auto frame = std::dynamic_pointer_cast<vorn::ImageData>(resource);
            if (!frame) continue;
            auto* texture = dynamic_cast<FakeTexture*>(frame->getTexture().get());
            EXPECT_GE(texture->loads, 1) << name;
            EXPECT_EQ(texture->loadThread, std::this_thread::get_id()) << name;
        }
    }
    // The render is local to this test while the manager outlives it, so its pointer is cleared
    // before the render is destroyed.
    manager->setRender(nullptr);
}

TEST(ResourceManagerThreaded, CacheClearedWhileTheWorkerLoadsStaysConsistent) {
    DataTree tree;
    vorn::Platform::instance()->setDesktopSizeForTesting({1280.0f, 720.0f});
    ResourceManager* manager = ResourceManager::instance();
    std::vector<std::string> names;
    // Forty documents read three times give the main thread's twenty clears a chance to land
    // between the worker's reads.
    for (int i = 0; i < 40; ++i) {
        names.push_back("data/scenes/s" + std::to_string(i) + ".sg.xml");
        tree.write(names.back(), "<scene/>");
    }
    std::latch start(2);
    std::thread worker([&] {
        start.arrive_and_wait();
        for (int pass = 0; pass < 3; ++pass) {
            // Each request must give a document, even for a name dropped from the cache in the
            // middle of a pass.
            for (const std::string& name : names) ASSERT_TRUE(manager->getResource(name)) << name;
        }
    });
    start.arrive_and_wait();
    for (int i = 0; i < 20; ++i) manager->clearXMLCache();
    worker.join();
    // Whatever was dropped is read again, once, and then kept.
    for (const std::string& name : names) {
        // After the race, a name requested twice must give the same object: a dropped document is
        // read once more and then kept.
        const auto document = manager->getResource(name);
        ASSERT_TRUE(document) << name;
        EXPECT_EQ(manager->getResource(name), document) << name;
    }
}
