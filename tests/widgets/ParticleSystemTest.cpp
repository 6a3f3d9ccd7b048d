// The particle system with hand-made particles: motion stepped at a fixed dt
// against closed forms, death and removal, the attractor, drawing (size,
// colour, rotation, texture) on the recording device, set-up, attributes and
// the stage.
#include "widgets/ParticleSystem.h"

#include "EffectFixture.h"
#include "core/ResourceManager.h"
#include "core/Scheduler.h"
#include "render/Bitmap.h"
#include "support/HeadlessApp.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vorn::Color;
using vorn::ImageData;
using vorn::Node;
using vorn::ParticleSystem;
using vorn::test::particle;
using vorn::test::plainFrame;
using vorn::test::Recording;

using Particle = ParticleSystem::Particle;
constexpr float kPi = std::numbers::pi_v<float>;

// One table row: a starting particle, a step length and a step count, then the position, velocity,
// angle and remaining time expected after those steps.
struct Motion {
    const char* name;
    Particle start;
    float dt;
    int steps;
    float x, y, vx, vy, angle, remaining;
};

// Lets googletest print only the row name when a parameterised test fails, rather than dumping the
// struct's bytes.
void PrintTo(const Motion& m, std::ostream* os) { *os << m.name; }

// Builds the plain moving particle every row starts from; its remaining time begins at 2 s, so
// VelocityOnly's five steps of 0.1 s leave 1.5.
Particle moving(float x, float y, float vx, float vy) {
    Particle p = particle(2.0f, 2.0f, x, y);
    p.vx = vx;
    p.vy = vy;
    return p;
}

// Takes the particle by value and returns the changed copy, so rows can wrap moving(...) inline;
// only the y gravity is set, and gx is left alone.
Particle with(Particle p, float gy, float radial, float tangential, float spin) {
    p.gy = gy;
    p.radial = radial;
    p.tangential = tangential;
    p.spin = spin;
    return p;
}

// Expected values from closed forms of the stepped motion: the new velocity
// moves the particle, so n steps of gravity g fall g dt^2 n (n + 1) / 2.
const Motion motions[] = {
    {"VelocityOnly", moving(10, 20, 30, -40), 0.1f, 5, 25, 0, 30, -40, 0, 1.5f},
    {"Gravity", with(moving(0, 0, 10, 0), 100, 0, 0, 0), 0.1f, 4, 4, 0.01f * 100 * 10, 10, 40, 0, 1.6f},
    {"RadialAloneGoesStraight", with(moving(10, 0, 5, 5), 0, 50, 0, 0), 0.1f, 10, 15, 5, 5, 5, 0, 1.0f},
    {"TangentialAloneDoesNothing", with(moving(10, 0, 0, 0), 0, 0, 50, 0), 0.1f, 10, 10, 0, 0, 0, 0, 1.0f},
    // Direction (0.6, 0.8): a = (10 * 0.6 - 20 * 0.8, 10 * 0.8 + 20 * 0.6) = (-10, 20).
    {"RadialAndTangential", with(moving(3, 4, 1, 2), 0, 10, 20, 0), 0.5f, 1, 1, 10, -4, 12, 0, 1.5f},
    // On the origin there is no direction: no acceleration, and no NaN.
    {"RadialAndTangentialAtTheOrigin", with(moving(0, 0, 2, 0), 0, 10, 20, 0), 0.5f, 1, 1, 0, 2, 0, 0, 1.5f},
    // One turn per second for 1.5 s: past 2 pi once, brought back by a turn.
    {"SpinWrapsOnce", with(moving(0, 0, 0, 0), 0, 0, 0, 2 * kPi), 0.1f, 15, 0, 0, 0, 0, kPi, 0.5f},
    {"NegativeSpinWrapsOnce", with(moving(0, 0, 0, 0), 0, 0, 0, -2 * kPi), 0.1f, 15, 0, 0, 0, 0, -kPi, 0.5f},
};

class ParticleMotion : public testing::TestWithParam<Motion> {};

