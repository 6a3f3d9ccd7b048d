/*
 * Tests the process-wide event dispatcher. Listeners are registered per source and per exact event
 * class. Posted events wait in a queue until process() delivers them in posting order. The walk
 * tests cover what happens when a callback adds, removes or replaces listeners, or removes
 * sources, while an event is being delivered. Every test shares the one dispatcher instance. Each
 * Source removes itself when destroyed, so no registration keyed by its address carries into the
 * next test.
 */
#include "core/EventDispatcher.h"
#include "core/EventSource.h"
#include "core/InputEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using vorn::Event;
using vorn::EventDispatcher;
using vorn::EventListener;
using vorn::KeyDownEvent;

// A source that unregisters itself, as nodes and data sources do.
struct Source : vorn::EventSource {
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    // Removal by address on destruction keeps queued events and listeners of a dead source from
    // reaching whatever later takes its address.
    ~Source() override { EventDispatcher::instance()->removeSource(this); }
};

// An event that reports its own deletion.
struct CountedEvent : Event {
    CountedEvent(vorn::EventSource* source, int* deleted) : Event(source), deleted_(deleted) {}
    // The counter shows whether the dispatcher deleted the event, whether or not anyone heard it.
    ~CountedEvent() override { ++*deleted_; }
    // Points at a counter in the test's frame, which must outlive every event that uses it.
    int* deleted_;
};

// A KeyDownEvent listener that counts its own deletion, so tests can check that one listener under
// several registrations is deleted exactly once.
struct CountedListener : EventListener {
    CountedListener(int* deleted, std::function<void(Event*)> callback)
        : EventListener(typeid(KeyDownEvent), std::move(callback)), deleted_(deleted) {}
    ~CountedListener() override { ++*deleted_; }
    int* deleted_;
};

class EventDispatcherTest : public testing::Test {
protected:
    // Draining the queue here delivers or deletes leftover events while the sources and the calls
    // vector captured by callbacks are still alive.
    void TearDown() override { dispatcher->process(); }

    // Builds a heap listener that appends the name to calls. Once added, the dispatcher deletes it
    // on removal, as the deletion counts in later tests show.
    EventListener* record(const std::string& name) {
        return new EventListener(typeid(KeyDownEvent), [this, name](Event*) { calls.push_back(name); });
    }

    // The singleton shared by every test, not a fresh dispatcher per fixture.
    EventDispatcher* dispatcher = EventDispatcher::instance();
    Source source;
    Source other;
    std::vector<std::string> calls;
};

