// One frame of the application, step by step, on the recording device.
#include "audio/AudioEngine.h"
#include "audio/AudioSample.h"
#include "core/EventDispatcher.h"
#include "core/InputEvents.h"
#include "core/Scheduler.h"
#include "scene/Action.h"
#include "scene/ActionManager.h"

#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

// Records each call into the shared trace, then forwards it so the recording device still does its
// own work.
class OrderRender : public vorn::test::RecordingRender {
public:
    // Holds the trace by reference, so the trace must outlive this device.
    explicit OrderRender(Trace& trace) : trace_(trace) {}
    void clear(const vorn::Color& color) override {
        trace_.push_back("clear");
        RecordingRender::clear(color);
    }
    void setViewport(const vorn::Rect& r) override {
        trace_.push_back("viewport");
        RecordingRender::setViewport(r);
    }
    void setMatrix(const glm::mat4& m) override {
        trace_.push_back("matrix");
        RecordingRender::setMatrix(m);
    }
    void setProjection(const glm::mat4& m) override {
        trace_.push_back("projection");
        RecordingRender::setProjection(m);
    }

private:
    Trace& trace_;
};

// Marks in the trace when the audio engine plays the queued sample.
class Sample : public vorn::AudioSample {
public:
    explicit Sample(Trace& trace) : trace_(trace) {}
    void play(bool) override { trace_.push_back("sound"); }
    void stop() override {}

private:
    Trace& trace_;
};

// Adds one trace entry on each scheduler update.
class Ticker : public vorn::Scheduleable {
public:
    explicit Ticker(Trace& trace) : trace_(trace) {}
    void onUpdate(float) override { trace_.push_back("scheduler"); }

private:
    Trace& trace_;
};

class DrawnScene : public vorn::Scene {
public:
    DrawnScene(vorn::Application* app, Trace& trace, std::shared_ptr<Sample> sample)
        : Scene(app), trace_(trace), sample_(std::move(sample)) {}
    // Replaces the scene's drawing with a trace entry. The sample is queued here, so "sound" after
    // "visit" shows that queued sounds play after the draw.
    void draw() override {
        trace_.push_back("visit");
        // A sound asked for during the frame plays at its very end.
        vorn::AudioEngine::instance()->queueSound(sample_.get());
    }

private:
    Trace& trace_;
    std::shared_ptr<Sample> sample_;
};

TEST(Frame, StepsRunInTheirFixedOrder) {
    Trace trace;
    OrderRender render(trace);
    vorn::test::HeadlessApp app;
    // Set before the scene runs and reset at the end, so later tests do not see this size.
    vorn::Platform::instance()->setDesktopSizeForTesting({1024, 768});
    vorn::Application::setInstance(&app);
    vorn::Render::setInstance(&render);
    {
        auto scene = std::make_shared<DrawnScene>(&app, trace, std::make_shared<Sample>(trace));
        app.runScene(scene);
        Ticker ticker(trace);
        vorn::Scheduler::instance()->add(&ticker);
        // Only calls with t above zero are traced.
        scene->runAction(new vorn::IntervalFunctionAction(10.0f, [&trace](vorn::Node*, float t) {
            if (t > 0.0f) trace.push_back("actions");
        }));
        vorn::EventDispatcher::instance()->addListener(scene.get(), typeid(vorn::KeyDownEvent),
                                                       [&trace](vorn::Event*) { trace.push_back("dispatcher"); });
        for (int frame = 0; frame < 2; ++frame) {
            // The key press is queued before the frame, so the listener hears it inside update,
            // after the scheduler and the actions.
            scene->keyDown(vorn::KEY_A);
            render.beginFrame();
            app.update(1.0f / 120.0f);
            render.endFrame();
        }
        vorn::Scheduler::instance()->remove(&ticker);
        const Trace one = {"clear", "viewport", "matrix", "scheduler", "actions", "dispatcher", "visit", "sound"};
        // "projection" appears only once, before both frames, while the other entries repeat each
        // frame.
        Trace expected = {"projection"};
        expected.insert(expected.end(), one.begin(), one.end());
        expected.insert(expected.end(), one.begin(), one.end());
        EXPECT_EQ(trace, expected);
        // Releases the scene while the render instance is still set.
        app.runScene(nullptr);
    }
    vorn::Render::setInstance(nullptr);
    vorn::Application::setInstance(nullptr);
    vorn::Platform::instance()->setDesktopSizeForTesting({0, 0});
}