// Worked row: Gravity moves by the new velocity each step, so four steps of 0.1 s at gy 100 give
// vy 40 and y 100 * 0.01 * (1 + 2 + 3 + 4) = 10, while x moves 10 * 0.4 = 4; RadialAndTangential's
// one step of 0.5 s takes v from (1, 2) to (-4, 12) and the position from (3, 4) to (1, 10).
TEST_P(ParticleMotion, StepsMatchTheClosedForm) {
    const Motion& m = GetParam();
    ParticleSystem system;
    Particle start = m.start;
    // The row is const, so it is a copy of its start that is moved into the system.
    system.addParticle(std::move(start));
    for (int i = 0; i < m.steps; ++i) system.onUpdate(m.dt);
    // Asserted rather than expected, so front() is never read from an empty list when a row's
    // particle dies early.
    ASSERT_EQ(system.getParticles().size(), 1u);
    const Particle& p = system.getParticles().front();
    EXPECT_NEAR(p.x, m.x, 1e-4f);
    EXPECT_NEAR(p.y, m.y, 1e-4f);
    EXPECT_NEAR(p.vx, m.vx, 1e-4f);
    EXPECT_NEAR(p.vy, m.vy, 1e-4f);
    // For the spin rows 15 steps of 2 pi * 0.1 reach 3 pi in total; the expected pi and -pi mean
    // one full turn was taken off, on the side of the spin.
    EXPECT_NEAR(p.angle, m.angle, 1e-4f);
    EXPECT_NEAR(p.remaining, m.remaining, 1e-5f);
    // No row sets gx, so it must come through every step untouched as 0.
    EXPECT_EQ(p.gx, 0.0f);
}

// Names each instance after its row, so the names in the table must stay unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ParticleMotion, testing::ValuesIn(motions),
                         [](const testing::TestParamInfo<Motion>& row) { return std::string(row.param.name); });

// Remaining times 1, 0.5, 0.75 and 1 against steps of 0.25 s: the second hits exactly 0 on the
// second step and the third on the third, and each is gone from the list in that same update
// rather than one later.
TEST(ParticleLife, TheDeadAreRemovedInTheFrameTheyDieAndTheOthersKeepTheirOrder) {
    ParticleSystem system;
    system.addParticle(particle(1.0f, 1.0f, 1, 0));
    system.addParticle(particle(0.5f, 0.5f, 2, 0));
    system.addParticle(particle(1.0f, 0.75f, 3, 0));
    system.addParticle(particle(1.0f, 1.0f, 4, 0));
    system.onUpdate(0.25f);
    EXPECT_EQ(system.getParticles().size(), 4u);
    system.onUpdate(0.25f); // the second reaches 0 exactly
    ASSERT_EQ(system.getParticles().size(), 3u);
    system.onUpdate(0.25f); // the third too
    ASSERT_EQ(system.getParticles().size(), 2u);
    // The survivors are the first and fourth, still in insertion order, each with 1 - 3 * 0.25 =
    // 0.25 s left.
    EXPECT_EQ(system.getParticles()[0].x, 1.0f);
    EXPECT_EQ(system.getParticles()[1].x, 4.0f);
    EXPECT_FLOAT_EQ(system.getParticles()[0].remaining, 0.25f);
}

TEST(ParticleAttractor, PullsWithTheInverseSquareOfTheDistance) {
    ParticleSystem system;
    // Strength 1 here; the pulls below are checked against k / d^2 with the k of 10,000 given in
    // the comment.
    system.setAttractor({0.0f, 0.0f}, 1.0f);
    system.addParticle(particle(5.0f, 5.0f, 100, 0));
    system.addParticle(particle(5.0f, 5.0f, 0, -50));
    system.onUpdate(0.5f);
    // k = 10,000: a pull of 1 at 100 px, of 4 at 50 px.
    const Particle& far = system.getParticles()[0];
    // With dt 0.5 the far particle at (100, 0) gains -1 * 0.5 in vx and then moves by that new
    // velocity, 0.5 * -0.5, to 99.75; the near one at (0, -50) gains 4 * 0.5 = 2 in vy and moves 1
    // to -49.
    EXPECT_FLOAT_EQ(far.vx, -0.5f);
    EXPECT_FLOAT_EQ(far.x, 100.0f - 0.25f);
    EXPECT_FLOAT_EQ(far.vy, 0.0f);
    const Particle& near = system.getParticles()[1];
    EXPECT_FLOAT_EQ(near.vy, 2.0f);
    EXPECT_FLOAT_EQ(near.y, -50.0f + 1.0f);
}

