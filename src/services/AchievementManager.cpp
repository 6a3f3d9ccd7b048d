/*
 * Reads the achievements from data/achievements.plist into a singleton that holds them in a list
 * with an index by ID, and publishes each one's progress as data sources under
 * "@achievements.<ID>" together with two totals of rewards waiting to be collected. The list owns
 * the Achievement objects: load and achievement(id) append them, and resetForTests deletes them.
 * updateDataSource runs for every entry loaded and is called again by Achievement after each
 * change; refreshAll clears every cache and republishes all. The earned callback is called at
 * every update of an achievement at 100 %, not only at the first.
 */
#include "services/AchievementManager.h"

#include "core/DataSource.h"
#include "core/Log.h"
#include "core/ResourceManager.h"
#include "core/Value.h"

#include <optional>

namespace vorn {

std::function<void(const std::string&)> AchievementManager::earnedCallback_;

namespace {

// A value such as "ten" for "reward" is logged with its key and ID and read as 0.
long long integerOf(const Value& v, const std::string& id, const char* key) {
    const std::optional<long long> n = v.tryAs<long long>();
    if (!n) log("achievements.plist: \"%s\" of %s is not a number, read as 0", key, id.c_str());
    return n.value_or(0);
}

// Lists and dictionaries give an empty string instead of their text.
std::string textOf(const Value& v) {
    return v.type() == Value::ARRAY || v.type() == Value::DICT ? std::string() : v.toString();
}

} // namespace

namespace {

AchievementManager* made = nullptr;
bool readAtNextUse = false;

} // namespace

AchievementManager* AchievementManager::instance() {
    // The static is initialised only on the first call; made keeps the pointer so resetForTests
    // can reach the manager without making one.
    static AchievementManager* manager = made = new AchievementManager();
    // After resetForTests the plist is read again into the emptied list at the next use.
    if (readAtNextUse) {
        readAtNextUse = false;
        manager->load();
    }
    return manager;
}

void AchievementManager::resetForTests() {
    earnedCallback_ = nullptr;
    if (made == nullptr) return;
    // References to achievements handed out earlier no longer refer to live objects after this.
    for (Achievement* a : made->achievements_) delete a;
    made->achievements_.clear();
    made->indexById_.clear();
    readAtNextUse = true;
}

AchievementManager::AchievementManager() { load(); }

void AchievementManager::setEarnedCallback(std::function<void(const std::string&)> callback) {
    earnedCallback_ = std::move(callback);
}

void AchievementManager::load() {
    const Value list = Value::fromPlistFile(ResourceManager::instance()->getPath("data/achievements.plist"));
    // Only a value that is set and of another type is refused; a value that is not set falls
    // through to the loop.
    if (list.isSet() && list.type() != Value::ARRAY) {
        log("achievements.plist: not a list of achievements, none read");
        return;
    }
    for (unsigned i = 0; i < list.size(); ++i) {
        const Value& entry = list.at(i);
        if (entry.type() != Value::DICT) {
            // Entries are counted from 1 in the log.
            log("achievements.plist: entry %u is not a dictionary, skipped", i + 1);
            continue;
        }
        auto* a = new Achievement();
        a->ID = textOf(entry.get("ID"));
        a->title = textOf(entry.get("title"));
        a->description = textOf(entry.get("description"));
        a->earnedDescription = textOf(entry.get("earnedDescription"));
        a->reward = integerOf(entry.get("reward"), a->ID, "reward");
        // Whether an achievement counts depends on the key alone: a "count" of 0 still makes one,
        // and setCountCompletion treats any count of it as complete.
        a->hasCount = entry.get("count").isSet();
        a->targetCount = a->hasCount ? integerOf(entry.get("count"), a->ID, "count") : 0;
        append(a);
        // Published while loading, so an achievement the user has already completed calls the
        // earned callback here too.
        updateDataSource(a->ID);
    }
}

Achievement& AchievementManager::append(Achievement* a) {
    achievements_.push_back(a);
    // For a duplicate ID the index points to the later entry, while the earlier stays in the list
    // and in the totals.
    indexById_[a->ID] = achievements_.size() - 1;
    return *a;
}

// An unknown ID gets an empty achievement, with no count and a reward of 0, which then takes part
// in the totals.
Achievement& AchievementManager::achievement(const std::string& id) {
    auto it = indexById_.find(id);
    if (it != indexById_.end()) return *achievements_[it->second];
    auto* a = new Achievement();
    a->ID = id;
    return append(a);
}

void AchievementManager::updateDataSource(const std::string& id) {
    Achievement& a = achievement(id);
    const float c = a.completion();
    const std::string prefix = "@achievements." + id;
    if (c >= 100.0f) {
        DataSource::get(prefix + ".state")->set(Value(a.isRewarded() ? "rewarded" : "earned"));
        // A callback meant for one earning may clear or replace itself.
        if (const auto callback = earnedCallback_) callback(id);
    } else {
        DataSource::get(prefix + ".state")->set(Value("not_earned"));
    }
    // Published as a fraction: 75 % becomes 0.75.
    DataSource::get(prefix + ".completion")->set(Value(c / 100.0f));
    long long waiting = 0;
    // Counted over the whole list at every update, using each achievement's cached values.
    for (Achievement* other : achievements_) {
        if (other->completion() >= 100.0f && !other->isRewarded()) ++waiting;
    }
    DataSource::get("@achievements.has_rewards")->set(Value(waiting > 0));
    DataSource::get("@achievements.rewards_count")->set(Value(waiting));
}

void AchievementManager::refreshAll() {
    for (Achievement* a : achievements_) {
        a->completionCached = false;
        a->rewardedCached = false;
    }
    // Indexed rather than iterated, so the loop stays valid if the vector grows during an update.
    for (std::size_t i = 0; i < achievements_.size(); ++i) updateDataSource(achievements_[i]->ID);
}

} // namespace vorn
