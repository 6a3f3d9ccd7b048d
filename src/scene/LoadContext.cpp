#include "scene/LoadContext.h"

#include "core/Log.h"

#include <tinyxml2.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

// One outermost load: the files it has open, innermost last, how many it
// has read, and how many nodes and actions it has made.
struct Loading {
    std::vector<std::string> files;
    const char* what = "";
    int read = 0;
    int made = 0;
    bool tooManyNodes = false;
};

thread_local Loading loading;
thread_local const tinyxml2::XMLElement* currentElement = nullptr;

// The refusals said in this run, so that one met again and again is told
// once: a file that names itself four times, included four times over, or
// an action file that includes itself, read again for every level.
std::mutex toldMutex;
std::set<std::string> told;

bool firstTelling(const std::string& refusal) {
    const std::lock_guard<std::mutex> lock(toldMutex);
    return told.insert(refusal).second;
}

bool onStack(const std::string& path) {
    return std::find(loading.files.begin(), loading.files.end(), path) != loading.files.end();
}

} // namespace

LoadContext::File::File(const std::string& path, const char* what) {
    if (loading.files.empty()) {
        loading = Loading{};
        loading.what = what;
    }
    const std::string outermost = loading.files.empty() ? path : loading.files.front();
    // Past the node bound nothing more of this load is read.
    if (loading.tooManyNodes) return;
    if (onStack(path)) {
        if (firstTelling("inside " + path)) {
            log("%s includes itself, not read again: %s (in %s)", what, path.c_str(), outermost.c_str());
        }
        return;
    }
    if (static_cast<int>(loading.files.size()) >= maxDepth) {
        if (firstTelling("deep " + path)) {
            log("%s nested too deep, not read: %s", what, path.c_str());
        }
        return;
    }
    if (loading.read >= maxFiles) {
        if (firstTelling("many " + outermost)) {
            log("%s: %s includes more than %d files; the rest are not read", what, outermost.c_str(), maxFiles);
        }
        return;
    }
    ++loading.read;
    loading.files.push_back(path);
    entered_ = true;
}

void LoadContext::resetForTests() {
    const std::lock_guard<std::mutex> lock(toldMutex);
    told.clear();
}

LoadContext::File::~File() {
    if (entered_) loading.files.pop_back();
}

bool LoadContext::make() {
    if (loading.files.empty()) return true;
    if (loading.made < maxNodes) {
        ++loading.made;
        return true;
    }
    if (!loading.tooManyNodes && firstTelling("nodes " + loading.files.front())) {
        log("%s: %s makes more than %d nodes and actions; the rest are left out", loading.what,
            loading.files.front().c_str(), maxNodes);
    }
    loading.tooManyNodes = true;
    return false;
}

LoadContext::Element::Element(const tinyxml2::XMLElement* element) : previous_(currentElement) {
    currentElement = element;
}

LoadContext::Element::~Element() { currentElement = previous_; }

std::string LoadContext::where() {
    if (loading.files.empty()) return {};
    std::string text = loading.files.back();
    if (currentElement) text += " line " + std::to_string(currentElement->GetLineNum());
    return text;
}

void LoadContext::report(const std::string& name, const Value& value, const char* problem) {
    const std::string place = where();
    const std::string element = currentElement ? std::string("<") + currentElement->Name() + ">" : "node";
    const std::string text = value.toString();
    log("%s%s%s %s=\"%s\" %s", place.c_str(), place.empty() ? "" : ": ", element.c_str(), name.c_str(), text.c_str(),
        problem);
}

void LoadContext::badValue(const std::string& name, const Value& value, const std::exception& e) {
    if (dynamic_cast<const std::out_of_range*>(&e)) {
        report(name, value, "is out of range, ignored");
    } else if (dynamic_cast<const std::invalid_argument*>(&e)) {
        report(name, value, "is not a number, ignored");
    } else {
        report(name, value, (std::string("cannot be read, ignored [") + e.what() + "]").c_str());
    }
}

} // namespace vorn