TEST(ParticleAttractor, ACaughtParticleSitsOnThePointForOneDrawAndGoesNextFrame) {
    ParticleSystem system;
    system.setAttractor({40.0f, 30.0f}, 1.0f);
    Particle fast = particle(5.0f, 5.0f, 40, 20);
    // From (40, 20) one 0.1 s step at vy 1000 would land near y 120, beyond the attractor at y 30.
    fast.vy = 1000.0f; // one step carries it past the point
    system.addParticle(std::move(fast));
    // Far from the point, so its pull there is small; it survives both updates and is still past x
    // 400.
    system.addParticle(particle(5.0f, 5.0f, 500, 500));
    system.onUpdate(0.1f);
    ASSERT_EQ(system.getParticles().size(), 2u);
    const Particle& caught = system.getParticles()[0];
    // Caught: remaining is zeroed and the position snapped onto the attractor, yet it stays in the
    // list so it can be drawn once.
    EXPECT_EQ(caught.remaining, 0.0f);
    EXPECT_EQ(caught.x, 40.0f);
    EXPECT_EQ(caught.y, 30.0f);
    // The next update removes the caught particle; only the far one is left.
    system.onUpdate(0.1f);
    ASSERT_EQ(system.getParticles().size(), 1u);
    EXPECT_GT(system.getParticles()[0].x, 400.0f);
}

TEST(ParticleAttractor, AParticleOnThePointIsCaughtWithoutNaN) {
    ParticleSystem system;
    system.setAttractor({7.0f, 9.0f}, 3.0f);
    system.addParticle(particle(5.0f, 5.0f, 7, 9));
    // A pull of zero strength at the point would be 0 / 0.
    ParticleSystem weak;
    weak.setAttractor({7.0f, 9.0f}, 0.0f);
    weak.addParticle(particle(5.0f, 5.0f, 7, 9));
    // Both a pull of strength 3 and one of strength 0 must treat a particle sitting exactly on the
    // point as caught, keep its velocity free of NaN, and drop it one update later.
    for (ParticleSystem* s : {&system, &weak}) {
        s->onUpdate(0.1f);
        const Particle& p = s->getParticles().front();
        EXPECT_EQ(p.remaining, 0.0f);
        EXPECT_EQ(p.x, 7.0f);
        EXPECT_EQ(p.y, 9.0f);
        EXPECT_FALSE(std::isnan(p.vx) || std::isnan(p.vy));
        s->onUpdate(0.1f);
        EXPECT_TRUE(s->getParticles().empty());
    }
}

// The four corners as drawn, in vertex order.
std::vector<glm::vec2> corners(const vorn::test::RecordingRender::Batch& batch, std::size_t first = 0) {
    // Reads four vertices from first on, so a batch with several quads can be checked one particle
    // at a time (first = 4 for the second).
    std::vector<glm::vec2> result;
    for (std::size_t i = first; i < first + 4; ++i) result.emplace_back(batch.vertices[i].x, batch.vertices[i].y);
    return result;
}

// The ASSERT only leaves this helper, so a caller carries on after a size mismatch; the tolerance
// absorbs the float error of rotated corners.
void expectCorners(const std::vector<glm::vec2>& got, const std::vector<glm::vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "corner " << i;
    }
}

class ParticleDrawing : public testing::Test {
protected:
    // A 16 x 8 system with a 4 x 4 image: the quads below are 16 x 8 at full size, so the node
    // size, not the image, sets the quad.
    void SetUp() override {
        system = std::make_shared<ParticleSystem>();
        system->setSize({16.0f, 8.0f});
        system->setImage(plainFrame(4.0f, 4.0f));
    }

    // The quad and colour of one particle with remaining / life = e.
    const vorn::test::RecordingRender::Batch& drawOne(float e, float angle = 0.0f) {
        // Life 1 and remaining e, placed at (50, 20), so e is directly the fraction of life left.
        Particle p = particle(1.0f, e, 50, 20);
        p.angle = angle;
        system->addParticle(std::move(p));
        const auto& batches = recording.draw(*system);
        EXPECT_EQ(batches.size(), 1u);
        return batches.front();
    }

    Recording recording;
    std::shared_ptr<ParticleSystem> system;
};

