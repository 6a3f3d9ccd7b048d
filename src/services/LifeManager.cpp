/*
 * Keeps the selected player's lives: one life comes back per lifeAddInterval_ seconds up to
 * maxLives_, and an unlimited period makes play free until its deadline. The count lives in
 * "@lm.lives", while the state, the seconds until the next life and the seconds of unlimited play
 * left are published to other "@lm." data sources. Time is held in nanoseconds and saved in the
 * profile as whole seconds ("lifeManagerStart", "lifeManagerUnlimitedDue") beside the "lives"
 * resource. The repeating timer_ and every change run update(), which first follows a change of
 * player by reloading. Every change also ends in save(), which reschedules the local
 * notifications.
 */
#include "services/LifeManager.h"

#include "core/Config.h"
#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "services/LocalNotifications.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "services/User.h"
#include "services/UserManager.h"

#include <chrono>
#include <limits>
#include <new>
#include <optional>

namespace vorn {

namespace {

constexpr std::int64_t kSecond = 1000000000;
// A century: longer settings could not be counted in nanoseconds.
constexpr long long kLongestSetting = 100LL * 366 * 24 * 3600;

// A test clock; while it is empty, now() reads the system clock.
std::function<std::int64_t()>& clock() {
    static std::function<std::int64_t()> c;
    return c;
}

// A config value in seconds; a missing key gives the fallback silently. The bounds keep the value
// times kSecond inside 64 bits: 3,162,240,000 s × 10^9 ≈ 3.16e18, below 9.22e18.
long long configured(const char* key, long long fallback) {
    const Value& v = Config::instance()->get(key);
    if (v.isNil()) return fallback;
    const std::optional<long long> read = v.tryAs<long long>();
    if (!read) {
        log("LifeManager: \"%s\" is not a number, %lld used", key, fallback);
        return fallback;
    }
    const long long n = *read;
    if (n < 1 || n > kLongestSetting) {
        log("LifeManager: \"%s\" = %lld is out of range, %lld used", key, n, fallback);
        return fallback;
    }
    return n;
}

// A saved time that is no number reads 0, which load() takes as "none saved".
long long integerOf(const Value& v) { return v.tryAs<long long>().value_or(0); }

// Sums and products of times saturate at the ends of what 64 bits of
// nanoseconds hold (the years 1677 and 2262): a clock near either end, or a
// saved time far off, stays at the end instead of wrapping to the other.
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();

// Overflow goes to the end that b pushed toward: plus(kLatest - 5, 10) gives kLatest.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kLatest : kEarliest;
    return sum;
}

std::int64_t minus(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kLatest : kEarliest;
    return difference;
}

std::int64_t times(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? kEarliest : kLatest;
    return product;
}

DataSource* livesSource() { return DataSource::get("@lm.lives"); }

} // namespace

namespace {

LifeManager* made = nullptr;
bool remakeAtNextUse = false;

} // namespace

// The object is built once and later rebuilt in place, so a pointer taken earlier still reaches
// the current manager.
LifeManager* LifeManager::instance() {
    static LifeManager* manager = made = new LifeManager();
    if (remakeAtNextUse) {
        remakeAtNextUse = false;
        manager->~LifeManager();
        new (manager) LifeManager();
    }
    return manager;
}

// The rebuild waits for the next instance(); the timer is taken out of the scheduler at once.
void LifeManager::resetForTests() {
    clock() = nullptr;
    if (made == nullptr) return;
    Scheduler::instance()->remove(&made->timer_);
    remakeAtNextUse = true;
}

void LifeManager::setClock(std::function<std::int64_t()> c) { clock() = std::move(c); }

