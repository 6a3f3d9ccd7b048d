// Actions as the frame drives them: a table of action trees and frame
// steps against what the node shows after each frame and the order in
// which functions and finished callbacks ran; then the manager's own rules
// and the lifetimes of actions and their nodes.
#include "scene/Action.h"
#include "scene/ActionManager.h"
#include "scene/CompositeActions.h"
#include "scene/Easing.h"
#include "scene/Node.h"
#include "scene/SimpleActions.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::Action;
using vorn::ActionManager;
using vorn::IntervalAction;
using vorn::Node;
using Trace = std::vector<std::string>;

// Formats with four significant digits so that traces compare as text: 0.0083333 becomes
// "0.008333", 137.5 stays "137.5" and 100.0 becomes "100".
std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    return text;
}

// The lambda holds the trace by reference, so the trace must outlive every run of the returned
// action; the label is copied in.
IntervalAction* say(Trace& trace, const std::string& what) {
    return new vorn::FunctionAction([&trace, what](Node*) { trace.push_back(what); });
}

// Packs the arguments into a local array and passes it with its count, so three arguments give a
// count of 3; at least one argument is needed, since C++ has no zero-length array.
template <typename... A>
IntervalAction* sequence(A*... actions) {
    IntervalAction* list[] = {actions...};
    return new vorn::Sequence(list, static_cast<int>(sizeof...(A)));
}

// Same packing as sequence, here for a Spawn, whose children run side by side.
template <typename... A>
IntervalAction* spawn(A*... actions) {
    IntervalAction* list[] = {actions...};
    return new vorn::Spawn(list, static_cast<int>(sizeof...(A)));
}

// Moves by x along the horizontal axis only, over the given seconds, which is why the default
// probe reads just position.x.
IntervalAction* move(float x, float seconds) { return new vorn::MoveAction({x, 0.0f}, seconds); }

// One row of the table: make builds a fresh action tree that may write into the trace, frames
// lists the time handed to each manager update, and probe renders the node after each update.
struct ActionCase {
    std::string name;
    std::function<Action*(Trace&)> make;
    std::vector<float> frames;
    // After each frame: the probe's text; "done" where a finished callback ran.
    Trace expected;
    // Rows about scale, or about position and scale together, replace this probe.
    std::function<std::string(Node&)> probe = [](Node& n) { return number(n.getPosition().x); };
};

// gtest finds this overload and uses it to print a failing parameter by its name instead of as a
// dump of its bytes.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Used by the row ending in a zero-duration ScaleAction, where scale.x reads 1 after the first
// frame and 2 after the second.
std::string scaleX(Node& n) { return number(n.getScale().x); }