TEST_F(ParticleDrawing, ByDefaultAParticleShrinksToNothingWhileFadingOut) {
    const auto& half = drawOne(0.5f);
    expectCorners(corners(half), {{46, 18}, {54, 18}, {54, 22}, {46, 22}});
    // Half life with the default start and end: half size (an 8 x 4 quad round (50, 20)) and half
    // alpha; 0.5 * 255 = 127.5 comes out as 0x7F, the colour being ARGB.
    EXPECT_EQ(half.vertices[0].color, 0x7FFFFFFFu);
    EXPECT_EQ(half.indexCount, 6u);

    auto fresh = std::make_shared<ParticleSystem>();
    fresh->setSize({16.0f, 8.0f});
    // No image and a full life: the whole 16 x 8 quad round the origin, opaque white.
    fresh->addParticle(particle(2.0f, 2.0f, 0, 0));
    const auto& batches = recording.draw(*fresh);
    expectCorners(corners(batches.front()), {{-8, -4}, {8, -4}, {8, 4}, {-8, 4}});
    EXPECT_EQ(batches.front().vertices[3].color, 0xFFFFFFFFu);
}

// Mid size 2 between the default start 1 and end 0, linear on each half: e 0.75 lies halfway from
// 1 to 2, giving 1.5, and e 0.25 halfway from 2 to 0, giving 1.
TEST_F(ParticleDrawing, MidSizeGoesUpToItAtHalfLifeAndDownToTheEndSize) {
    const struct {
        float e;
        float factor;
    } table[] = {{1.0f, 1.0f}, {0.75f, 1.5f}, {0.5f, 2.0f}, {0.25f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& row : table) {
        auto fresh = std::make_shared<ParticleSystem>();
        fresh->setSize({16.0f, 8.0f});
        fresh->setMidSize(2.0f);
        fresh->addParticle(particle(1.0f, row.e, 0, 0));
        const auto& batch = recording.draw(*fresh).front();
        const float hw = 8.0f * row.factor;
        const float hh = 4.0f * row.factor;
        expectCorners(corners(batch), {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}});
    }
}

TEST_F(ParticleDrawing, MidColourIsReachedExactlyAtHalfLife) {
    const struct {
        float e;
        std::uint32_t argb;
    } table[] = {{1.0f, 0xFFFF0000u}, {0.75f, 0xFF7F7F00u}, {0.5f, 0xFF00FF00u}, {0.25f, 0x7F007F7Fu},
                 {0.0f, 0x000000FFu}};
    // Each half of life blends two colours: at e 0.75 red and green half each, opaque
    // (0xFF7F7F00); at e 0.25 green and blue half each with alpha halfway from 1 to 0, hence
    // 0x7F007F7F.
    for (const auto& row : table) {
        auto fresh = std::make_shared<ParticleSystem>();
        fresh->setSize({2.0f, 2.0f});
        fresh->setStartColor(Color(1, 0, 0, 1));
        fresh->setMidColor(Color(0, 1, 0, 1));
        fresh->setEndColor(Color(0, 0, 1, 0));
        fresh->addParticle(particle(1.0f, row.e, 0, 0));
        const auto& batch = recording.draw(*fresh).front();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(batch.vertices[i].color, row.argb) << "e " << row.e << " vertex " << i;
    }
}

TEST_F(ParticleDrawing, AParticleBornWithoutLifeIsDrawnAsAtItsDeath) {
    // An emitter with "energy" 0 makes these; they are drawn once before
    // the next update removes them.
    system->addParticle(particle(0.0f, 0.0f, 50, 20));
    const auto& batches = recording.draw(*system);
    ASSERT_EQ(batches.size(), 1u);
    // A life of 0 gives no ratio of remaining to life; the expected drawing is that of e 0: all
    // corners on the centre and the default end colour, white with alpha 0.
    expectCorners(corners(batches[0]), {{50, 20}, {50, 20}, {50, 20}, {50, 20}});
    EXPECT_EQ(batches[0].vertices[0].color, 0x00FFFFFFu);
}

TEST_F(ParticleDrawing, ATurnedParticleTurnsItsCornersAboutItsCentre) {
    const auto& batch = drawOne(1.0f, kPi / 2);
    // Turned by pi / 2, each corner offset (dx, dy) from (50, 20) becomes (-dy, dx): the first,
    // (-8, -4), goes to (4, -8), giving (54, 12).
    expectCorners(corners(batch), {{54, 12}, {54, 28}, {46, 28}, {46, 12}});
}

TEST_F(ParticleDrawing, ParticlesKeepTheirOwnColourUnderATintedSystem) {
    auto parent = std::make_shared<Node>();
    parent->setColor(Color(1, 0, 0, 1));
    system->setColor(Color(1, 1, 1, 0.5f));
    parent->addChild(system);
    system->addParticle(particle(1.0f, 1.0f, 0, 0));
    const auto& batches = recording.draw(*parent);
    ASSERT_EQ(batches.size(), 1u);
    // Neither the red parent nor the half-alpha system is multiplied into the particle's vertices,
    // which stay opaque white.
    EXPECT_EQ(batches[0].vertices[0].color, 0xFFFFFFFFu);
}

