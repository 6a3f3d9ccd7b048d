/*
 * Keeps every named DataSource in one process-wide map, where get creates entries on first use.
 * set counts itself on a thread-local nesting tally, refuses changes past maxNesting, stores the
 * value and notifies listeners at once and through a posted event.
 */
#include "core/DataSource.h"

#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/NestingBound.h"

#include <map>
#include <string>

namespace vorn {

namespace {

// Map nodes never move, which is what keeps the handed-out pointers valid.
std::map<std::string, DataSource>& registry() {
    // Allocated with new and never deleted, so no destructor runs at exit and pointers from get
    // stay valid to the end.
    static auto* sources = new std::map<std::string, DataSource>();
    return *sources;
}

// The changes being made on this thread, one inside another's notification.
thread_local Nesting changes;

// A linear search by address, used only for log lines; a source outside the registry gives "?".
std::string nameOf(const DataSource* source) {
    for (const auto& [name, entry] : registry()) {
        if (&entry == source) return name;
    }
    return "?";
}

} // namespace

DataSource::DataSource() : changed_(this) {}

DataSource::~DataSource() { EventDispatcher::instance()->removeSource(this); }

DataSource* DataSource::get(const std::string& name) {
    // try_emplace default-constructs a NIL source only for a new name; an existing source is
    // returned untouched.
    return &registry().try_emplace(name).first->second;
}

void DataSource::resetAllForTests() {
    for (auto& [name, source] : registry()) {
        source.changed_.removeAllListeners();
        source.value_ = Value();
    }
}

void DataSource::set(const Value& value) {
    // The guard stays in scope through notifyChanged, so changes that listeners make count as
    // nested inside this one.
    const NestedCall change(changes, maxNesting);
    if (!change.entered()) {
        if (change.firstRefusal()) {
            log("DataSource %s: changes nested too deep, not made: \"%s\"", nameOf(this).c_str(),
                value.toString().c_str());
        }
        return;
    }
    value_ = value;
    notifyChanged();
}

void DataSource::notifyChanged() {
    changed_.notify();
    EventDispatcher::instance()->post(new ChangedEvent(this, nullptr));
}

} // namespace vorn