std::int64_t LifeManager::now() {
    if (clock()) return clock()();
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

LifeManager::LifeManager()
    : timer_(1.0f, [this] {
          update();
          timer_.start();
      }) {
    // Read before load() and update(), which measure time in these intervals.
    lifeAddInterval_ = configured("lifeManager.lifeAddInterval", 30);
    unlimitedLivesDuration_ = configured("lifeManager.unlimitedLivesDuration", 7200);
    refillStart_ = now();
    DataSource::get("@lm.state")->set(Value("full"));
    // Defaults kept when no player is selected; load() replaces them from the profile.
    livesSource()->set(Value(maxLives_));
    load();
    // The new player's lives are shown at once, not at the next tick.
    EventDispatcher::instance()->listen<UserManager::SelectedUserChangedEvent>(
        UserManager::instance(), [this](UserManager::SelectedUserChangedEvent&) { update(); });
    timer_.start();
    update();
    scheduleNotifications();
}

long long LifeManager::lives() const { return integerOf(livesSource()->value()); }

void LifeManager::setLives(long long n) { livesSource()->set(Value(n)); }

bool LifeManager::isFull() const { return lives() >= maxLives_; }

bool LifeManager::hasLife() const { return lives() > 0; }

bool LifeManager::canAddLife() const { return lives() < maxLives_; }

// A null action stays silent, which the timer's update() relies on every tick. When the selected
// player is not owner_, that player's lives are loaded first.
bool LifeManager::follow(const char* action) {
    const User* user = UserManager::instance()->currentUser();
    if (user == nullptr) {
        if (action != nullptr) log("LifeManager::%s: no player selected", action);
        return false;
    }
    if (user != owner_) load();
    return true;
}

// owner_ is set even to null, so a later selection counts as a change in follow().
void LifeManager::load() {
    User* user = UserManager::instance()->currentUser();
    owner_ = user;
    if (user == nullptr) {
        log("LifeManager::load: no player selected");
        return;
    }
    long long saved = user->getResource("lives").amount();
    if (saved < 0) {
        log("LifeManager::load: %lld lives read as 0", saved);
        saved = 0;
    }
    setLives(saved);
    const std::int64_t t = now();
    const long long start = integerOf(user->getValue("lifeManagerStart"));
    // 0 means no refill was running: the clock starts now. Saved seconds are scaled with
    // saturation.
    refillStart_ = start != 0 ? times(start, kSecond) : t;
    const long long due = integerOf(user->getValue("lifeManagerUnlimitedDue"));
    if (due != 0) {
        unlimitedDue_ = times(due, kSecond);
        unlimited_ = t < unlimitedDue_;
    } else {
        // Another player's unlimited period is not this one's.
        unlimitedDue_ = t;
        unlimited_ = false;
    }
    updateState();
}

void LifeManager::save() {
    User* user = UserManager::instance()->currentUser();
    if (user == nullptr) {
        log("LifeManager::save: no player selected");
        return;
    }
    user->getResource("lives").set(lives());
    // A full count saves start 0, so the next load starts the clock afresh. Seconds are truncated.
    user->setValue(Value(isFull() ? 0LL : static_cast<long long>(refillStart_ / kSecond)), "lifeManagerStart");
    user->setValue(Value(unlimited_ ? static_cast<long long>(unlimitedDue_ / kSecond) : 0LL), "lifeManagerUnlimitedDue");
    UserManager::instance()->userDataChanged();
    scheduleNotifications();
}

// Returns without work when full and not unlimited. When the deadline passes, setUnlimited(false)
// ends the period and runs update() again.
void LifeManager::update() {
    const User* before = owner_;
    if (!follow(nullptr)) return;
    if (owner_ != before) scheduleNotifications();
    const bool full = isFull();
    if (full && !unlimited_) return;
    if (unlimited_) {
        if (now() >= unlimitedDue_) {
            setUnlimited(false);
            return;
        }
        DataSource::get("@lm.unlimitedTime")->set(Value(static_cast<long long>(minus(unlimitedDue_, now()) / kSecond)));
        return;
    }
    const std::int64_t interval = lifeAddInterval_ * kSecond;
    // refillStart_ moves by whole intervals, so a part already waited carries over. With an
    // interval of 30 s, a start at 0 and now at 75 s, two lives are added (at 30 and 60), the
    // start becomes 60, and 90 − 75 = 15 s is published.
    while (!isFull() && now() >= plus(refillStart_, interval)) {
        setLives(lives() + 1);
        refillStart_ = plus(refillStart_, interval);
        updateState();
        save();
    }
    if (!isFull()) {
        const std::int64_t left = minus(plus(refillStart_, interval), now());
        DataSource::get("@lm.lifeAddTime")->set(Value(static_cast<long long>(left / kSecond)));
    }
}

void LifeManager::updateState() {
    const char* state = unlimited_ ? "unlimited" : (isFull() ? "full" : "wait");
    DataSource::get("@lm.state")->set(Value(state));
    DataSource::get("@lm.hasLife")->set(Value(hasLife()));
}

// The refill clock restarts, so a partial wait is dropped.
void LifeManager::addLife() {
    if (!follow("addLife") || isFull()) return;
    setLives(lives() + 1);
    refillStart_ = now();
    updateState();
    save();
    update();
}

void LifeManager::useLife() {
    // Unlimited play costs no life.
    if (!follow("useLife") || unlimited_ || lives() <= 0) return;
    const bool wasFull = isFull();
    setLives(lives() - 1);
    // The refill clock starts with the first life missing; a clock left over
    // from the last refill would hand the life straight back. A clock set
    // back in time starts it again too.
    if (wasFull || refillStart_ > now()) refillStart_ = now();
    updateState();
    save();
    update();
}

void LifeManager::setUnlimited(bool on) {
    if (!follow("setUnlimited")) return;
    // Only a switch from off to on sets the deadline and fills the lives. Turning it on again
    // keeps the old deadline.
    if (!unlimited_ && on) {
        unlimitedDue_ = plus(now(), unlimitedLivesDuration_ * kSecond);
        while (!isFull()) addLife();
    }
    unlimited_ = on;
    updateState();
    save();
    update();
}

// With one life missing, a single notice is set for the next life. With none left, two are set:
// one for the next life and one for the full count at maxLives_ intervals. Any other count leaves
// the scheduled notices untouched.
void LifeManager::scheduleNotifications() {
    LocalNotifications* notifications = LocalNotifications::instance();
    const long long n = lives();
    const std::int64_t interval = lifeAddInterval_ * kSecond;
    if (isFull() || unlimited_) {
        notifications->cancelAll();
    } else if (n == maxLives_ - 1) {
        notifications->cancelAll();
        notifications->schedule(plus(refillStart_, interval), "Lives are fully recharged. Continue your journey!");
    } else if (n <= 0) {
        notifications->cancelAll();
        notifications->schedule(plus(refillStart_, interval), "Hurry up! You have got another life");
        notifications->schedule(plus(refillStart_, times(maxLives_, interval)),
                                "Lives are fully recharged. Continue your journey!");
    }
}

} // namespace vorn