TEST_F(ParticleDrawing, OldestFirstSoTheNewestAreOnTop) {
    system->addParticle(particle(1.0f, 1.0f, 100, 0));
    system->addParticle(particle(1.0f, 1.0f, 200, 0));
    const auto& batch = recording.draw(*system).front();
    // Both particles share one batch of eight vertices, the one at x 100 first: its left edge is
    // 100 - 8 = 92 and the second's 200 - 8 = 192.
    ASSERT_EQ(batch.vertexCount, 8u);
    EXPECT_FLOAT_EQ(batch.vertices[0].x, 92.0f);
    EXPECT_FLOAT_EQ(batch.vertices[4].x, 192.0f);
    // The second quad's indices start at its own first vertex, 4.
    EXPECT_EQ(batch.indices[6], 4u);
}

TEST_F(ParticleDrawing, TheImageTextureIsBoundAndASystemWithoutImageDrawsUntextured) {
    auto texture = std::make_shared<vorn::test::RecordingTexture>();
    auto textured = std::make_shared<ParticleSystem>();
    textured->setSize({4.0f, 4.0f});
    textured->setImage(ImageData(texture, 1.0f));
    textured->addParticle(particle(1.0f, 1.0f, 0, 0));
    auto bare = std::make_shared<ParticleSystem>();
    bare->setSize({4.0f, 4.0f});
    bare->addParticle(particle(1.0f, 1.0f, 0, 0));
    auto root = std::make_shared<Node>();
    root->addChild(textured);
    root->addChild(bare);
    const auto& batches = recording.draw(*root);
    ASSERT_EQ(batches.size(), 2u);
    // The image's texture is bound for its batch and loaded once.
    EXPECT_EQ(batches[0].texture, texture);
    EXPECT_EQ(texture->loads, 1);
    // Not the texture the system before left bound.
    EXPECT_EQ(batches[1].texture, nullptr);
}

TEST(ParticleSetup, ASystemWithoutSizeTakesTheImageSizeTimesItsScale) {
    auto bitmap = std::make_shared<vorn::Bitmap>();
    // A 20 x 10 bitmap of white pixels, four bytes each, behind a texture drawn at scale 0.5.
    const std::vector<std::uint8_t> pixels(20 * 10 * 4, 255);
    bitmap->create(vorn::Data(pixels.data(), static_cast<std::uint32_t>(pixels.size())), 20, 10,
                   vorn::PixelFormatRGBA8888);
    auto texture = std::make_shared<vorn::test::RecordingTexture>();
    texture->setBitmap(bitmap);
    const ImageData halfScale(texture, 0.5f);

    ParticleSystem sized;
    sized.setSize({30.0f, 20.0f});
    sized.setImage(halfScale);
    sized.setup();
    // An explicit size wins over the image.
    EXPECT_EQ(sized.getSize(), glm::vec2(30, 20));

    ParticleSystem bare;
    bare.setImage(halfScale);
    bare.setup();
    // No size: 20 * 0.5 by 10 * 0.5.
    EXPECT_EQ(bare.getSize(), glm::vec2(10, 5));

    // A new image sets the node up again.
    ParticleSystem centred;
    centred.setAnchorCentered(true);
    centred.setup();
    centred.setImage(plainFrame(6.0f, 4.0f));
    // setImage clears the set-up flag, so the next setup takes the size from the new 6 x 4 frame
    // and, with the anchor centred, puts the anchor at half of it.
    EXPECT_FALSE(centred.isSetUp());
    centred.setup();
    EXPECT_EQ(centred.getSize(), glm::vec2(6, 4));
    EXPECT_EQ(centred.getAnchor(), glm::vec2(3, 2));
}

