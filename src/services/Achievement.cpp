/*
 * Keeps one achievement's progress in the current user's data, keyed by its ID: a completion
 * percentage in "achievementCompletions", a count in "achievementCounts", and the ID itself in the
 * "achievementRewards" list once rewarded. Completion and the rewarded state are read once and
 * then cached on the object; setCompletion and collectReward update that cache as they write, and
 * AchievementManager::refreshAll clears it. Count changes go through setCountCompletion into
 * setCompletion, which republishes the achievement's data sources and reports the user data as
 * changed only when the stored percentage really changes.
 */
#include "services/Achievement.h"

#include "services/AchievementManager.h"
#include "core/Localization.h"
#include "core/Locale.h"
#include "services/User.h"
#include "services/UserManager.h"

#include <cmath>

namespace vorn {

namespace {

User* selected() { return UserManager::instance()->currentUser(); }

// A missing value, or one that cannot be read as the type, counts as 0.
float floatOf(const Value& v) { return v.tryAs<float>().value_or(0.0f); }

long long integerOf(const Value& v) { return v.tryAs<long long>().value_or(0); }

} // namespace

float Achievement::completion() {
    if (completionCached) return cachedCompletion;
    User* user = selected();
    // Without a user nothing is cached, so a later call made with a user still reads the stored
    // value.
    if (user == nullptr) return 0.0f;
    cachedCompletion = floatOf(user->getOrCreate("achievementCompletions", Value::DICT).get(ID));
    completionCached = true;
    return cachedCompletion;
}

bool Achievement::isRewarded() {
    if (rewardedCached) return cachedRewarded;
    // Unlike completion, the false found without a user is cached as well.
    cachedRewarded = false;
    if (User* user = selected()) {
        const Value& rewards = user->getOrCreate("achievementRewards", Value::ARRAY);
        for (unsigned i = 0; i < rewards.size(); ++i) {
            // Only scalar entries are compared by their text, so a nested list or dictionary in
            // the rewards never matches an ID.
            if (rewards.at(i).type() != Value::ARRAY && rewards.at(i).type() != Value::DICT &&
                rewards.at(i).toString() == ID) {
                cachedRewarded = true;
                break;
            }
        }
    }
    rewardedCached = true;
    return cachedRewarded;
}

long long Achievement::currentCount() {
    User* user = selected();
    // Not cached: the count is read from the user data at every call.
    if (!hasCount || user == nullptr) return 0;
    return integerOf(user->getOrCreate("achievementCounts", Value::DICT).get(ID));
}

void Achievement::setCompletion(float percent) {
    // The cache is checked first so that an unchanged value costs no lookup; the stored value is
    // checked next so that an equal write triggers no republishing.
    if (completionCached && cachedCompletion == percent) return;
    User* user = selected();
    if (user == nullptr) return;
    Value& table = user->getOrCreate("achievementCompletions", Value::DICT);
    if (floatOf(table.get(ID)) == percent) return;
    table.set(Value(percent), ID);
    // The cache is set before updateDataSource, which reads completion() and must see the new
    // value.
    cachedCompletion = percent;
    completionCached = true;
    AchievementManager::instance()->updateDataSource(ID);
    UserManager::instance()->userDataChanged();
}

void Achievement::setCountCompletion(long long n) {
    float percent = 100.0f;
    // Example: target 40 and n 10 give 25; n 50, past the target, gives 100, and so does a target
    // of 0. The product is taken in long double so n * 100 cannot overflow.
    if (n <= targetCount && targetCount != 0) {
        percent = static_cast<float>(static_cast<long double>(n) * 100.0L / static_cast<long double>(targetCount));
    }
    setCompletion(percent);
}

void Achievement::raiseCount(long long n) {
    User* user = selected();
    // Only raises: an n no greater than the stored count leaves everything as it is.
    if (!hasCount || user == nullptr || n <= currentCount()) return;
    user->getOrCreate("achievementCounts", Value::DICT).set(Value(n), ID);
    setCountCompletion(n);
}

void Achievement::addCount(long long delta) {
    User* user = selected();
    if (!hasCount || user == nullptr) return;
    long long n = 0;
    // A sum outside the range of long long is dropped and the count stays; a negative delta lowers
    // it.
    if (__builtin_add_overflow(currentCount(), delta, &n)) return;
    user->getOrCreate("achievementCounts", Value::DICT).set(Value(n), ID);
    setCountCompletion(n);
}

void Achievement::collectReward(const std::string& resource) {
    User* user = selected();
    // A reward is paid only at full completion and only once, because the ID pushed below makes
    // isRewarded true.
    if (user == nullptr || completion() < 100.0f || isRewarded()) return;
    user->getResource(resource).add(reward);
    user->getOrCreate("achievementRewards", Value::ARRAY).push_back(Value(ID));
    UserManager::instance()->userDataChanged();
    // Set before updateDataSource so the state reads "rewarded" and this achievement no longer
    // counts as waiting.
    cachedRewarded = true;
    rewardedCached = true;
    AchievementManager::instance()->updateDataSource(ID);
}

void Achievement::collectGoldReward() { collectReward("gold"); }

std::string Achievement::localizedTitle() const {
    // For ID "first_win" the key is "achievement_first_win_title"; the plist title is what the
    // lookup falls back to.
    return Localization::instance()->current()->text("achievement_" + ID + "_title", title);
}

std::string Achievement::localizedDescription() const {
    return Localization::instance()->current()->text("achievement_" + ID + "_description", description);
}

std::string Achievement::localizedEarnedDescription() const {
    return Localization::instance()->current()->text("achievement_" + ID + "_edescription", earnedDescription);
}

} // namespace vorn
