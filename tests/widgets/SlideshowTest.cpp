// Slideshows: the fade of every slide over time, presses that cut a slide
// short, slides added while the show runs, leaving and entering the stage,
// and the end of the show (event, script, and again on a later entry).
#include "widgets/Slideshow.h"

#include "core/Scheduler.h"

#include "WidgetFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::Slideshow;

// Three 200 x 100 slides under a show whose on_finish script counts 'done'.
const char* const threeSlides = R"~(<scene>
  <slideshow name="show" w="200" h="100" on_finish="count('done')">
    <container name="a" w="200" h="100"/>
    <container name="b" w="200" h="100"/>
    <container name="c" w="200" h="100"/>
  </slideshow>
</scene>)~";

class Slides : public vorn::test::WidgetFixture {
protected:
    // The alpha of a, b and c in that order; alpha alone shows where each slide is in its fade.
    std::vector<float> alphas() {
        std::vector<float> out;
        for (const char* name : {"a", "b", "c"}) out.push_back(find(name)->getColor().a);
        return out;
    }
};

struct Moment {
    float time;
    std::vector<float> alphas;
};

TEST_F(Slides, EachSlideFadesInStaysAndFadesOutInTurn) {
    auto scene = load(threeSlides);
    auto show = std::dynamic_pointer_cast<Slideshow>(scene->findNode("show"));
    auto finished = listen(show.get(), typeid(Slideshow::FinishEvent));
    start(scene);
    // On start every slide is clear before any step.
    EXPECT_EQ(alphas(), (std::vector<float>{0, 0, 0}));

    // Quarter seconds are exact, so every phase ends on a frame.
    const std::vector<Moment> moments = {
        {0.5f, {0.5f, 0, 0}},  {1.0f, {1, 0, 0}},    {3.0f, {1, 0, 0}},    {3.5f, {0.5f, 0, 0}},
        {3.75f, {0.25f, 0, 0}}, {4.0f, {0, 0, 0}},   {4.25f, {0, 0.25f, 0}}, {5.0f, {0, 1, 0}},
        {8.0f, {0, 0, 0}},     {10.0f, {0, 0, 1}},   {11.75f, {0, 0, 0.25f}}, {12.0f, {0, 0, 0}}};
    // With the default 1 s in, 2 s shown and 1 s out, a runs from 0 to 4 s, b from 4 to 8 and c
    // from 8 to 12; at 3.75 s a has a quarter of its fade-out left, alpha 0.25. A quarter is a
    // power of two, so now adds up exactly and the loop stops on each listed time.
    float now = 0.0f;
    for (const Moment& m : moments) {
        while (now < m.time) {
            run.step(0.25f);
            now += 0.25f;
        }
        EXPECT_EQ(alphas(), m.alphas) << "at " << m.time << " s";
        // The script must not run before the last fade ends at 12 s.
        if (m.time < 12.0f) {
            EXPECT_EQ(count("done"), 0) << "at " << m.time << " s";
        }
    }
    EXPECT_EQ(count("done"), 1);
    // After one more step the event has been sent once, the show is off the scheduler and has no
    // current slide.
    run.step(0.25f);
    EXPECT_EQ(*finished, 1);
    EXPECT_EQ(vorn::Scheduler::instance()->count(show.get()), 0u);
    EXPECT_EQ(show->currentSlide(), nullptr);
}

TEST_F(Slides, AFadedSlideEndsFullyClear) {
    // Steps that do not divide the fade: the last step before the end
    // would leave a faint ghost.
    start(R"~(<scene><slideshow name="show" in_len="0.5" show_len="0.5" out_len="1">
      <container name="a"/><container name="b"/><container name="c"/></slideshow></scene>)~");
    auto show = find<Slideshow>("show");
    // Up to 20 steps of 0.3 s (6 s), well beyond a's 2 s, stopping as soon as b becomes current.
    for (int i = 0; i < 20 && show->currentSlide() != find("b"); ++i) run.step(0.3f);
    ASSERT_EQ(show->currentSlide(), find("b"));
    // The whole colour, not just alpha, must be exactly zero, though 0.3 s steps do not land on
    // the end of a's 1 s fade-out.
    EXPECT_EQ(find("a")->getColor(), vorn::Color(0, 0, 0, 0));
}

TEST_F(Slides, APressCutsOnlyAShownSlideShort) {
    start(threeSlides);
    auto show = find<Slideshow>("show");
    run.step(0.5f);
    // A press and release during the fade-in leaves the phase as it is.
    press(100, 50);
    release(100, 50);
    EXPECT_EQ(show->getPhase(), Slideshow::FADING_IN);
    run.step(0.5f);
    run.step(0.5f);
    ASSERT_EQ(show->getPhase(), Slideshow::SHOWING);
    // At 1.5 s a is showing, and a press alone starts the fade-out; with 1 s out, a is at 0.5
    // after 0.5 s and b is current after 1 s.
    press(100, 50);
    EXPECT_EQ(show->getPhase(), Slideshow::FADING_OUT);
    run.step(0.5f);
    EXPECT_FLOAT_EQ(find("a")->getColor().a, 0.5f);
    run.step(0.5f);
    EXPECT_EQ(show->currentSlide(), find("b"));
}