TEST(Frame, ALongFrameReachesTheActionsCappedAtTenSeconds) {
    vorn::test::HeadlessRun run;
    auto scene = run.run();
    // A 100-second action, so the 10-second cap is what limits elapsed time, not the action's end.
    auto* action = new vorn::IntervalFunctionAction(100.0f, [](vorn::Node*, float) {});
    scene->runAction(action);
    // One 25-second step reaches the action as 10 seconds.
    run.step(25.0f);
    EXPECT_NEAR(action->getElapsed(), 10.0f, 1e-4);
}

// A node that hears its own release in the routing and starts a ticker and
// an action from there, and posts one event from its first draw.
class Hearing : public vorn::Node {
public:
    explicit Hearing(Trace& trace) : trace_(trace), routingTicker_(trace, "routing's ticker") {}
    // Runs during routing, before any frame has started. It calls the base method so the release
    // still reaches the dispatcher.
    bool mouseUp(const glm::vec2& point, vorn::eButtonName button) override {
        trace_.push_back("override");
        vorn::Scheduler::instance()->add(&routingTicker_);
        runAction(record(trace_, "routing's action"));
        return Node::mouseUp(point, button);
    }
    void draw() override {
        // The flag limits this node to posting a single event.
        if (drawn_) return;
        drawn_ = true;
        vorn::EventDispatcher::instance()->post(new vorn::KeyDownEvent(this, vorn::KEY_A));
    }
    // Builds a 10-second action that traces the given name on each step where t is above zero.
    static vorn::Action* record(Trace& trace, std::string name) {
        return new vorn::IntervalFunctionAction(10.0f, [&trace, name](vorn::Node*, float t) {
            if (t > 0.0f) trace.push_back(name);
        });
    }

    class Ticker : public vorn::Scheduleable {
    public:
        Ticker(Trace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}
        void onUpdate(float) override { trace_.push_back(name_); }

    private:
        Trace& trace_;
        std::string name_;
    };

private:
    Trace& trace_;
    // A member, so the ticker lives as long as the node does.
    Ticker routingTicker_;
    bool drawn_ = false;
};

// When each way of hearing input runs, for a release that arrives before a
// frame: the override in the routing; a dispatcher listener in that frame's
// pass, after the scheduler and the actions; whatever the override starts
// has its first turn in that frame, whatever the listener starts, and the
// event the draw posts, only in the next.
TEST(Frame, EachWayOfHearingInputRunsAtItsPlaceInTheFrame) {
    Trace trace;
    vorn::test::HeadlessRun run;
    auto scene = run.run();
    auto node = std::make_shared<Hearing>(trace);
    node->setSize({100, 100});
    scene->addChild(node);
    Hearing::Ticker listenersTicker(trace, "listener's ticker");
    auto* dispatcher = vorn::EventDispatcher::instance();
    dispatcher->listen<vorn::MouseUpEvent>(node.get(), [&](vorn::MouseUpEvent&) {
        trace.push_back("listener");
        vorn::Scheduler::instance()->add(&listenersTicker);
        node->runAction(Hearing::record(trace, "listener's action"));
    });
    dispatcher->listen<vorn::KeyDownEvent>(node.get(), [&](vorn::KeyDownEvent&) { trace.push_back("draw's event"); });

    // The release goes straight to the application before the first step.
    run.app.mouseUp({10, 10}, vorn::BUTTON_LEFT);
    trace.push_back("frame 1");
    run.step(1.0f / 120.0f);
    trace.push_back("frame 2");
    run.step(1.0f / 120.0f);

    // The ticker and action started by the listener in frame 1 first run in frame 2. The event
    // posted by frame 1's draw is heard in frame 2, after the actions.
    EXPECT_EQ(trace, (Trace{"override", "frame 1", "routing's ticker", "routing's action", "listener", "frame 2",
                            "routing's ticker", "listener's ticker", "routing's action", "listener's action",
                            "draw's event"}));
    // The listener's ticker lives on the stack, so it is removed from the scheduler before it is
    // destroyed.
    vorn::Scheduler::instance()->remove(&listenersTicker);
}

} // namespace
