// Emitters in a headless scene stepped at a fixed dt: bursts and streams,
// delays, rectangle and circle areas, the start values drawn from their
// ranges, finding the system, and bad counts.
#include "widgets/ParticleEmitter.h"

#include "EffectFixture.h"
#include "core/Scheduler.h"
#include "support/HeadlessApp.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using vorn::Node;
using vorn::ParticleSystem;
using vorn::test::plainFrame;

using Emitter = ParticleSystem::Emitter;
using Particle = ParticleSystem::Particle;
// Pi as a float, used to turn expected degree values into radians.
constexpr float pi = std::numbers::pi_v<float>;
// One frame at 60 frames per second; the delays and rates below are counted in these steps.
constexpr float frame = 1.0f / 60.0f;

// Each test has its own headless run. The run is declared before the scene so that it is
// constructed first, because the scene is taken from run.run().
class Emitting : public testing::Test {
protected:
    // The system of the XML text with a plain 4 x 4 frame as its image,
    // emitters set up by the caller before it enters the stage.
    std::shared_ptr<ParticleSystem> make(const std::string& xml) {
        // The image is set before the system is added to the scene, because a system without an
        // image gets no particles when it enters the stage.
        auto system = vorn::test::fromXmlAs<ParticleSystem>(xml);
        EXPECT_TRUE(system);
        system->setImage(plainFrame(4.0f, 4.0f));
        return system;
    }
    // Adding the system to the scene makes it enter the stage; a burst fires at that moment, so
    // its particles can be counted right after this call.
    std::shared_ptr<ParticleSystem> stage(const std::string& xml) {
        auto system = make(xml);
        scene->addChild(system);
        return system;
    }
    // Returns the first emitter that findChildren reports under the node, or nullptr when there is
    // none.
    static std::shared_ptr<Emitter> emitterOf(const std::shared_ptr<Node>& node) {
        auto found = node->findChildren([](const auto& n) { return dynamic_cast<Emitter*>(n.get()) != nullptr; },
                                        true, false);
        return found.empty() ? nullptr : std::dynamic_pointer_cast<Emitter>(found.front());
    }
    std::size_t count(const std::shared_ptr<ParticleSystem>& system) const { return system->getParticles().size(); }

    vorn::test::HeadlessRun run;
    std::shared_ptr<vorn::Scene> scene = run.run();
};

TEST_F(Emitting, ABurstTruncatesItsCountAndBurstsAgainAtEveryStageEntry) {
    // A count of 2.9 yields 2 particles. An energy of 100 keeps them alive through the 10 frames
    // that follow, so leaving the stage and entering it again adds a second burst of 2 for a total
    // of 4.
    auto system = stage(R"(<particle_system><particle_emitter once="1" count="2.9" energy="100"/></particle_system>)");
    EXPECT_EQ(count(system), 2u);
    run.step(frame, 10);
    EXPECT_EQ(count(system), 2u);
    system->exitStage();
    system->enterStage();
    EXPECT_EQ(count(system), 4u);
}

// Each particle carries its own quad with the frame's uv values and indices. The other expected
// values are a particle's start values when no energy or spin is given.
TEST_F(Emitting, EachParticleIsACopyOfTheImageFrame) {
    auto system = stage(R"(<particle_system><particle_emitter once="1" count="3"/></particle_system>)");
    const auto& frameVertices = system->getImage()->getVertexData()->vertices;
    for (const Particle& p : system->getParticles()) {
        ASSERT_EQ(p.quad.vertices.size(), frameVertices.size());
        EXPECT_EQ(p.quad.indices, system->getImage()->getVertexData()->indices);
        for (std::size_t i = 0; i < frameVertices.size(); ++i) {
            EXPECT_EQ(p.quad.vertices[i].u, frameVertices[i].u);
            EXPECT_EQ(p.quad.vertices[i].v, frameVertices[i].v);
        }
        EXPECT_EQ(p.angle, 0.0f);
        EXPECT_EQ(p.life, 1.0f);
        EXPECT_EQ(p.remaining, 1.0f);
    }
}

