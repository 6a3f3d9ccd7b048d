/*
 * Holds the single level list, builds a Level from each entry of data/levels.json that passes its
 * checks, and answers progress questions from the selected player's levelResults. instance()
 * creates the list on first use and reads the file again after resetForTests() has flagged it,
 * while replaceForTesting() fills it from given text instead. read() clears the map first, so a
 * failed read leaves no levels. nextLevelUid() and totalStars() walk uids "1" to progressionLevels
 * in numeric order, not in the map's byte order.
 */
#include "screens/LevelList.h"

#include "core/Data.h"
#include "core/Json.h"
#include "core/Log.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "screens/Level.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

namespace {

// Created by whichever of instance() or replaceForTesting() runs first.
LevelList* theList = nullptr;
// Set by resetForTests(). replaceForTesting() clears it so that the next instance() keeps the
// test's list instead of reading the file over it.
bool readAtNextUse = false;

// The name of the first required key that is missing or of the wrong kind;
// "" when the entry is whole.
std::string faultyKey(const nlohmann::json& entry) {
    // Checks run in key order, so an entry lacking both filename and maxScore reports "filename".
    if (!entry.is_object()) return "entry";
    const auto filename = entry.find("filename");
    if (filename == entry.end() || !filename->is_string()) return "filename";
    const auto maxScore = entry.find("maxScore");
    if (maxScore == entry.end() || !maxScore->is_number_integer()) return "maxScore";
    const auto artifacts = entry.find("artifacts");
    if (artifacts == entry.end() || !artifacts->is_array()) return "artifacts";
    // An empty artifacts array passes, but a single non-string id fails the whole entry.
    for (const auto& id : *artifacts) {
        if (!id.is_string()) return "artifacts";
    }
    return {};
}

// The selected player's best scores; null without a selected player.
vorn::Value* levelResults() {
    vorn::User* user = vorn::UserManager::instance()->currentUser();
    if (!user) return nullptr;
    return &user->getOrCreate("levelResults", vorn::Value::DICT);
}

} // namespace

LevelList* LevelList::instance() {
    if (!theList || readAtNextUse) {
        if (!theList) theList = new LevelList();
        readAtNextUse = false;
        const char* path = "data/levels.json";
        const vorn::Data data = vorn::Data::readFile(path);
        theList->read(data.toString(), path);
    }
    return theList;
}

void LevelList::replaceForTesting(const std::string& jsonText) {
    if (!theList) theList = new LevelList();
    readAtNextUse = false;
    theList->read(jsonText, "test levels");
}

void LevelList::resetForTests() {
    if (!theList) return;
    theList->levels.clear();
    readAtNextUse = true;
}

void LevelList::read(const std::string& jsonText, const std::string& source) {
    levels.clear();
    const nlohmann::json root = vorn::readJson(jsonText, source);
    // A discarded parse or a null root ends here with no log of its own, and the list stays empty.
    if (root.is_discarded() || root.is_null()) return;
    if (!root.is_object()) {
        vorn::log("%s: the level list is not an object; no levels", source.c_str());
        return;
    }
    // A list cut short still plays from its start: the progression's levels
    // are kept first.
    std::set<std::string> kept;
    // With 1,200 entries, every uid from "1" to "144" that is present goes in first, and the rest
    // in byte order fill up to 1,000. Progression uids met again add nothing, since a set ignores
    // duplicates.
    if (root.size() > maxLevels) {
        for (int i = 1; i <= progressionLevels; ++i) {
            if (root.contains(std::to_string(i))) kept.insert(std::to_string(i));
        }
        for (const auto& [uid, entry] : root.items()) {
            if (kept.size() >= maxLevels) break;
            kept.insert(uid);
        }
        vorn::log("%s: %zu levels listed, more than the %zu the game reads; the rest are left out", source.c_str(),
                  root.size(), maxLevels);
    }
    for (const auto& [uid, entry] : root.items()) {
        // An empty kept set means no cap was applied, so every entry is read.
        if (!kept.empty() && !kept.contains(uid)) continue;
        const std::string fault = faultyKey(entry);
        if (!fault.empty()) {
            vorn::log("%s: level %s left out: \"%s\" missing or of the wrong kind", source.c_str(), uid.c_str(),
                      fault.c_str());
            continue;
        }
        // The places check needs a built Level, so an entry dropped for an empty layout is still
        // constructed first.
        auto level = std::make_shared<Level>(uid, entry);
        // An empty board would be won before the first click.
        if (level->places.empty()) {
            vorn::log("%s: level %s left out: its layout %s has no places", source.c_str(), uid.c_str(),
                      level->filename().c_str());
            continue;
        }
        levels[uid] = std::move(level);
    }
}

std::shared_ptr<Level> LevelList::find(const std::string& uid) const {
    const auto it = levels.find(uid);
    // Null both for a uid never listed and for one left out by read().
    return it == levels.end() ? nullptr : it->second;
}

std::string LevelList::nextLevelUid() const {
    const vorn::Value* results = levelResults();
    // With results for "1" and "2" but not "3", the answer is "3", even if later levels have
    // results. With no selected player it is "1".
    for (int i = 1; i <= progressionLevels; ++i) {
        std::string uid = std::to_string(i);
        if (!results || results->get(uid).isNil()) return uid;
    }
    // Every one of the 144 has a result.
    return {};
}

int LevelList::totalStars() const {
    const vorn::Value* results = levelResults();
    if (!results) return 0;
    int stars = 0;
    for (int i = 1; i <= progressionLevels; ++i) {
        const std::string uid = std::to_string(i);
        // A level with no result adds no stars.
        const vorn::Value& score = results->get(uid);
        if (score.isNil()) continue;
        // A result for a level this data set does not have cannot be rated.
        const std::shared_ptr<Level> level = find(uid);
        if (!level) continue;
        // A stored result that is not an integer, such as a string, gets no stars and one log
        // line.
        const std::optional<long long> best = score.tryAs<long long>();
        if (best) {
            stars += level->starsForScore(*best);
        } else {
            vorn::log("levelResults %s is no score (%s); not counted", uid.c_str(), score.toString().c_str());
        }
    }
    return stars;
}