// Built once as a function-local static. Each name also becomes the generated test name, so names
// must stay unique and made only of letters, digits and underscores. Worked row: four frames of
// 0.25 on a 1 s move of 100 give 25, 50 and 75, then "done" from the callback inside the fourth
// update, before the probe reads 100.
const std::vector<ActionCase>& actionCases() {
    static const std::vector<ActionCase> cases = {
        {"MoveReachesItsOffsetInTheLastStep", [](Trace&) { return move(100, 1); }, {0.25f, 0.25f, 0.25f, 0.25f},
         {"25", "50", "75", "done", "100"}},
        {"LongFrameIsSteppedIn120ths",
         [](Trace& t) {
             // With a duration of 1 the progress equals the elapsed time. Start gives t0, the 0.02
             // frame is cut into 1/120 steps that reach 0.008333 and 0.01667, and the remaining
             // 0.003333 lands on 0.02. The probe reads 0 because this action never moves the node.
             return new vorn::IntervalFunctionAction(1.0f, [&t](Node*, float p) { t.push_back("t" + number(p)); });
         },
         {0.02f},
         {"t0", "t0.008333", "t0.01667", "t0.02", "0"}},
        {"ZeroDurationMoveToIsThereAtOnceAndFinishesInTheFirstPass",
         [](Trace&) { return new vorn::MoveToAction({50, 0}, 0.0f); }, {0.016f, 0.016f}, {"done", "50", "50"}},
        {"SequenceRunsAFunctionWhenItsWaitIsOver",
         [](Trace& t) { return sequence(new vorn::WaitAction(1.0f), say(t, "f")); }, {0.6f, 0.6f, 0.6f},
         {"0", "f", "done", "0", "0"}},
        {"SequencePlaysItsChildrenOneAfterAnother", [](Trace&) { return sequence(move(10, 0.5f), move(-30, 0.5f)); },
         {0.25f, 0.25f, 0.25f, 0.25f}, {"5", "10", "-5", "done", "-20"}},
        {"SequenceWithAZeroDurationChildInTheMiddle",
         [](Trace& t) { return sequence(move(10, 0.5f), say(t, "mid"), move(10, 0.5f)); }, {0.3f, 0.3f, 0.6f},
         {"6", "mid", "12", "done", "20"}},
        {"SequenceEndingInAZeroDurationScaleAppliesIt",
         [](Trace&) { return sequence(move(10, 0.1f), new vorn::ScaleAction({2, 2}, 0.0f)); }, {0.05f, 0.1f},
         {"1", "done", "2"}, scaleX},
        {"SequenceEndingInAZeroDurationMoveToLandsOnIt",
         [](Trace&) { return sequence(move(10, 0.1f), new vorn::MoveToAction({70, 0}, 0.0f)); }, {0.2f},
         {"done", "70"}},
        {"SpawnPlaysItsChildrenSideBySide",
         [](Trace&) { return spawn(move(100, 1.0f), new vorn::ScaleAction({3, 3}, 0.5f)); },
         {0.25f, 0.25f, 0.25f, 0.25f}, {"25/2", "50/3", "75/3", "done", "100/3"},
         [](Node& n) { return number(n.getPosition().x) + "/" + number(n.getScale().x); }},
        {"RepeatStartsOverWithTheTimeItOvershot", [](Trace&) { return new vorn::RepeatAction(move(10, 1.0f)); },
         {0.3f, 0.3f, 0.3f, 0.3f}, {"3", "6", "9", "12"}},
        {"RepeatOfASwingComesBackToTheSamePlaces",
         [](Trace&) { return new vorn::RepeatAction(sequence(move(10, 0.5f), move(-10, 0.5f))); },
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {"5", "10", "5", "0", "5", "10", "5", "0"}},
        {"RepeatOfASequenceCallsItsFunctionEveryTimeRound",
         [](Trace& t) { return new vorn::RepeatAction(sequence(new vorn::WaitAction(0.5f), say(t, "f"))); },
         {0.3f, 0.3f, 0.3f, 0.3f}, {"0", "f", "0", "0", "f", "0"}},
        {"RepeatOfASpawnCallsItsFunctionEveryTimeRound",
         [](Trace& t) { return new vorn::RepeatAction(spawn(move(10, 0.5f), say(t, "g"))); },
         {0.25f, 0.25f, 0.25f}, {"g", "5", "g", "10", "15"}},
        {"RepeatOfAFunctionCallsItAtTheStartAndOnceMore",
         [](Trace& t) { return new vorn::RepeatAction(say(t, "f")); }, {0.016f, 0.016f}, {"f", "f", "0", "0"}},
        {"EasedMoveFollowsItsCurve",
         [](Trace&) { return new vorn::EasingAction(move(100, 1.0f), vorn::easingByName("QuadraticEaseIn")); },
         {0.5f, 0.5f}, {"25", "done", "100"}},
        {"EasedMoveOvershootsAndEndsOnItsDestination",
         [](Trace&) { return new vorn::EasingAction(new vorn::MoveToAction({100, 0}, 1.0f), vorn::BackEaseOut); },
         {0.5f, 0.5f}, {"137.5", "done", "100"}},
        {"EasingWithoutCurveIsLinear", [](Trace&) { return new vorn::EasingAction(move(100, 1.0f)); },
         {0.5f, 0.5f}, {"50", "done", "100"}},
        {"EmptySequenceFinishesHarmlessly", [](Trace&) { return new vorn::Sequence(); }, {0.016f}, {"done", "0"}},
        {"EmptyRepeatFinishesHarmlessly", [](Trace&) { return new vorn::RepeatAction(); }, {0.016f}, {"done", "0"}},
        {"EmptyEasingFinishesHarmlessly", [](Trace&) { return new vorn::EasingAction(); }, {0.016f}, {"done", "0"}},
        {"EmptyTimedEasingRunsItsTime",
         [](Trace&) {
             // An easing with no inner action but a set duration still counts its time: 0.3 is
             // short of 0.5, so "done" appears only in the second frame, and the node never moves.
             auto* easing = new vorn::EasingAction();
             easing->setDuration(0.5f);
             return easing;
         },
         {0.3f, 0.3f}, {"0", "done", "0"}},
    };
    return cases;
}

