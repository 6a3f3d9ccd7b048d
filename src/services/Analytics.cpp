/*
 * Sends analytics to a web service from a single worker thread: the game thread queues events, and
 * the worker registers or verifies the installation id, opens a session, then posts each queued
 * event as a JSON body. The two threads share the queue, the atomic stopping_ flag, and
 * pauseMutex_ with wake_ for the waits between failed attempts, which begin at 1 s and double up
 * to 60 s. The installation id is kept in a file in the platform's data folder and is dropped only
 * when the service answers that it does not know it. resetForTests stops the worker and clears all
 * state so that the next instance() starts over.
 */
#include "services/Analytics.h"

#include "core/Config.h"
#include "core/Data.h"
#include "services/Http.h"
#include "core/Log.h"
#include "core/OutOfMemory.h"
#include "core/Platform.h"
#include "core/StringUtils.h"

// The queue's own fences are what the thread sanitizer cannot follow; its
// semaphore, which it does follow, orders every hand-over.
#pragma GCC diagnostic ignored "-Wtsan"
#include <readerwriterqueue/readerwriterqueue.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vorn {

struct Analytics::Queue {
    // A queue for one producer and one consumer; 15 is its starting capacity, and enqueue
    // allocates more as needed.
    moodycamel::BlockingReaderWriterQueue<EventData> events{15};
};

namespace {

// A function-local static, so a test can set the pause before any client exists.
std::function<void(std::chrono::milliseconds)>& pauseFunction() {
    static std::function<void(std::chrono::milliseconds)> f;
    return f;
}

const std::map<std::string, std::string> kJsonHeaders{{"Accept", "application/json"}, {"Content-Type", "application/json"}};

// Scheme, host and optional port; anything else is not an address to send to.
std::string serviceAddress() {
    // A missing or non-string "analytics.url" gives an empty address, which disables the client.
    const Value& v = Config::instance()->get("analytics.url");
    if (v.type() != Value::STRING) return {};
    std::string url = v.toString();
    while (!url.empty() && url.back() == '/') url.pop_back();
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0 || url.size() == scheme.size()) {
        log("Analytics: \"%s\" is not a plain-HTTP address", url.c_str());
        return {};
    }
    for (std::size_t i = scheme.size(); i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') {
            log("Analytics: \"%s\" is not a plain-HTTP address", url.c_str());
            return {};
        }
    }
    return url;
}

} // namespace

namespace {

Analytics* made = nullptr;
bool readAtNextUse = false;

} // namespace

Analytics* Analytics::instance() {
    static Analytics* analytics = made = new Analytics();
    if (readAtNextUse) {
        readAtNextUse = false;
        analytics->serviceUrl_ = serviceAddress();
    }
    return analytics;
}

void Analytics::resetForTests() {
    pauseFunction() = nullptr;
    if (made == nullptr) return;
    Analytics& a = *made;
    // Only a client whose start() launched a worker has one to stop.
    if (a.worker_.joinable()) {
        a.stopping_ = true;
        {
            // Taking the lock after setting stopping_ keeps a worker that has just checked the
            // flag from starting its wait after the notify and missing it.
            std::lock_guard<std::mutex> lock(a.pauseMutex_);
        }
        a.wake_.notify_all();
        // Wakes a worker waiting for an event.
        a.queue_->events.enqueue(EventData{});
        a.worker_.join();
    }
    a.serviceUrl_.clear();
    a.appId_.clear();
    a.secret_.clear();
    a.installationId_.clear();
    a.sessionId_.clear();
    a.idRejected_ = false;
    a.reach_ = Reach::Unknown;
    a.status_ = 0;
    a.started_ = false;
    // A fresh queue drops any events still waiting.
    a.queue_ = std::make_unique<Queue>();
    a.pause_ = nullptr;
    a.stopping_ = false;
    readAtNextUse = true;
}

// The address is read once here; later configuration changes are not seen until resetForTests.
Analytics::Analytics() : serviceUrl_(serviceAddress()), queue_(std::make_unique<Queue>()) {}

void Analytics::setPauseForTesting(std::function<void(std::chrono::milliseconds)> pause) {
    pauseFunction() = std::move(pause);
}