// The area spans x from -20 up to but not including 30, and y from 10 up to but not including 50.
// With 400 draws, the extremes must come within 5 pixels of the x ends and 4 pixels of the y ends.
TEST_F(Emitting, ARectangleAreaSpreadsParticlesOverItAndThreeSidesMakeNoArea) {
    auto system = stage(R"(<particle_system><particle_emitter once="1" count="400" position_left="-20"
                               position_right="30" position_top="10" position_bottom="50"/></particle_system>)");
    ASSERT_EQ(count(system), 400u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Particle& p : system->getParticles()) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_GE(minX, -20.0f);
    EXPECT_LT(maxX, 30.0f);
    EXPECT_GE(minY, 10.0f);
    EXPECT_LT(maxY, 50.0f);
    // Both axes used to their ends: neither draw is lost or swapped.
    EXPECT_LT(minX, -15.0f);
    EXPECT_GT(maxX, 25.0f);
    EXPECT_LT(minY, 14.0f);
    EXPECT_GT(maxY, 46.0f);

    // With the bottom side left out there is no area at all, so every particle starts at the
    // origin.
    auto partial = stage(R"(<particle_system><particle_emitter once="1" count="20" position_left="-20"
                                position_right="30" position_top="10"/></particle_system>)");
    EXPECT_FALSE(emitterOf(partial)->getArea());
    for (const Particle& p : partial->getParticles()) EXPECT_EQ(glm::vec2(p.x, p.y), glm::vec2(0, 0));
}

// The area is set before the system enters the stage, so the burst on entry already uses the
// circle.
TEST_F(Emitting, ACircleAreaDrawsAUniformRadiusAndAnAngleFromUp) {
    auto system = make(R"(<particle_system><particle_emitter once="1" count="400"/></particle_system>)");
    emitterOf(system)->setArea(std::make_unique<Emitter::CircleArea>(30.0f));
    scene->addChild(system);
    ASSERT_EQ(count(system), 400u);
    int quadrants[4] = {};
    int inner = 0;
    for (const Particle& p : system->getParticles()) {
        const float r = std::hypot(p.x, p.y);
        EXPECT_LE(r, 30.0f + 1e-3f);
        if (r < 15.0f) ++inner;
        // The quadrant index is 0 or 1 for right or left, plus 2 when y is negative, which is
        // above the centre.
        ++quadrants[(p.x >= 0 ? 0 : 1) + (p.y >= 0 ? 0 : 2)];
    }
    for (int q : quadrants) EXPECT_GT(q, 40);
    // Half the points within half the radius: they crowd towards the centre.
    EXPECT_GT(inner, 140);
    EXPECT_LT(inner, 260);

    // A quarter turn from up, clockwise on the screen: up and to the right.
    auto quarter = std::make_unique<Emitter::CircleArea>(10.0f);
    // Angles run clockwise from up, and y grows downwards, so the range from 0 to a quarter turn
    // keeps x at or above 0 and y at or below 0.
    quarter->angleMax = pi / 2;
    quarter->radiusMin = 5.0f;
    auto& emitter = *emitterOf(system);
    emitter.setArea(std::move(quarter));
    // Emitting appends to the system's list, so the new particles are those from index 400 on.
    emitter.emit(100);
    for (std::size_t i = 400; i < count(system); ++i) {
        const Particle& p = system->getParticles()[i];
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_LE(p.y, 1e-4f);
        EXPECT_GE(std::hypot(p.x, p.y), 5.0f - 1e-4f);
    }
}

// A direction as written in XML, and the velocity a particle should get when the speed is 100 and
// the spread is 0.
struct Heading {
    const char* direction;
    float vx, vy;
};

TEST_F(Emitting, DirectionZeroPointsUpAndAnglesTurnClockwise) {
    // Direction 0 gives a negative vy, since y grows downwards on the screen.
    const Heading table[] = {{"0", 0, -100}, {"90", 100, 0}, {"180", 0, 100}, {"-90", -100, 0}};
    for (const Heading& h : table) {
        auto system = stage(std::string(R"(<particle_system><particle_emitter once="1" count="5" velocity="100"
                                             spread="0" direction=")") +
                            h.direction + R"("/></particle_system>)");
        for (const Particle& p : system->getParticles()) {
            EXPECT_NEAR(p.vx, h.vx, 1e-3f) << h.direction;
            EXPECT_NEAR(p.vy, h.vy, 1e-3f) << h.direction;
        }
    }
}