class ActionTable : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ActionTable, ShowsTheseValuesAndCallsInThisOrder) {
    const ActionCase& c = GetParam();
    Trace trace;
    auto node = std::make_shared<Node>();
    // The callback writes into the same trace as the probes and the functions, so the expected
    // list fixes where each finish falls between them.
    node->setActionFinishedCallback([&trace](Action*) { trace.push_back("done"); });
    // A function action runs right here, so in the repeated-function row the first "f" is recorded
    // before any frame.
    node->runAction(c.make(trace));
    for (const float dt : c.frames) {
        ActionManager::instance()->update(dt);
        trace.push_back(c.probe(*node));
    }
    EXPECT_EQ(trace, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ActionTable, ::testing::ValuesIn(actionCases()),
                         [](const ::testing::TestParamInfo<ActionCase>& param) { return param.param.name; });

// The duration is 0.5 and each step is 0.2, so progress runs 0 from start, then 0.4 and 0.8, then
// 1.2 cut down to exactly 1; the action is done only after the third step.
TEST(IntervalAction, CutsProgressAtOneAndIsDoneWhenItsTimeIsUp) {
    std::vector<float> seen;
    vorn::IntervalFunctionAction action(0.5f, [&seen](Node*, float t) { seen.push_back(t); });
    action.start(std::make_shared<Node>());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(action.isDone());
        action.step(0.2f);
    }
    EXPECT_TRUE(action.isDone());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], 0.0f);
    EXPECT_NEAR(seen[1], 0.4f, 1e-6);
    EXPECT_NEAR(seen[2], 0.8f, 1e-6);
    EXPECT_EQ(seen[3], 1.0f);

    // With zero duration the action is done as soon as it starts, yet a step still delivers
    // progress 1.
    vorn::IntervalFunctionAction none(0.0f, [&seen](Node*, float t) { seen.push_back(t); });
    none.start(std::make_shared<Node>());
    EXPECT_TRUE(none.isDone());
    none.step(0.1f);
    EXPECT_EQ(seen.back(), 1.0f);
}

// Three children of 0.2 each, and one update with progress 1 on the whole sequence. The expected
// trace fixes every call each child receives, in order, and each child ends on 1 before the next
// one is called.
TEST(Sequence, UpdatedOnceWithOneRunsEveryChildToItsEnd) {
    Trace trace;
    auto child = [&trace](const std::string& name) {
        return new vorn::IntervalFunctionAction(0.2f, [&trace, name](Node*, float t) {
            trace.push_back(name + number(t));
        });
    };
    IntervalAction* list[] = {child("a"), child("b"), child("c")};
    vorn::Sequence sequence(list, 3);
    sequence.start(std::make_shared<Node>());
    sequence.update(1.0f);
    EXPECT_EQ(trace, (Trace{"a0", "a0", "a3", "a1", "b0", "b2", "b1", "c0", "c1"}));
}

TEST(Sequence, DurationGivenBeforeItsChildrenIsALeadingGap) {
    auto node = std::make_shared<Node>();
    auto* sequence = new vorn::Sequence();
    sequence->setDuration(1.0f);
    sequence->addChild(std::unique_ptr<Action>(move(50, 0.5f)));
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1.5f);
    node->runAction(sequence);
    ActionManager::instance()->update(0.9f);
    EXPECT_EQ(node->getPosition().x, 0.0f);
    ActionManager::instance()->update(0.35f);
    EXPECT_NEAR(node->getPosition().x, 25.0f, 1e-3);
}