struct Spelling {
    const char* name;
    const char* xml;
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

class ParticleAttributes : public testing::TestWithParam<Spelling> {};

TEST_P(ParticleAttributes, SizesAndColoursAreRead) {
    Recording recording;
    ASSERT_TRUE(vorn::test::fromXmlAs<ParticleSystem>(GetParam().xml));
    // Birth, half life and death: start, mid and end size and colour.
    const float es[] = {1.0f, 0.5f, 0.0f};
    const float factors[] = {2.0f, 3.0f, 0.5f};
    const std::uint32_t colors[] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu};
    for (int i = 0; i < 3; ++i) {
        // A fresh system per row, so each draw holds just the one particle and one batch.
        auto copy = vorn::test::fromXmlAs<ParticleSystem>(GetParam().xml);
        copy->addParticle(particle(1.0f, es[i], 0, 0));
        const auto& batch = recording.draw(*copy).front();
        // Vertex 2 is the corner at (+half width, +half height); w 10 gives half width 5, scaled
        // by the size for that e: 2 at birth, 3 at half life, 0.5 at death.
        EXPECT_FLOAT_EQ(batch.vertices[2].x, 5.0f * factors[i]) << i;
        // Six hex digits read as opaque RGB, eight as RGB then alpha: end colour 0000FF80 is drawn
        // as ARGB 0x800000FF.
        EXPECT_EQ(batch.vertices[0].color, colors[i]) << i;
    }
}

// Both spellings of the attribute names must produce the same drawing.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ParticleAttributes,
    testing::Values(Spelling{"Snake", R"(<particle_system w="10" h="10" start_size="2" mid_size="3" end_size="0.5"
                                          start_color="FF0000" mid_color="00FF00" end_color="0000FF80"/>)"},
                    Spelling{"Camel", R"(<particle_system w="10" h="10" startSize="2" midSize="3" endSize="0.5"
                                          startColor="FF0000" midColor="00FF00" endColor="0000FF80"/>)"}),
    [](const testing::TestParamInfo<Spelling>& row) { return std::string(row.param.name); });

TEST(ParticleAttributes, FilenameTakesImageFramesOnly) {
    vorn::test::TempDir dir;
    Recording recording;
    // The resource manager is a singleton: the recording's render and the temporary directory are
    // attached to it for this test.
    auto* resources = vorn::ResourceManager::instance();
    resources->setRender(&recording.render);
    resources->addSearchPath(dir.path().string());
    // A 4 x 2 PNG of white pixels and a file that is not an image sit side by side in the search
    // path.
    ASSERT_TRUE(vorn::test::writePng(dir.file("dot.png"), 4, 2, 4, std::vector<std::uint8_t>(4 * 2 * 4, 255)));
    vorn::test::writeBytes(dir.file("notes.xml"), "<notes/>");

    auto image = vorn::test::fromXmlAs<ParticleSystem>(R"(<particle_system filename="dot.png"/>)");
    ASSERT_TRUE(image->getImage());
    image->setup();
    // The image's own size, 4 x 2, becomes the node size on setup.
    EXPECT_EQ(image->getSize(), glm::vec2(4, 2));
    auto document = vorn::test::fromXmlAs<ParticleSystem>(R"(<particle_system filename="notes.xml"/>)");
    // An existing file that is not an image leaves the system without one.
    EXPECT_FALSE(document->getImage());
    // Detached again, as the singleton outlives the local recording.
    resources->setRender(nullptr);
}

TEST(ParticleStage, ScheduledOnTheStageOnlyAndParticlesWaitOffIt) {
    vorn::test::HeadlessRun run;
    auto scene = run.run();
    auto system = std::make_shared<ParticleSystem>();
    Particle p = particle(10.0f, 10.0f, 0, 0);
    p.vx = 60.0f;
    system->addParticle(std::move(p));
    auto* scheduler = vorn::Scheduler::instance();
    // Not scheduled until it is part of the stage.
    EXPECT_EQ(scheduler->count(system.get()), 0u);
    scene->addChild(system);
    EXPECT_EQ(scheduler->count(system.get()), 1u);
    run.step(0.5f);
    // One 0.5 s step at vx 60 moves it to 30.
    EXPECT_FLOAT_EQ(system->getParticles().front().x, 30.0f);
    system->exitStage();
    EXPECT_EQ(scheduler->count(system.get()), 0u);
    // Off the stage the steps neither move nor age it: x stays 30 and remaining stays 10 - 0.5 =
    // 9.5.
    run.step(0.5f, 4);
    EXPECT_FLOAT_EQ(system->getParticles().front().x, 30.0f);
    EXPECT_FLOAT_EQ(system->getParticles().front().remaining, 9.5f);
    system->enterStage();
    run.step(0.5f);
    // Back on the stage it is scheduled again and goes on from 30, one step later at 60.
    EXPECT_FLOAT_EQ(system->getParticles().front().x, 60.0f);
    EXPECT_EQ(scheduler->count(system.get()), 1u);
}

} // namespace