// What the first of three listeners does while the first event is being
// delivered; the second event shows what is left registered.
struct WalkCase {
    // Also the generated test name, through PrintTo and the instantiation's name generator.
    const char* name;
    std::function<void(EventDispatcher*, Source& source, Source& other, EventListener* const* listeners,
                       std::vector<std::string>& calls)>
        action;
    // Names heard while the first event is processed, in call order.
    std::vector<std::string> firstEvent;
    std::vector<std::string> secondEvent;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class DispatcherWalkTest : public EventDispatcherTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(DispatcherWalkTest, ListenerActionDuringDelivery) {
    const WalkCase& c = GetParam();
    // Handed to the action so it can remove or re-add a listener by pointer.
    EventListener* listeners[3] = {};
    // Runs the action on the first call only, so the second event shows the registrations left in
    // their steady state.
    bool acted = false;
    // The record after the action reads the callback's own captures, so a
    // listener freed while its callback runs shows up under AddressSanitizer.
    listeners[0] = new EventListener(typeid(KeyDownEvent), [&, name = std::string("a")](Event*) {
        if (!acted) {
            acted = true;
            c.action(dispatcher, source, other, listeners, calls);
        }
        calls.push_back(name);
    });
    listeners[1] = record("b");
    listeners[2] = record("c");
    for (EventListener* l : listeners) {
        // The false argument adds alongside earlier listeners; true would replace those of the
        // same class, as ReplaceLeavesOnlyTheNewListenerOfThatClass shows.
        dispatcher->addListener(&source, l, false);
    }
    // A listener on the other source, so the Post case can show its event arriving in the same
    // process call.
    dispatcher->addListener(&other, record("o"), false);

    dispatcher->post(new KeyDownEvent(&source, vorn::KEY_A));
    dispatcher->process();
    EXPECT_EQ(calls, c.firstEvent);

    calls.clear();
    dispatcher->post(new KeyDownEvent(&source, vorn::KEY_A));
    dispatcher->process();
    EXPECT_EQ(calls, c.secondEvent);
}

using Names = std::vector<std::string>;

// The last argument names each instance after WalkCase::name instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Actions, DispatcherWalkTest,
    testing::Values(
        WalkCase{"Nothing", [](auto*, auto&, auto&, auto*, auto&) {}, Names{"a", "b", "c"}, Names{"a", "b", "c"}},
        // The post ends this event's walk; the posted event still arrives in the same process call.
        WalkCase{"Post",
                 [](EventDispatcher* d, Source&, Source& other, auto*, auto&) {
                     // The second event still reaches b and c, so the post ended only the walk,
                     // not their registrations.
                     d->post(new KeyDownEvent(&other, vorn::KEY_B));
                 },
                 Names{"a", "o"}, Names{"a", "b", "c"}},
        WalkCase{"RemoveSelf",
                 [](EventDispatcher* d, Source&, Source&, EventListener* const* l, auto&) { d->removeListener(l[0]); },
                 Names{"a"}, Names{"b", "c"}},
        // Taken back before the walk ends, the listener must not be deleted with it.
        WalkCase{"RemoveSelfAndAddItBack",
                 [](EventDispatcher* d, Source& source, Source&, EventListener* const* l, auto&) {
                     d->removeListener(l[0]);
                     // Re-adding appends to the end of the source's list, which is why the second
                     // event hears b, c, a.
                     d->addListener(&source, l[0], false);
                 },
                 Names{"a"}, Names{"b", "c", "a"}},
        WalkCase{"RemoveAnotherOfTheWalk",
                 [](EventDispatcher* d, Source&, Source&, EventListener* const* l, auto&) { d->removeListener(l[1]); },
                 Names{"a"}, Names{"a", "c"}},
        // A replacement does not end the walk, but the listeners it deletes,
        // the running one included, are never called again.
        WalkCase{"ReplaceAllOfTheWalk",
                 [](EventDispatcher* d, Source& source, Source&, auto*, std::vector<std::string>& calls) {
                     d->setListener(&source, typeid(KeyDownEvent), [&calls](Event*) { calls.push_back("n"); });
                 },
                 Names{"a"}, Names{"n"}},
        WalkCase{"ReplaceAnotherClass",
                 [](EventDispatcher* d, Source& source, Source&, auto*, std::vector<std::string>& calls) {
                     // Replacing KeyUpEvent listeners leaves every KeyDownEvent listener
                     // registered, and the walk goes on.
                     d->setListener(&source, typeid(vorn::KeyUpEvent), [&calls](Event*) { calls.push_back("u"); });
                 },
                 Names{"a", "b", "c"}, Names{"a", "b", "c"}},
        WalkCase{"RemoveOwnSource",
                 [](EventDispatcher* d, Source& source, Source&, auto*, auto&) { d->removeSource(&source); },
                 Names{"a"}, Names{}},
        WalkCase{"RemoveAnotherSource",
                 [](EventDispatcher* d, Source&, Source& other, auto*, auto&) { d->removeSource(&other); },
                 Names{"a"}, Names{"a", "b", "c"}},
        // Added listeners first hear the next event.
        WalkCase{"Add",
                 [](EventDispatcher* d, Source& source, Source&, auto*, std::vector<std::string>& calls) {
                     // The overload taking a type and a callback builds the listener itself and
                     // appends it after c.
                     d->addListener(&source, typeid(KeyDownEvent), [&calls](Event*) { calls.push_back("n"); });
                 },
                 Names{"a", "b", "c"}, Names{"a", "b", "c", "n"}}),
    [](const testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

TEST_F(EventDispatcherTest, DeliversInPostingOrderIncludingEventsPostedDuringDelivery) {
    Source third;
    std::vector<int> keys;
    dispatcher->addListener(&source, typeid(KeyDownEvent), [&](Event* e) {
        keys.push_back(static_cast<KeyDownEvent*>(e)->key());
        // Queued behind the already-posted key 2, so the order is 1, 2, 3, and the same process
        // call delivers it.
        dispatcher->post(new KeyDownEvent(&third, 3));
    });
    auto note = [&](Event* e) { keys.push_back(static_cast<KeyDownEvent*>(e)->key()); };
    dispatcher->addListener(&other, typeid(KeyDownEvent), note);
    dispatcher->addListener(&third, typeid(KeyDownEvent), note);

    dispatcher->post(new KeyDownEvent(&source, 1));
    dispatcher->post(new KeyDownEvent(&other, 2));
    dispatcher->process();

    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
    // Nothing is left behind, including the event posted during delivery.
    EXPECT_EQ(dispatcher->queuedEvents(), 0u);
}

TEST_F(EventDispatcherTest, ReplaceLeavesOnlyTheNewListenerOfThatClass) {
    dispatcher->addListener(&source, record("first"), false);
    dispatcher->addListener(&source, record("second"), false);
    dispatcher->post(new KeyDownEvent(&source, 0));
    dispatcher->process();
    EXPECT_EQ(calls, (Names{"first", "second"}));

    calls.clear();
    // Passing true removes first and second, so only third hears the next event.
    dispatcher->addListener(&source, record("third"), true);
    dispatcher->post(new KeyDownEvent(&source, 0));
    dispatcher->process();
    EXPECT_EQ(calls, (Names{"third"}));
}

TEST_F(EventDispatcherTest, ListenersHearOnlyTheirExactClass) {
    int base = 0;
    int exact = 0;
    // Never called: a MouseDownEvent is matched by its exact typeid, not by its base class.
    dispatcher->addListener(&source, typeid(vorn::MouseEvent), [&](Event*) { ++base; });
    dispatcher->addListener(&source, typeid(vorn::MouseDownEvent), [&](Event* e) {
        ++exact;
        EXPECT_EQ(static_cast<vorn::MouseDownEvent*>(e)->position(), glm::vec2(4, 5));
        EXPECT_EQ(e->source(), &source);
    });
    dispatcher->post(new vorn::MouseDownEvent(&source, glm::vec2(4, 5)));
    // No listener takes MouseUpEvent. It is dropped without reaching either callback.
    dispatcher->post(new vorn::MouseUpEvent(&source, glm::vec2(4, 5)));
    dispatcher->process();
    EXPECT_EQ(base, 0);
    EXPECT_EQ(exact, 1);
}

TEST_F(EventDispatcherTest, UndeliverableEventsAreDeletedUnheard) {
    int deleted = 0;
    int heard = 0;
    auto victim = std::make_unique<Source>();
    dispatcher->addListener(victim.get(), typeid(CountedEvent), [&](Event*) { ++heard; });

    // The first event has no listener at all.
    dispatcher->post(new CountedEvent(&source, &deleted)); // no listeners at all
    dispatcher->post(new CountedEvent(victim.get(), &deleted));
    // Destroying the source after its event is queued makes that event undeliverable. Deleted
    // reaching 2 shows both events were deleted anyway.
    victim.reset();
    dispatcher->process();

    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(heard, 0);
}

// A new object may be made at the address of a removed source; the removed
// source's queued events must not reach the newcomer's listeners.
TEST_F(EventDispatcherTest, EventsOfARemovedSourceDoNotReachItsAddressSuccessor) {
    int heard = 0;
    dispatcher->post(new KeyDownEvent(&source, 1));
    // Removal also drops the events already queued for this address, so the listener added next at
    // the same address never hears the old event.
    dispatcher->removeSource(&source);
    dispatcher->addListener(&source, typeid(KeyDownEvent), [&](Event*) { ++heard; });
    dispatcher->process();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(dispatcher->queuedEvents(), 0u);
}

TEST_F(EventDispatcherTest, ListenerUnderTwoSourcesIsRemovedFromBothAndDeletedOnce) {
    int deleted = 0;
    int heard = 0;
    auto* shared = new CountedListener(&deleted, [&](Event*) { ++heard; });
    dispatcher->addListener(&source, shared, false);
    dispatcher->addListener(&other, shared, false);

    dispatcher->post(new KeyDownEvent(&source, 0));
    dispatcher->post(new KeyDownEvent(&other, 0));
    dispatcher->process();
    EXPECT_EQ(heard, 2);

    // One call removes the listener from both sources. The deletion count shows the dispatcher
    // deletes it only once.
    dispatcher->removeListener(shared);
    EXPECT_EQ(deleted, 1);
    dispatcher->post(new KeyDownEvent(&source, 0));
    dispatcher->post(new KeyDownEvent(&other, 0));
    dispatcher->process();
    // Still 2: neither source delivers to the removed listener.
    EXPECT_EQ(heard, 2);
}

TEST_F(EventDispatcherTest, SharedListenerLivesUntilItsLastRegistrationGoes) {
    int deleted = 0;
    int heard = 0;
    auto* shared = new CountedListener(&deleted, [&](Event*) { ++heard; });
    dispatcher->addListener(&source, shared, false);
    dispatcher->addListener(&other, shared, false);
    // Replacing it by itself keeps it registered once.
    dispatcher->addListener(&source, shared, true);

    // It is still registered under source, so dropping this registration must not delete it.
    dispatcher->removeSource(&other);
    EXPECT_EQ(deleted, 0);
    dispatcher->post(new KeyDownEvent(&source, 0));
    dispatcher->process();
    EXPECT_EQ(heard, 1);

    // The last registration goes, and the listener is deleted.
    dispatcher->removeSource(&source);
    EXPECT_EQ(deleted, 1);
}

// Deleting a listener may run arbitrary code through its callback's
// captures: a captured node's destructor removes its source and posts.
TEST_F(EventDispatcherTest, ListenerWhoseDeletionReentersTheDispatcher) {
    // Runs when the listener holding the last shared_ptr to it is deleted, so the dispatcher is
    // re-entered in the middle of its own deletion.
    struct Reentrant {
        Source* other;
        ~Reentrant() {
            EventDispatcher::instance()->removeSource(other);
            // Posts to a source already removed, whose listener is gone, so this event must be
            // dropped unheard.
            EventDispatcher::instance()->post(new KeyDownEvent(other, 9));
        }
    };
    int heard = 0;
    dispatcher->addListener(&other, typeid(KeyDownEvent), [&](Event*) { ++heard; });

    auto* outsideWalk = new EventListener(typeid(KeyDownEvent),
                                          [r = std::make_shared<Reentrant>(Reentrant{&other})](Event*) {});
    dispatcher->addListener(&source, outsideWalk, false);
    // Deletion outside any delivery: the destructor's removeSource and post run inside this call.
    dispatcher->removeListener(outsideWalk);

    EventListener* self = nullptr;
    self = new EventListener(typeid(KeyDownEvent), [&, r = std::make_shared<Reentrant>(Reentrant{&other})](Event*) {
        // The same re-entry, but started from inside the walk over source's listeners.
        dispatcher->removeListener(self);
    });
    dispatcher->addListener(&source, self, false);
    dispatcher->post(new KeyDownEvent(&source, 0));
    dispatcher->process();

    // Zero because other's listener was removed by the first destructor, before any event for
    // other was queued.
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(dispatcher->queuedEvents(), 0u);
}

TEST_F(EventDispatcherTest, ProcessFromACallbackIsIgnoredAndTheQueueStillDrains) {
    std::vector<int> keys;
    dispatcher->addListener(&source, typeid(KeyDownEvent), [&](Event* e) {
        keys.push_back(static_cast<KeyDownEvent*>(e)->key());
        if (keys.size() == 1) {
            dispatcher->post(new KeyDownEvent(&source, 2));
            // Ignored while a process call is already running. The assertion below shows key 2 was
            // not delivered here.
            dispatcher->process();
            EXPECT_EQ(keys.size(), 1u);
        }
    });
    dispatcher->post(new KeyDownEvent(&source, 1));
    dispatcher->process();
    // The outer call still delivers key 2 after the callback returns.
    EXPECT_EQ(keys, (std::vector<int>{1, 2}));
}

TEST_F(EventDispatcherTest, PlainSourcePostsKeysAndTextButNoPointerEvents) {
    std::vector<std::string> heard;
    dispatcher->addListener(&source, typeid(KeyDownEvent), [&](Event* e) {
        heard.push_back("down " + std::to_string(static_cast<KeyDownEvent*>(e)->key()));
    });
    dispatcher->addListener(&source, typeid(vorn::KeyUpEvent), [&](Event* e) {
        heard.push_back("up " + std::to_string(static_cast<vorn::KeyUpEvent*>(e)->key()));
    });
    dispatcher->addListener(&source, typeid(vorn::TextInputEvent), [&](Event* e) {
        heard.push_back("text " + static_cast<vorn::TextInputEvent*>(e)->text());
    });

    // keyDown on a plain source returns false and queues a KeyDownEvent.
    EXPECT_FALSE(source.keyDown(vorn::KEY_F5));
    source.keyUp(vorn::KEY_ESCAPE);
    source.textInput("\xc3\xa9");
    EXPECT_EQ(dispatcher->queuedEvents(), 3u);
    source.mouseDown({1, 2}, vorn::BUTTON_LEFT);
    source.mouseUp({1, 2}, vorn::BUTTON_RIGHT);
    source.mouseMove({1, 2}, vorn::BUTTON_LEFT);
    source.pointerEvent({1, 2}, vorn::BUTTON_LEFT);
    source.scroll({0, 1});
    source.intEvent(3);
    // Still 3: the pointer, scroll and int helpers queue nothing on a plain source.
    EXPECT_EQ(dispatcher->queuedEvents(), 3u);

    dispatcher->process();
    EXPECT_EQ(heard, (Names{"down 7", "up 2", "text \xc3\xa9"}));
}

// The typed registration hands the callback the posted object itself, as
// its own class, and nothing else: neither its base or a sibling class nor
// the same class from another source.
TEST_F(EventDispatcherTest, ListenHandsTheCallbackOnlyItsExactClassFromItsSource) {
    std::vector<glm::vec2> heard;
    std::vector<const vorn::MouseDownEvent*> objects;
    // The typed registration casts to MouseDownEvent, so the callback takes a reference, not an
    // Event pointer.
    dispatcher->listen<vorn::MouseDownEvent>(&source, [&](vorn::MouseDownEvent& e) {
        EXPECT_EQ(e.source(), &source);
        heard.push_back(e.position());
        objects.push_back(&e);
    });
    auto* posted = new vorn::MouseDownEvent(&source, {4, 5});
    // The address is kept for comparison only, because the dispatcher deletes the event during
    // process.
    const vorn::MouseDownEvent* const expected = posted;
    dispatcher->post(posted);
    dispatcher->post(new vorn::MouseEvent(&source, {6, 7}));
    dispatcher->post(new vorn::MouseUpEvent(&source, {8, 9}));
    dispatcher->post(new vorn::MouseDownEvent(&other, {10, 11}));
    dispatcher->process();
    EXPECT_EQ(heard, (std::vector<glm::vec2>{{4, 5}}));
    // The callback got the posted object itself, not a copy.
    EXPECT_EQ(objects, (std::vector<const vorn::MouseDownEvent*>{expected}));
}

// Adding keeps the source's earlier listeners of the class, replacing leaves
// the new one alone; neither touches another class or another source.
TEST_F(EventDispatcherTest, ListenAddsOrReplacesWithinOneClassOfOneSource) {
    struct Case {
        vorn::ListenMode mode;
        Names heard;
    };
    const Case cases[] = {{vorn::ListenMode::add, {"old", "new", "other class", "other source"}},
                          {vorn::ListenMode::replace, {"new", "other class", "other source"}}};
    for (const Case& c : cases) {
        calls.clear();
        // Each name gets a generic callback that appends it to calls.
        auto note = [this](const char* name) { return [this, name](auto&) { calls.push_back(name); }; };
        dispatcher->listen<KeyDownEvent>(&source, note("old"));
        dispatcher->listen<vorn::KeyUpEvent>(&source, note("other class"));
        dispatcher->listen<KeyDownEvent>(&other, note("other source"));
        // Default mode on the earlier calls, this case's mode here.
        dispatcher->listen<KeyDownEvent>(&source, note("new"), c.mode);
        dispatcher->post(new KeyDownEvent(&source, 1));
        dispatcher->post(new vorn::KeyUpEvent(&source, 1));
        dispatcher->post(new KeyDownEvent(&other, 1));
        dispatcher->process();
        // The mode is printed so a failure shows which pass broke.
        EXPECT_EQ(calls, c.heard) << static_cast<int>(c.mode);
        // Clears both sources so the next pass starts with no listeners.
        dispatcher->removeSource(&source);
        dispatcher->removeSource(&other);
    }
}

// The listener handed back is the registered one, for removeListener. An
// empty callback makes a listener that does nothing, and an event of
// another class handed to a typed listener directly never reaches its
// callback.
TEST_F(EventDispatcherTest, ListenGivesBackTheListenerItRegistered) {
    int heard = 0;
    EventListener* listener = dispatcher->listen<KeyDownEvent>(&source, [&](KeyDownEvent&) { ++heard; });
    // A null callback still registers a listener, which the count of 2 below shows.
    dispatcher->listen<KeyDownEvent>(&source, nullptr);
    EXPECT_EQ(listener->eventType(), typeid(KeyDownEvent));
    EXPECT_EQ(dispatcher->listenerCount(&source), 2u);

    vorn::KeyUpEvent up(&source, 1);
    // A KeyUpEvent handed straight to the KeyDownEvent listener is ignored, and so is a null
    // pointer.
    listener->invoke(&up);
    listener->invoke(nullptr);
    EXPECT_EQ(heard, 0);

    dispatcher->post(new KeyDownEvent(&source, 1));
    dispatcher->process();
    EXPECT_EQ(heard, 1);

    dispatcher->removeListener(listener);
    // Only the listener with the null callback is left. Removing the returned pointer took the
    // counting one away.
    EXPECT_EQ(dispatcher->listenerCount(&source), 1u);
    dispatcher->post(new KeyDownEvent(&source, 1));
    dispatcher->process();
    EXPECT_EQ(heard, 1);
}

} // namespace