// b's action is added before a's and both waits end in the second pass, so b's callback runs
// first. Finished actions leave the manager, whose size drops to 0.
TEST(ActionManager, FinishedCallbacksRunInTheOrderTheActionsWereAdded) {
    Trace trace;
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->setActionFinishedCallback([&trace](Action*) { trace.push_back("a"); });
    b->setActionFinishedCallback([&trace](Action*) { trace.push_back("b"); });
    b->runAction(new vorn::WaitAction(0.01f));
    a->runAction(new vorn::WaitAction(0.01f));
    ActionManager::instance()->update(0.005f);
    EXPECT_TRUE(trace.empty());
    ActionManager::instance()->update(0.005f);
    EXPECT_EQ(trace, (Trace{"b", "a"}));
    EXPECT_EQ(ActionManager::instance()->size(), 0u);
}

// A callback inside the pass starts an action on another node and removes a third node's actions.
// The new action starts at once (late0), but hasActions still reports none. The removed move still
// gets its step, 0.005 of a 1 s move of 100, so x is 0.5.
TEST(ActionManager, ChangesDuringAPassWaitForItsEnd) {
    auto* manager = ActionManager::instance();
    Trace trace;
    auto node = std::make_shared<Node>();
    auto other = std::make_shared<Node>();
    auto late = std::make_shared<Node>();
    // Captures by reference, so the nodes, the manager and the trace used inside are the test's
    // own, all of which outlive both updates.
    node->setActionFinishedCallback([&](Action*) {
        trace.push_back("done");
        // Not stepped in this pass, and not yet counted.
        late->runAction(new vorn::IntervalFunctionAction(1.0f, [&trace](Node*, float t) {
            trace.push_back("late" + number(t));
        }));
        trace.push_back(manager->hasActions(late.get()) ? "has" : "none");
        // Still stepped in this pass; dropped after it.
        manager->removeTarget(other.get());
    });
    node->runAction(new vorn::WaitAction(0.005f));
    other->runAction(move(100, 1.0f));
    manager->update(0.005f);
    EXPECT_EQ(trace, (Trace{"done", "late0", "none"}));
    EXPECT_NEAR(other->getPosition().x, 0.5f, 1e-4);
    EXPECT_FALSE(manager->hasActions(other.get()));
    EXPECT_TRUE(manager->hasActions(late.get()));
    // The late action joined after the first pass, so this second pass is its first step, with
    // progress 0.005.
    manager->update(0.005f);
    EXPECT_EQ(trace.back(), "late0.005");
}