TEST_F(Emitting, StartValuesComeFromTheirRangesAndLaterKeysOverrideOneEnd) {
    // Keys are mixed in snake_case and camelCase. velocity and velocity_max set the two ends of
    // one range, from 50 to 60.
    auto system = stage(R"(<particle_system><particle_emitter once="1" count="300" velocity="50" velocity_max="60"
        energy_min="1" energyMax="2" gravity="5" radial_min="-3" radialMax="3" tangential="7" spin="180"
        direction="45" spread="10"/></particle_system>)");
    ASSERT_EQ(count(system), 300u);
    float fastest = 0.0f;
    for (const Particle& p : system->getParticles()) {
        const float speed = std::hypot(p.vx, p.vy);
        EXPECT_GE(speed, 50.0f - 1e-3f);
        EXPECT_LE(speed, 60.0f + 1e-3f);
        fastest = std::max(fastest, speed);
        // atan2(vx, -vy) measures the heading in degrees clockwise from up. With direction 45 and
        // spread 10, every heading must lie between 35 and 55.
        const float heading = std::atan2(p.vx, -p.vy) * 180.0f / pi;
        EXPECT_GE(heading, 35.0f - 1e-3f);
        EXPECT_LE(heading, 55.0f + 1e-3f);
        EXPECT_GE(p.life, 1.0f);
        EXPECT_LE(p.life, 2.0f);
        EXPECT_EQ(p.remaining, p.life);
        EXPECT_EQ(p.gx, 0.0f);
        EXPECT_EQ(p.gy, 5.0f);
        EXPECT_GE(p.radial, -3.0f);
        EXPECT_LE(p.radial, 3.0f);
        EXPECT_EQ(p.tangential, 7.0f);
        // Degrees per second become radians per second.
        EXPECT_FLOAT_EQ(p.spin, pi);
    }
    // At least one of the 300 speeds comes near 60, which shows that the upper end of the range is
    // really used.
    EXPECT_GT(fastest, 58.0f);
}

// At 10 per second and 60 frames per second, one particle comes every 6 frames. The first comes in
// the first frame, so 60 frames give 10 and 120 frames give 20.
TEST_F(Emitting, AStreamOfTenPerSecondAtSixtyFramesStartsInTheFirstFrame) {
    auto system = stage(R"(<particle_system><particle_emitter count="10" energy="100"/></particle_system>)");
    EXPECT_EQ(count(system), 0u);
    run.step(frame);
    EXPECT_EQ(count(system), 1u);
    run.step(frame, 59);
    EXPECT_EQ(count(system), 10u);
    run.step(frame, 60);
    EXPECT_EQ(count(system), 20u);
}

TEST_F(Emitting, AStreamStopsOffTheStageAndRestartsItsBalanceOnReentry) {
    auto system = stage(R"(<particle_system><particle_emitter count="10" energy="100"/></particle_system>)");
    auto emitter = emitterOf(system);
    // After 3 frames only the first particle exists, and the emitter holds one entry in the
    // scheduler.
    run.step(frame, 3);
    EXPECT_EQ(count(system), 1u);
    EXPECT_EQ(vorn::Scheduler::instance()->count(emitter.get()), 1u);
    system->exitStage();
    EXPECT_EQ(vorn::Scheduler::instance()->count(emitter.get()), 0u);
    run.step(frame, 60);
    EXPECT_EQ(count(system), 1u);
    // On entering the stage again, the stream emits at once in its first frame instead of carrying
    // over the time spent off the stage.
    system->enterStage();
    run.step(frame);
    EXPECT_EQ(count(system), 2u);
}