void Analytics::start() {
    // A second call does nothing, even when the first found the client disabled.
    if (started_) return;
    started_ = true;
    if (!isEnabled()) {
        log("Analytics: no service address configured, nothing is sent");
        return;
    }
    // libcurl's global set-up is not thread-safe: it belongs to the main thread.
    httpGlobalInit();
    // Copied at start, so a later setPauseForTesting does not change a running worker.
    pause_ = pauseFunction();
    // Never joined in the game: the analytics client lives as long as the
    // process, and the worker with it.
    worker_ = std::thread([this] { endingForLackOfMemory("analytics worker", [this] { workerLoop(); }); });
}

void Analytics::logEvent(const std::string& name, const std::map<std::string, Value>& parameters) {
    // A disabled client drops events; an enabled one queues them even before start, and the worker
    // sends them once it reaches its event loop.
    if (!isEnabled()) return;
    EventData event{{"name", Value(name)}};
    for (const auto& [key, value] : parameters) event[key] = value;
    queue_->events.enqueue(std::move(event));
}

void Analytics::logEvent(const std::string& name) { logEvent(name, {}); }

std::string Analytics::installationIdPath() const { return Platform::instance()->dataFolder() + "/kv_analytics_uid"; }

std::string Analytics::installationId() {
    if (installationId_.empty()) loadInstallationId();
    return installationId_;
}

void Analytics::loadInstallationId() {
    // No file is what a first run has, not a fault: nothing is said, and
    // the worker asks again at every attempt to register.
    std::error_code error;
    if (!std::filesystem::is_regular_file(installationIdPath(), error)) {
        installationId_.clear();
        return;
    }
    // An empty file reads as no id, which makes the worker register a new one.
    const std::string id = readTextFile(installationIdPath(), "");
    if (!id.empty() && !isUsableId(id)) {
        log("Analytics: the stored installation id is not usable, a new one will be asked for");
        installationId_.clear();
        return;
    }
    installationId_ = id;
}

void Analytics::saveInstallationId() {
    // An id cleared after rejection is written as an empty file, which the next load reads as no
    // id.
    const Data bytes(installationId_.data(), static_cast<std::uint32_t>(installationId_.size()));
    (void)bytes.writeFile(installationIdPath());
}

void Analytics::setInstallationId(const std::string& id) {
    installationId_ = id;
    saveInstallationId();
}

bool Analytics::isUsableId(const std::string& id) {
    // Limited in length and to letters, digits, '.', '_' and '-', so the id goes into a URL path
    // without escaping.
    if (id.empty() || id.size() > 256) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '.' || c == '_' || c == '-';
    });
}

std::string Analytics::toJson(const std::map<std::string, std::string>& values) {
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", u);
                    out += escape;
                } else {
                    out += c;
                }
            }
        }
        return out + "\"";
    };
    std::string body = "{\n";
    bool first = true;
    // The map orders keys, so {"b": "x", "a": "1"} is written with "a" first, one pair per line.
    for (const auto& [key, value] : values) {
        if (!first) body += ",\n";
        first = false;
        body += quoted(key) + ": " + quoted(value);
    }
    return body + "}\n";
}

std::string Analytics::installationUrl() const { return serviceUrl_ + "/api/v2/installations/" + installationId_; }

bool Analytics::registerInstallation() {
    const std::map<std::string, std::string> body{{"app_id", appId_},
                                                  {"device", Platform::instance()->deviceName()},
                                                  {"platform", Platform::instance()->platformName()},
                                                  {"secret", secret_}};
    const HttpResponse r = httpPost(serviceUrl_ + "/api/v2/installation.json", toJson(body), kJsonHeaders);
    noteAnswer(r);
    // A 200 with an empty body counts as a failure too.
    if (r.code != 200 || r.body.empty()) return false;
    if (!isUsableId(r.body)) {
        log("Analytics: the service gave an installation id that is not usable");
        return false;
    }
    installationId_ = r.body;
    saveInstallationId();
    log("registerInstallation OK");
    return true;
}