// A removal asked for during a pass, from wherever in it, leaves the node's
// actions their steps in that pass: one that ends there finishes with its
// callback, the others go after the pass without one.
TEST(ActionManager, ActionsRemovedDuringAPassTakeTheirStepsInItAndMayFinish) {
    using Remove = std::function<void()>;
    // finished lists the finished-callback entries expected from the pass: "wait" for a
    // WaitAction, "function" for any other action.
    struct Case {
        const char* name;
        // Runs the node's actions, and any of a node ahead of them in the list.
        std::function<void(Node& node, Node& ahead, const Remove& remove)> run;
        // The node's finished callback asks for the removal.
        bool removeWhenFinished;
        Trace finished;
    };
    const Case cases[] = {
        {"by an action ahead of the node's",
         [](Node& node, Node& ahead, const Remove& remove) {
             // Testing for exactly 1 relies on the last progress being cut to exactly 1, as the
             // IntervalAction test shows, so the removal is asked for only in the action's final
             // step.
             ahead.runAction(new vorn::IntervalFunctionAction(0.005f, [remove](Node*, float t) {
                 if (t == 1.0f) remove();
             }));
             node.runAction(new vorn::WaitAction(0.005f));
             node.runAction(move(100, 1.0f));
         },
         false, Trace{"wait"}},
        {"by the finished callback of one of the node's own",
         [](Node& node, Node&, const Remove&) {
             node.runAction(new vorn::WaitAction(0.005f));
             node.runAction(move(100, 1.0f));
             // This second wait of the same length still finishes in the pass and gets its
             // callback, even though the first wait's callback already asked for the removal.
             node.runAction(new vorn::WaitAction(0.005f));
         },
         true, Trace{"wait", "wait"}},
        {"by the node's own action in its last step",
         [](Node& node, Node&, const Remove& remove) {
             // Here the action asking for the removal is one of the node's own; it still finishes,
             // and its callback records "function".
             node.runAction(new vorn::IntervalFunctionAction(0.005f, [remove](Node*, float t) {
                 if (t == 1.0f) remove();
             }));
             node.runAction(move(100, 1.0f));
         },
         false, Trace{"function"}},
    };
    auto* manager = ActionManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ahead = std::make_shared<Node>();
        auto node = std::make_shared<Node>();
        // Captures the raw pointer, not the shared_ptr, so the closure does not keep the node
        // alive.
        const Remove remove = [manager, raw = node.get()] { manager->removeTarget(raw); };
        Trace finished;
        node->setActionFinishedCallback([&](Action* action) {
            // dynamic_cast yields null for anything other than a WaitAction, which is then
            // recorded as "function".
            finished.push_back(dynamic_cast<vorn::WaitAction*>(action) ? "wait" : "function");
            if (c.removeWhenFinished) remove();
        });
        c.run(*node, *ahead, remove);
        manager->update(0.005f);
        EXPECT_EQ(finished, c.finished);
        // The move was stepped in the pass, then dropped without a callback.
        EXPECT_NEAR(node->getPosition().x, 0.5f, 1e-4);
        EXPECT_FALSE(manager->hasActions(node.get()));
        manager->update(0.005f);
        EXPECT_NEAR(node->getPosition().x, 0.5f, 1e-4);
        EXPECT_EQ(finished, c.finished);
    }
}

TEST(ActionManager, AnActionAddedByACallbackRunsInTheRemainingStepsOfTheFrame) {
    auto node = std::make_shared<Node>();
    // Only the wait's finish starts a move; without this check, the move's own finish would start
    // yet another one.
    node->setActionFinishedCallback([&node](Action* finished) {
        if (dynamic_cast<vorn::WaitAction*>(finished)) node->runAction(move(100, 1.0f));
    });
    node->runAction(new vorn::WaitAction(0.045f));
    // The wait ends in the sixth 1/120 step; the move takes the other six.
    ActionManager::instance()->update(0.1f);
    // 0.1 is twelve 1/120 steps, and 0.045 falls in the sixth (5/120 is 0.0417, 6/120 is 0.05).
    // That leaves six steps, 0.05 s, for the move: 5 of its 100. The 0.01 tolerance means the
    // 0.005 by which the wait's step ran past its end is not handed to the move, which would give
    // 5.5.
    EXPECT_NEAR(node->getPosition().x, 5.0f, 0.01f);
}

// Three actions on one node: a bare StateSwitchAction, one wrapped in an EasingAction, and a move.
// Removal by type alone takes only the bare one, leaving 2; with the third argument true the
// wrapped one goes too, leaving only the move.
TEST(ActionManager, RemovingByClassLeavesWrappedSwitchesUnlessAskedFor) {
    auto* manager = ActionManager::instance();
    auto node = std::make_shared<Node>();
    const Node::State from(*node);
    Node::State to;
    to.hasX = true;
    to.position.x = 100;
    node->runAction(new vorn::StateSwitchAction(from, to, 1.0f));
    node->runAction(new vorn::EasingAction(new vorn::StateSwitchAction(from, to, 1.0f)));
    node->runAction(move(5, 1.0f));
    manager->removeTargetActions(node.get(), typeid(vorn::StateSwitchAction));
    EXPECT_EQ(manager->size(), 2u);
    manager->removeTargetActions(node.get(), typeid(vorn::StateSwitchAction), true);
    EXPECT_EQ(manager->size(), 1u);
    EXPECT_TRUE(manager->hasActions(node.get()));
}