TEST_F(Emitting, ADelayedBurstComesAfterTheDelayAndLeavingFirstCancelsIt) {
    auto system = stage(R"(<particle_system><particle_emitter once="1" count="3" delay="0.5" energy="100"/>
                           </particle_system>)");
    // A delay of 0.5 s is 30 frames, so nothing appears after 29 frames, and all 3 particles have
    // appeared by frame 31.
    run.step(frame, 29);
    EXPECT_EQ(count(system), 0u);
    run.step(frame, 2);
    EXPECT_EQ(count(system), 3u);
    run.step(frame, 60);
    EXPECT_EQ(count(system), 3u);

    // This system has no energy setting; it leaves the stage after 15 frames, before its delay
    // ends, so the burst never comes.
    auto cancelled = stage(R"(<particle_system><particle_emitter once="1" count="3" delay="0.5"/>
                              </particle_system>)");
    run.step(frame, 15);
    cancelled->exitStage();
    run.step(frame, 60);
    EXPECT_EQ(count(cancelled), 0u);
}

TEST_F(Emitting, ADelayedStreamIsScheduledAfterTheDelay) {
    auto system = stage(R"(<particle_system><particle_emitter count="60" delay="0.25" energy="100"/>
                           </particle_system>)");
    auto emitter = emitterOf(system);
    // A delay of 0.25 s is 15 frames. Before that the stream is not even in the scheduler.
    run.step(frame, 14);
    EXPECT_EQ(count(system), 0u);
    EXPECT_EQ(vorn::Scheduler::instance()->count(emitter.get()), 0u);
    run.step(frame, 2);
    EXPECT_EQ(vorn::Scheduler::instance()->count(emitter.get()), 1u);
    // At 60 per second, about one particle per frame arrives over 10 frames; the window from 9 to
    // 11 allows for where the balance starts.
    run.step(frame, 10);
    EXPECT_GE(count(system), 9u);
    EXPECT_LE(count(system), 11u);
}

TEST_F(Emitting, TheNearestSystemAboveIsFoundThroughPlainNodesAndWithoutOneNothingIsMade) {
    // The emitter sits two plain containers below its system and still emits into it.
    auto system = stage(R"(<particle_system><container><container>
                             <particle_emitter once="1" count="4"/></container></container></particle_system>)");
    EXPECT_EQ(count(system), 4u);

    vorn::test::LogCapture log;
    // With no system above it, each frame's emission logs one line, so 3 frames give 3 lines.
    auto orphan = vorn::test::fromXml(R"(<container><particle_emitter count="600"/></container>)");
    scene->addChild(orphan);
    run.step(frame, 3);
    EXPECT_EQ(log.count("emit called on ParticleEmitter without ParticleSystem"), 3);
}

TEST_F(Emitting, AnEmitterMovedToAnotherSystemEmitsThereAfterTheFirstIsGone) {
    auto first = stage(R"(<particle_system><particle_emitter once="1" count="2"/></particle_system>)");
    auto second = stage(R"(<particle_system/>)");
    auto emitter = emitterOf(first);
    ASSERT_EQ(count(first), 2u);
    // Once the emitter is re-parented and the first system is destroyed, it must find the second
    // system.
    second->addChild(emitter);
    scene->removeChild(first);
    first.reset();
    emitter->emit(3);
    EXPECT_EQ(count(second), 3u);
}

TEST_F(Emitting, ASystemWithoutImageGetsNoParticlesAndOneLogLine) {
    vorn::test::LogCapture log;
    auto system = vorn::test::fromXmlAs<ParticleSystem>(
        R"(<particle_system name="bare"><particle_emitter count="30"/></particle_system>)");
    scene->addChild(system);
    // Ten frames of a stream without an image produce a single log line, not one per frame.
    run.step(frame, 10);
    EXPECT_EQ(count(system), 0u);
    EXPECT_EQ(log.count("whose ParticleSystem has no image (node name: bare)"), 1);
}