bool Analytics::verifyInstallation() {
    // Reset at each attempt, so only this answer decides whether workerLoop registers anew.
    idRejected_ = false;
    // installationId() reads the file when no id is held in memory.
    if (installationId().empty()) return false;
    const HttpResponse r = httpGet(buildQueryUrl(installationUrl() + ".json", {{"app_id", appId_}, {"secret", secret_}}));
    noteAnswer(r);
    // The service confirms an id by answering with that same id.
    if (r.code == 200 && r.body == installationId_) {
        log("verifyInstallation OK");
        return true;
    }
    // Only an answer that the service does not know the id is reason to
    // forget it; being offline or a failing service is not.
    if (r.code == 200 || r.code == 404) {
        log("Analytics: the service does not know installation %s", installationId_.c_str());
        idRejected_ = true;
        installationId_.clear();
        saveInstallationId();
    }
    return false;
}

bool Analytics::registerSession() {
    const HttpResponse r = httpPost(installationUrl() + "/sessions.json", toJson({{"app_id", appId_}, {"secret", secret_}}),
                                    kJsonHeaders);
    noteAnswer(r);
    if (r.code != 200) return false;
    if (!isUsableId(r.body)) {
        log("Analytics: the service gave a session id that is not usable");
        return false;
    }
    sessionId_ = r.body;
    log("registerSession OK");
    return true;
}

bool Analytics::sendEvent(const EventData& event) {
    std::map<std::string, std::string> body{{"app_id", appId_}, {"secret", secret_}};
    // Values become text through toString; an event key named "app_id" or "secret" replaces those
    // fields.
    for (const auto& [key, value] : event) body[key] = value.toString();
    const HttpResponse r = httpPost(installationUrl() + "/sessions/" + sessionId_ + "/events.json", toJson(body), kJsonHeaders);
    noteAnswer(r);
    if (r.code == 200) return true;
    log("error sending event");
    return false;
}

void Analytics::noteAnswer(const HttpResponse& response) {
    // Any status is an answer; below 100 are the transfer's own failures.
    const bool answered = response.code >= 100;
    const Reach reach = answered ? Reach::Answered : Reach::Unreached;
    // The first failure after Unknown is logged; a first success is not.
    if (reach == Reach::Answered && reach_ == Reach::Unreached) {
        log("Analytics: the service at %s can be reached again", serviceUrl_.c_str());
    } else if (reach == Reach::Unreached && reach_ != Reach::Unreached) {
        log("Analytics: the service at %s cannot be reached (%s); the game goes on and tries again now and then",
            serviceUrl_.c_str(), response.code == 28 ? "no answer in time" : "no answer");
    }
    reach_ = reach;
    if (!answered) return;
    // A redirect is logged only when the status changes: two 301 answers in a row log once.
    if (response.code != status_ && response.code >= 300 && response.code < 400) {
        log("Analytics: the service at %s answers with status %d, a redirect, which is not followed",
            serviceUrl_.c_str(), response.code);
    }
    status_ = response.code;
}

bool Analytics::pause(std::chrono::milliseconds& delay) {
    if (pause_) {
        // A test pause does not watch stopping_; it must return on its own.
        pause_(delay);
    } else {
        std::unique_lock<std::mutex> lock(pauseMutex_);
        // The real wait ends early once stopping_ is set.
        wake_.wait_for(lock, delay, [this] { return stopping_.load(); });
    }
    // Doubled after the wait, so the waits run 1 s, 2 s, 4 s and so on, capped at 60 s from the
    // seventh.
    delay = std::min(delay * 2, std::chrono::milliseconds(60000));
    return !stopping_;
}

void Analytics::workerLoop() {
    std::chrono::milliseconds delay(1000);
    for (;;) {
        // Without an id a new one is registered; with one it is verified.
        const bool ok = installationId().empty() ? registerInstallation() : verifyInstallation();
        if (stopping_) return;
        if (ok && !installationId_.empty()) break;
        // A rejected id is registered anew at once; every other failure waits.
        if (idRejected_) {
            idRejected_ = false;
            continue;
        }
        if (!pause(delay)) return;
    }
    // Session attempts start again at a 1 s wait.
    delay = std::chrono::milliseconds(1000);
    while (!registerSession()) {
        if (stopping_ || !pause(delay)) return;
    }
    for (;;) {
        EventData event;
        queue_->events.wait_dequeue(event);
        // Checked after the dequeue so the empty event resetForTests enqueues to wake the worker
        // is not sent.
        if (stopping_) return;
        // An event that fails to send is not retried.
        sendEvent(event);
    }
}

} // namespace vorn