// A node whose only owner is its running action: its life ends with the
// action, inside the manager's walk, without disturbing it.
TEST(ActionManager, AnActionHoldingTheLastReferenceToItsNodeEndsCleanly) {
    // After the scope, flying is held only by its running action and passenger only by its own.
    // The 0.2 pass finishes flying's 0.1 move, runs its callback, and the node dies there.
    // Keeper's move still gets its 0.2, 20 of 100, and the moves of keeper and passenger remain, 2
    // in all.
    auto* manager = ActionManager::instance();
    auto parent = std::make_shared<Node>();
    auto keeper = std::make_shared<Node>();
    std::weak_ptr<Node> watch;
    Trace trace;
    {
        auto flying = std::make_shared<Node>();
        parent->addChild(flying);
        // A child with its own running action: it outlives its parent.
        auto passenger = std::make_shared<Node>();
        flying->addChild(passenger);
        passenger->runAction(move(10, 1.0f));
        flying->setActionFinishedCallback([&trace](Action*) { trace.push_back("landed"); });
        flying->runAction(move(50, 0.1f));
        // The weak_ptr watches the node's life without extending it.
        watch = flying;
        parent->removeChild(flying);
    }
    keeper->runAction(move(100, 1.0f));
    EXPECT_FALSE(watch.expired());
    manager->update(0.2f);
    EXPECT_EQ(trace, (Trace{"landed"}));
    EXPECT_TRUE(watch.expired());
    EXPECT_NEAR(keeper->getPosition().x, 20.0f, 1e-3);
    EXPECT_EQ(manager->size(), 2u);
}

// The parent is held only by its two moves and the child only by its own. Removing the parent's
// actions destroys the parent, detaches the child, and leaves the moves of keeper and the child, 2
// in all. A 0.5 pass then gives keeper 50 and the child 5.
TEST(ActionManager, RemovingTheActionsThatHoldTheLastReferencesLeavesTheRestRunning) {
    auto* manager = ActionManager::instance();
    auto keeper = std::make_shared<Node>();
    keeper->runAction(move(100, 1.0f));
    std::weak_ptr<Node> watch;
    std::weak_ptr<Node> watchChild;
    // Once the scope ends, only a raw pointer can name the parent, since no shared_ptr outside the
    // manager remains.
    Node* raw = nullptr;
    {
        auto parent = std::make_shared<Node>();
        auto child = std::make_shared<Node>();
        parent->addChild(child);
        // The parent's destructor comes back to the manager for itself, and
        // its child lives on through its own action.
        parent->runAction(move(10, 1.0f));
        child->runAction(move(10, 1.0f));
        parent->runAction(move(10, 1.0f));
        watch = parent;
        watchChild = child;
        raw = parent.get();
    }
    manager->removeTarget(raw);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(watchChild.expired());
    EXPECT_EQ(watchChild.lock()->parent(), nullptr);
    EXPECT_EQ(manager->size(), 2u);
    manager->update(0.5f);
    EXPECT_NEAR(keeper->getPosition().x, 50.0f, 1e-3);
    EXPECT_NEAR(watchChild.lock()->getPosition().x, 5.0f, 1e-3);
}

// held lives only through its two moves. The trigger's 0.005 wait finishes in the pass, and its
// callback asks for held's removal. Once that is applied after the pass, held dies and only
// keeper's move is left, stepped once to 0.5.
TEST(ActionManager, ARemovalAskedForDuringAPassMayEndTheNodeWhenApplied) {
    auto* manager = ActionManager::instance();
    auto trigger = std::make_shared<Node>();
    std::weak_ptr<Node> watch;
    Node* raw = nullptr;
    {
        auto held = std::make_shared<Node>();
        held->addChild(std::make_shared<Node>());
        held->runAction(move(10, 1.0f));
        held->runAction(move(10, 1.0f));
        watch = held;
        raw = held.get();
    }
    trigger->setActionFinishedCallback([raw](Action*) { ActionManager::instance()->removeTarget(raw); });
    trigger->runAction(new vorn::WaitAction(0.005f));
    auto keeper = std::make_shared<Node>();
    keeper->runAction(move(100, 1.0f));
    manager->update(0.005f);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(manager->size(), 1u);
    EXPECT_NEAR(keeper->getPosition().x, 0.5f, 1e-4);
}