TEST_F(Emitting, ARateOfZeroEmitsNothingAndLeavesTheBalanceSound) {
    auto system = stage(R"(<particle_system><particle_emitter count="0" energy="100"/></particle_system>)");
    run.step(frame, 120);
    EXPECT_EQ(count(system), 0u);
    // A balance poisoned by 0 / 0 would keep the stream silent from now on.
    emitterOf(system)->setCount(10.0f);
    run.step(frame);
    EXPECT_EQ(count(system), 1u);
}

TEST_F(Emitting, NegativeCountsAreRefused) {
    vorn::test::LogCapture log;
    auto negative = stage(R"(<particle_system><particle_emitter once="1" count="-3"/></particle_system>)");
    auto emitter = emitterOf(negative);
    // emit(-5) and the -3 burst each log once; emit(0) logs nothing, since only those two messages
    // are expected.
    emitter->emit(-5);
    emitter->emit(0);
    run.step(frame);
    EXPECT_EQ(count(negative), 0u);
    auto stream = stage(R"(<particle_system><particle_emitter count="-30"/></particle_system>)");
    run.step(frame, 5);
    EXPECT_EQ(count(stream), 0u);
    EXPECT_EQ(log.count("burst count -3.000000 below zero, nothing emitted"), 1);
    EXPECT_EQ(log.count("emit called with -5 particles, nothing emitted"), 1);
}

// A count of 1e8 at a win filled the system with 100,000 sparkles, and the
// frame that drew them held the game for seconds: a system holds 2000, a
// frame's worth of quads.
TEST_F(Emitting, CountsPastTheIntRangeFillTheSystemAndNoMore) {
    vorn::test::LogCapture log;
    // A count of 1e12 is reported as 2147483647, the largest int, before being cut to the system's
    // limit.
    auto burst = stage(R"(<particle_system name="big"><particle_emitter once="1" count="1e12"/></particle_system>)");
    EXPECT_EQ(count(burst), ParticleSystem::maxParticles);
    run.render.batches.clear();
    run.step(frame);
    std::size_t drawn = 0;
    for (const auto& batch : run.render.batches) drawn += batch.vertexCount;
    // Four vertices per particle for at most 2000 particles bound what one frame draws.
    EXPECT_LE(drawn, 4u * 2000u);
    burst->exitStage();
    auto stream = stage(R"(<particle_system><particle_emitter count="3e10" energy="100"/></particle_system>)");
    run.step(frame, 3);
    EXPECT_EQ(count(stream), ParticleSystem::maxParticles);
    EXPECT_EQ(log.count("2147483647 particles asked for, 2000 made: a ParticleSystem holds at most 2000 "
                        "(node name: big)"),
              1);
    // Exactly two such lines appear: one for the named burst and one for the stream, which logs
    // without a node name.
    EXPECT_EQ(log.count("particles asked for"), 2);
}

TEST_F(Emitting, AnImageWithoutVerticesGivesParticlesThatDrawNothing) {
    // An atlas sprite whose polygon was rejected is such a frame.
    auto system = vorn::test::fromXmlAs<ParticleSystem>(
        R"(<particle_system w="8" h="8"><particle_emitter once="1" count="5" energy="10"/></particle_system>)");
    // A default-constructed image has no vertices. Particles are still made, but every batch drawn
    // has a vertex count of 0.
    system->setImage(vorn::ImageData());
    scene->addChild(system);
    ASSERT_EQ(count(system), 5u);
    run.step(frame, 2);
    for (const auto& batch : run.render.batches) EXPECT_EQ(batch.vertexCount, 0u);
}

TEST_F(Emitting, ASpinRangeSetAfterSetUpIsStillTakenInDegrees) {
    auto system = stage(R"(<particle_system><particle_emitter once="1" count="1" spin="90"/></particle_system>)");
    EXPECT_FLOAT_EQ(system->getParticles().front().spin, pi / 2);
    auto emitter = emitterOf(system);
    ASSERT_TRUE(emitter->isSetUp());
    // A range set after set-up is still converted from degrees, so 180 becomes pi radians per
    // second.
    emitter->setSpinRange(180.0f, 180.0f);
    emitter->emit(1);
    EXPECT_FLOAT_EQ(system->getParticles().back().spin, pi);
}

} // namespace