TEST_F(Slides, ZeroFadeInShowsTheSlideAtOnce) {
    start(R"~(<scene><slideshow name="show" in_len="0"><container name="a"/></slideshow></scene>)~");
    // A zero in_len gives full opacity after a single frame.
    run.step(1.0f / 60.0f);
    EXPECT_EQ(find("a")->getColor(), vorn::Color(1, 1, 1, 1));
}

TEST_F(Slides, AChildAddedWhileRunningWaitsClearForItsTurn) {
    start(R"~(<scene><slideshow name="show" in_len="1" show_len="1" out_len="1">
      <container name="a"/></slideshow></scene>)~");
    auto show = find<Slideshow>("show");
    run.step(0.5f);
    auto late = std::make_shared<vorn::Node>();
    late->setName("late");
    show->addChild(late);
    // A slide added mid-show is made clear at once.
    EXPECT_EQ(late->getColor().a, 0.0f);
    // Five more steps reach 3 s, when a's 1 + 1 + 1 s ends; late is then current but still clear,
    // and half faded in 0.5 s later.
    for (int i = 0; i < 5; ++i) run.step(0.5f);
    EXPECT_EQ(show->currentSlide(), late);
    EXPECT_EQ(late->getColor().a, 0.0f);
    run.step(0.5f);
    EXPECT_FLOAT_EQ(late->getColor().a, 0.5f);
    // With late still to show, the show has not finished.
    EXPECT_EQ(count("done"), 0);
}

TEST_F(Slides, LeavingTheStageDuringASlideGoesOnWithTheNextOne) {
    start(threeSlides);
    auto show = find<Slideshow>("show");
    auto parent = show->getParent();
    // Eighteen steps of 0.25 s reach 4.5 s, inside b's fade-in.
    for (int i = 0; i < 18; ++i) run.step(0.25f);
    ASSERT_EQ(show->currentSlide(), find("b"));
    const float bAlpha = find("b")->getColor().a;
    ASSERT_GT(bAlpha, 0.0f);

    parent->removeChild(show);
    // Leaving the stage takes the show off the scheduler.
    show->exitStage();
    run.step(0.25f);
    EXPECT_EQ(find<Slideshow>("show"), nullptr);
    EXPECT_EQ(vorn::Scheduler::instance()->count(show.get()), 0u);

    parent->addChild(show);
    // On re-entry slide b is not resumed: c is current at once, b keeps the alpha it had, and c
    // fades in from clear.
    EXPECT_EQ(show->currentSlide(), find("c"));
    EXPECT_EQ(find("b")->getColor().a, bAlpha);
    run.step(0.5f);
    EXPECT_FLOAT_EQ(find("c")->getColor().a, 0.5f);
}

TEST_F(Slides, AnEmptyShowFinishesAtEveryEntry) {
    auto scene = load(R"~(<scene><slideshow name="show" on_finish="count('done')"/></scene>)~");
    auto show = std::dynamic_pointer_cast<Slideshow>(scene->findNode("show"));
    auto finished = listen(show.get(), typeid(Slideshow::FinishEvent));
    // With no slides the show finishes as soon as it starts: script and event once each, and
    // nothing scheduled.
    start(scene);
    EXPECT_EQ(count("done"), 1);
    EXPECT_EQ(*finished, 1);
    EXPECT_EQ(vorn::Scheduler::instance()->count(show.get()), 0u);

    scene->removeChild(show);
    show->exitStage();
    // Each later entry finishes it again, seen after one step.
    scene->addChild(show);
    run.step(0.1f);
    EXPECT_EQ(count("done"), 2);
    EXPECT_EQ(*finished, 2);
}

// A length of NaN never compares and an infinite one never runs out:
// either kept a phase, and a splash screen, going for ever. Such a length,
// or a negative one, keeps the default (1 + 2 + 1 s) with a log line, and
// the show ends.
TEST_F(Slides, LengthsThatAreNoLengthsKeepTheirDefaultsAndTheShowEnds) {
    for (const char* attribute : {R"(in_len="nan")", R"(show_len="NaN")", R"(out_len="inf")",
                                  R"(show_len="-infinity")", R"(in_len="-1")"}) {
        SCOPED_TRACE(attribute);
        vorn::test::LogCapture log;
        start(std::string(R"~(<scene><slideshow name="show" on_finish="count('done')" )~") + attribute +
              R"~(><container name="a"/></slideshow></scene>)~");
        // Compared against the count taken here, so earlier iterations do not matter.
        const int before = count("done");
        // Fifteen steps reach 3.75 s, short of the default 4 s for one slide; the sixteenth step
        // ends the show.
        for (int i = 0; i < 15; ++i) run.step(0.25f);
        EXPECT_EQ(count("done"), before);
        run.step(0.25f);
        EXPECT_EQ(count("done"), before + 1);
        // Each bad value gives exactly one log line naming the show.
        EXPECT_EQ(log.count("Slideshow show: "), 1) << log.text();
        EXPECT_EQ(log.count(" is no length, "), 1) << log.text();
    }
}

// The show reports isStateStop as soon as the scene has started.
TEST_F(Slides, TheShowStopsStateSwitchesOfItsAncestors) {
    start(threeSlides);
    EXPECT_TRUE(find("show")->isStateStop());
}

} // namespace