// The function calls update again from inside the pass. The 0.005 frame is less than one 1/120
// step, so the function runs just twice, on start and in the one step, showing that the inner
// update stepped nothing.
TEST(ActionManager, UpdateFromInsideAPassIsRefused) {
    auto node = std::make_shared<Node>();
    int calls = 0;
    node->runAction(new vorn::IntervalFunctionAction(1.0f, [&calls](Node*, float) {
        ++calls;
        ActionManager::instance()->update(1.0f);
    }));
    ActionManager::instance()->update(0.005f);
    EXPECT_EQ(calls, 2); // the start and the one step
}

// A callback that swaps or clears its own node's callback, then goes on
// using what it captured: its closure must live until it returns. The tag
// is too long for std::function's inline buffer, so the closure is on the
// heap, where a freed one is caught.
TEST(ActionManager, AFinishedCallbackMayReplaceOrClearItself) {
    // Two waits, of 0.01 and 0.02. The first pass of 0.015 ends the first wait, whose callback
    // swaps or clears itself and then still reads its copy of the tag. The second pass, reaching
    // 0.03, ends the second wait, which reaches the replacement only when one was set.
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replaced" : "cleared");
        Trace trace;
        auto node = std::make_shared<Node>();
        const std::string tag = "first callback, with a capture longer than any inline buffer";
        node->setActionFinishedCallback([&trace, &node, tag, replace](Action*) {
            if (replace) node->setActionFinishedCallback([&trace](Action*) { trace.push_back("second"); });
            else node->setActionFinishedCallback(nullptr);
            // Runs after the closure holding tag has been replaced, so that closure must stay
            // alive until it returns.
            trace.push_back(tag);
        });
        node->runAction(new vorn::WaitAction(0.01f));
        node->runAction(new vorn::WaitAction(0.02f));
        ActionManager::instance()->update(0.015f);
        ActionManager::instance()->update(0.015f);
        EXPECT_EQ(trace, replace ? (Trace{tag, "second"}) : (Trace{tag}));
    }
}

TEST(RunAction, ANullActionIsLoggedAndAFunctionActionRunsAtOnce) {
    auto node = std::make_shared<Node>();
    // captureLog returns what the call logged, and the test looks for the error text within it.
    EXPECT_NE(
        vorn::test::captureLog([&] { node->runAction(nullptr); }).find("ERROR: null action requested in runAction"),
        std::string::npos);
    bool ran = false;
    node->runAction(new vorn::FunctionAction([&ran](Node*) { ran = true; }));
    EXPECT_TRUE(ran);
    // An unowned node cannot hand out the owning pointer an action needs.
    Node loose;
    // A stack node has no shared_ptr owner, and runAction is expected to throw std::bad_weak_ptr
    // for it.
    EXPECT_THROW(loose.runAction(move(1, 1)), std::bad_weak_ptr);
}

TEST(RotateToAction, TurnsTheLongWayRound) {
    auto node = std::make_shared<Node>();
    // From 350 toward 10 the rotation goes down through 180 rather than up across 360: halfway
    // along the 340 degrees is 350 minus 170, which is 180.
    node->setRotation(350.0f);
    node->runAction(new vorn::RotateToAction(10.0f, 1.0f));
    ActionManager::instance()->update(0.5f);
    EXPECT_NEAR(node->getRotation(), 180.0f, 1e-3);
}

TEST(ColorAction, FadesEveryChannelLinearly) {
    auto node = std::make_shared<Node>();
    // Red heading for 0 and alpha heading for 0.5 read 0.5 and 0.75 at the halfway point, which
    // places both channels at 1 at the start.
    node->runAction(new vorn::ColorAction(vorn::Color(0.0f, 0.0f, 0.0f, 0.5f), 1.0f));
    ActionManager::instance()->update(0.5f);
    EXPECT_NEAR(node->getColor().r, 0.5f, 1e-4);
    EXPECT_NEAR(node->getColor().a, 0.75f, 1e-4);
}

} // namespace
