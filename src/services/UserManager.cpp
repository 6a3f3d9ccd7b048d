#include "services/UserManager.h"

#include "services/AchievementManager.h"
#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "services/User.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace vorn {

UserManager::Loader* UserManager::loader_ = nullptr;
UserManager::Saver* UserManager::saver_ = nullptr;
std::function<Data()> UserManager::loadFunction_;
std::function<void(const Data&)> UserManager::saveFunction_;

namespace {

UserManager* made = nullptr;
bool readAtNextUse = false;

const char* const kFileName = "users.xml";

// A users file holds a few kilobytes per player; one far larger than this
// is damaged, and reading all of it would hold up the start for long.
constexpr std::uint32_t kMaxFileSize = 4u << 20;
// Copies of damaged users files kept beside it, at most; never one replaced.
constexpr int kMaxAsides = 100;

// Whether both are regular files of the same bytes. Each is looked at as
// it is opened: a named pipe put in a file's place meanwhile would hold the
// start up until something wrote to it.
bool sameContents(const std::string& a, const std::string& b) {
    long long sizeA = 0;
    long long sizeB = 0;
    const std::unique_ptr<FILE, int (*)(FILE*)> first(vornOpenRegularFileStream(a.c_str(), &sizeA), &std::fclose);
    if (!first) return false;
    const std::unique_ptr<FILE, int (*)(FILE*)> second(vornOpenRegularFileStream(b.c_str(), &sizeB), &std::fclose);
    if (!second || sizeA != sizeB) return false;
    std::vector<char> x(1 << 16), y(1 << 16);
    for (;;) {
        const std::size_t gotA = std::fread(x.data(), 1, x.size(), first.get());
        const std::size_t gotB = std::fread(y.data(), 1, y.size(), second.get());
        if (gotA != gotB || !std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(gotA), y.begin())) {
            return false;
        }
        if (gotA < x.size()) return !std::ferror(first.get()) && !std::ferror(second.get());
    }
}

// Why a users file that is there cannot be read; empty when it can be, or
// when there is none. What is there is looked at as it is opened: only a
// regular file is (a named pipe would block the start).
std::string whyUnreadable(const std::string& path) {
    FILE* file = vornOpenRegularFileStream(path.c_str());
    if (file == nullptr) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return {};
        if (error == EISDIR || error == EINVAL) return "not a file";
        return std::error_code(error, std::generic_category()).message();
    }
    std::fclose(file);
    return {};
}

bool hasBytes(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return !ec && size > 0;
}

bool isContainer(const Value& v) { return v.type() == Value::ARRAY || v.type() == Value::DICT; }

using Kind = UserManager::ProfileKey;

// The kinds of the services' own profile keys.
std::map<std::string, Kind> servicesKeys() {
    return {
        {"name", Kind::Text},
        {"resourceAmounts", Kind::Amounts},
        {"music_volume", Kind::Volume},
        {"sound_volume", Kind::Volume},
        {"fullscreen", Kind::Switch},
        {"mute_music", Kind::Switch},
        {"mute_sound", Kind::Switch},
        {"removesAds", Kind::Switch},
        {"lifeManagerStart", Kind::Moment},
        {"lifeManagerUnlimitedDue", Kind::Moment},
        {"achievementCounts", Kind::Integers},
        {"achievementCompletions", Kind::Numbers},
        {"achievementRewards", Kind::List},
    };
}

// The kinds of the keys every profile may hold: the services' own, and
// those the program declared.
std::map<std::string, Kind>& profileKeys() {
    static std::map<std::string, Kind> keys = servicesKeys();
    return keys;
}

// A value as a log line shows it: reals in short form, text cut short
// (at a character's start, so the line stays well-formed).
std::string shown(const Value& v) {
    if (v.type() == Value::REAL) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v.asDouble());
        return text;
    }
    std::string text = v.toString();
    if (text.size() <= 40) return text;
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// The number a value of the file holds: integers and reals as they are,
// text as it reads. Switches, dates and containers hold none.
std::optional<double> numberOf(const Value& v) {
    switch (v.type()) {
    case Value::INTEGER:
    case Value::REAL:
    case Value::STRING: return v.tryAs<double>();
    default: return std::nullopt;
    }
}

// The same as a whole number; a real beyond the 64-bit range, or no real
// number at all, is none.
std::optional<long long> wholeNumberOf(const Value& v) {
    if (v.type() == Value::INTEGER || v.type() == Value::STRING) return v.tryAs<long long>();
    const std::optional<double> d = numberOf(v);
    if (!d || !std::isfinite(*d) || *d < -0x1p63 || *d >= 0x1p63) return std::nullopt;
    return static_cast<long long>(*d);
}

// Why a value is no amount (a whole number in the 64-bit range); empty when
// it is one. Below 0 is an amount like any other: counters have no floor,
// and the data may give or charge any amount.
std::string notAnAmount(const Value& v) {
    if (wholeNumberOf(v)) return {};
    return numberOf(v) ? "is impossible (" + shown(v) + ")" : "is not a number";
}

// Why a value is no volume (a number from 0 to 1); empty when it is one.
std::string notAVolume(const Value& v) {
    const std::optional<double> d = numberOf(v);
    if (!d || std::isnan(*d)) return "is not a number";
    return *d < 0.0 || *d > 1.0 ? "is out of range (" + shown(v) + ")" : std::string();
}

// One key of a profile dictionary checked against its kind and mended;
// each value that does not fit adds a problem.
void repairKey(Value& profile, const std::string& key, Kind kind,
               const std::function<void(const std::string&)>& problem) {
    // A key that holds nothing (a date, or data, in its place) is damaged
    // as much as one of the wrong kind.
    if (&profile.get(key) == &Value::null) return;
    Value& v = profile.get(key);
    const std::string quoted = "\"" + key + "\"";
    switch (kind) {
    case Kind::Text:
        if (isContainer(v) || v.isNil()) {
            problem(quoted + " is not text, removed");
            profile.erase(key);
        }
        return;
    case Kind::Switch:
        if (isContainer(v) || v.isNil()) {
            problem(quoted + " is not a switch, reset");
            profile.erase(key);
        }
        return;
    case Kind::Volume:
        if (const std::string why = notAVolume(v); !why.empty()) {
            problem("option " + quoted + " " + why + ", reset");
            profile.erase(key);
        }
        return;
    case Kind::Moment:
        if (!wholeNumberOf(v)) {
            problem(quoted + " is not a number, dropped");
            profile.erase(key);
        }
        return;
    case Kind::List:
        if (v.type() != Value::ARRAY) {
            problem(quoted + " is not a list, dropped");
            profile.erase(key);
        }
        return;
    case Kind::Amounts:
    case Kind::Integers:
    case Kind::Numbers: break;
    }
    if (v.type() != Value::DICT) {
        problem(quoted + " is not a dictionary, " + (kind == Kind::Amounts ? "emptied" : "dropped"));
        if (kind == Kind::Amounts) profile.set(Value(Value::DICT), key);
        else profile.erase(key);
        return;
    }
    for (const std::string& entry : v.keys()) {
        const Value& e = v.get(entry);
        const std::string where = quoted + " of \"" + entry + "\" ";
        if (kind == Kind::Amounts) {
            if (const std::string why = notAnAmount(e); !why.empty()) {
                problem(where + why + ", read as 0");
                v.set(Value(0LL), entry);
            }
            continue;
        }
        const bool fits = kind == Kind::Integers
                              ? wholeNumberOf(e).has_value()
                              : std::isfinite(numberOf(e).value_or(std::numeric_limits<double>::quiet_NaN()));
        if (!fits) {
            problem(where + "is not a number, dropped");
            v.erase(entry);
        }
    }
}

// One profile dictionary made fit for use; the problems found are added.
void repairProfile(Value& profile, unsigned index, std::vector<std::string>* problems) {
    const std::string where = "profile " + std::to_string(index + 1) + ": ";
    const auto problem = [&](const std::string& text) { problems->push_back(where + text); };
    for (const auto& [key, kind] : profileKeys()) repairKey(profile, key, kind, problem);
}

} // namespace

UserManager* UserManager::instance() {
    if (made == nullptr) {
        // Recorded before loading, so that calls made during the load reach
        // this same manager.
        auto* manager = new UserManager();
        (void)manager;
    } else if (readAtNextUse) {
        readAtNextUse = false;
        made->load();
    }
    return made;
}

UserManager::UserManager() {
    made = this;
    defaultSettings_ = initialSettings();
    load();
}

std::map<std::string, Value> UserManager::initialSettings() {
    return {{"fullscreen", Value(true)},
            {"music_volume", Value(1.0)},
            {"mute_music", Value(false)},
            {"mute_sound", Value(false)},
            {"sound_volume", Value(1.0)}};
}

void UserManager::resetForTests() {
    profileKeys() = servicesKeys();
    if (made == nullptr) return;
    UserManager& m = *made;
    for (EventListener* listener : m.optionListenerHandles_) EventDispatcher::instance()->removeListener(listener);
    m.optionListenerHandles_.clear();
    m.optionListeners_ = false;
    Scheduler::instance()->remove(&m.gate_);
    for (User* user : m.users_) delete user;
    for (User* user : m.removed_) delete user;
    m.users_.clear();
    m.removed_.clear();
    m.selected_ = nullptr;
    m.loaded_ = false;
    m.defaultSettings_ = initialSettings();
    m.newUserCallback_ = nullptr;
    m.otherRootEntries_ = Value(Value::DICT);
    m.savesRefused_.clear();
    m.refusalLogged_ = false;
    m.unreadable_ = false;
    m.unwritable_ = false;
    m.savedThisFrame_ = false;
    m.savePending_ = false;
    loader_ = nullptr;
    saver_ = nullptr;
    loadFunction_ = nullptr;
    saveFunction_ = nullptr;
    readAtNextUse = true;
}

void UserManager::saveAtExit() {
    if (made == nullptr) return;
    made->savePending_ = false;
    if (made->selected_ != nullptr) made->write();
}

std::string UserManager::usersFilePath() const {
    const std::string folder = Platform::instance()->dataFolder();
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

void UserManager::setStorageFunctions(std::function<Data()> load, std::function<void(const Data&)> save) {
    loadFunction_ = std::move(load);
    saveFunction_ = std::move(save);
}

void UserManager::declareProfileKey(const std::string& key, ProfileKey kind) { profileKeys()[key] = kind; }

void UserManager::setLoader(Loader* loader) { loader_ = loader; }

void UserManager::setSaver(Saver* saver) { saver_ = saver; }

void UserManager::load() {
    if (loader_ != nullptr) {
        loader_->load(usersFilePath(), [this](const Data& data) { loadData(data); });
    } else if (loadFunction_) {
        loadData(loadFunction_());
    } else {
        const std::string path = usersFilePath();
        if (path.empty()) {
            // Never a file elsewhere: the players are where the folder would be.
            log("%s: there is no folder to keep it in; nothing is saved in this run", kFileName);
            savesRefused_ = "there is no folder to keep it in";
            unwritable_ = true;
            loaded_ = true;
            return;
        }
        // A file that is there but cannot be read holds players all the
        // same: taken for a missing one, it would be replaced at the first
        // save.
        std::string unreadable = whyUnreadable(path);
        bool cut = false;
        const Data data = unreadable.empty() ? Data::readFile(path, kMaxFileSize, &cut) : Data();
        if (unreadable.empty() && data.empty() && hasBytes(path)) unreadable = "it could not be read to its end";
        if (!unreadable.empty()) {
            log("%s: it is there but cannot be read [%s]; it is kept as it is, and nothing is saved in this run",
                kFileName, unreadable.c_str());
            unreadable_ = true;
            savesRefused_ = "the file there could not be read";
            loaded_ = true;
            return;
        }
        std::vector<std::string> problems;
        if (cut) problems.push_back("larger than " + std::to_string(kMaxFileSize >> 20) + " MB; only its start is read");
        use(data, std::move(problems), true);
        // A folder that takes no file (read-only, full) loses every save of
        // the run, each said only in a log that lies in that same folder.
        if (!Data::canWrite(path)) {
            log("%s: its folder takes no file; the progress of this run will not be kept", kFileName);
            unwritable_ = true;
        }
    }
}

Value UserManager::readUsersData(const Data& data, std::vector<std::string>* problems) {
    std::vector<std::string> unheard;
    if (problems == nullptr) problems = &unheard;
    std::vector<std::string> damage;
    Value root = Value::fromPlistData(data, &damage);
    if (root.isNil()) {
        if (data.empty()) return root;
        problems->push_back("not a readable property list");
        // What lies whole before the damage: the top dictionary and its
        // list of profiles keep their whole entries; a profile cut short
        // is left out.
        root = Value::fromPlistPrefix(data, 1, &damage);
        // The prefix may hold no dictionary at all: a bare value asks for no key.
        const unsigned whole = root.type() == Value::DICT && root.get("users").type() == Value::ARRAY
                                   ? root.get("users").size()
                                   : 0;
        problems->push_back("read up to the damage: " + std::to_string(whole) + " whole profile(s) kept");
        if (root.isNil()) return root;
    }
    if (!damage.empty()) problems->push_back(std::to_string(damage.size()) + " damaged value(s) mended, as logged");
    if (root.type() != Value::DICT) {
        problems->push_back("its top value is not a dictionary");
        return Value();
    }
    Value& selectedName = root.get("selected_user_name");
    if (isContainer(selectedName)) {
        problems->push_back("\"selected_user_name\" is not text");
        root.erase("selected_user_name");
    }
    Value& users = root.get("users");
    if (users.isSet() && users.type() != Value::ARRAY) {
        problems->push_back("\"users\" is not a list");
        root.erase("users");
        return root;
    }
    Value kept(Value::ARRAY);
    for (unsigned i = 0; i < users.size(); ++i) {
        Value& profile = users.at(i);
        if (profile.type() != Value::DICT) {
            problems->push_back("profile " + std::to_string(i + 1) + " is not a dictionary, skipped");
            continue;
        }
        repairProfile(profile, i, problems);
        kept.push_back(profile);
    }
    if (users.isSet()) root.set(kept, "users");
    return root;
}

void UserManager::loadData(const Data& data) { use(data, {}, loader_ == nullptr && !loadFunction_); }

void UserManager::use(const Data& data, std::vector<std::string> problems, bool keepDamagedFile) {
    const Value root = readUsersData(data, &problems);
    for (const std::string& problem : problems) log("%s: %s", kFileName, problem.c_str());
    if (!problems.empty() && keepDamagedFile && !setAside()) savesRefused_ = "the damaged file has not been kept aside";
    if (root.isNil()) {
        loaded_ = true;
        return;
    }
    otherRootEntries_ = root;
    otherRootEntries_.erase("selected_user_name");
    otherRootEntries_.erase("users");

    const std::string selectedName = root.get("selected_user_name").toString();
    const Value& users = root.get("users");
    for (unsigned i = 0; i < users.size(); ++i) {
        auto* user = new User(users.at(i));
        for (const User* other : users_) {
            if (other->name() == user->name()) log("%s: two players named \"%s\"", kFileName, user->name().c_str());
        }
        users_.push_back(user);
        if (user->name() == selectedName) {
            selected_ = user;
            user->activate();
            EventDispatcher::instance()->post(new SelectedUserChangedEvent(this));
        }
    }
    updateDataSource();
    loaded_ = true;
}

bool UserManager::setAside() {
    const std::string path = usersFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    // Every copy stays: a second damaged start must not overwrite the copy
    // of the first, which may be the player's only one.
    for (int n = 0; n < kMaxAsides; ++n) {
        const std::string aside = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (sameContents(path, aside)) {
            log("%s: damaged, kept already as %s; starting with what could be read", kFileName, aside.c_str());
            return true;
        }
        switch (Data::copyToNewFile(path, aside)) {
        case Data::NewCopy::Made:
            log("%s: damaged, kept as %s; starting with what could be read", kFileName, aside.c_str());
            return true;
        case Data::NewCopy::NameTaken:
            continue;
        case Data::NewCopy::Failed:
            log("%s: damaged, and it could not be kept aside: it will not be overwritten", kFileName);
            return false;
        }
    }
    log("%s: damaged, and it could not be kept aside (%d copies are kept already): it will not be overwritten",
        kFileName, kMaxAsides);
    return false;
}

void UserManager::save() {
    if (!loaded_) return;
    savePending_ = false;
    write();
}

void UserManager::write() {
    if (!loaded_ || selected_ == nullptr) return;
    if (!savesRefused_.empty()) {
        // Once: a slider dragged would otherwise say so every frame.
        if (!refusalLogged_) log("%s not saved: %s; nothing is saved in this run", kFileName, savesRefused_.c_str());
        refusalLogged_ = true;
        return;
    }
    Value root = otherRootEntries_;
    root.set(Value(selected_->name()), "selected_user_name");
    Value list(Value::ARRAY);
    for (const User* user : users_) list.push_back(user->data());
    root.set(list, "users");
    const std::string text = Value::toPlistDocument(root);
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        log("%s not saved: too large", kFileName);
        return;
    }
    const Data bytes(text.data(), static_cast<std::uint32_t>(text.size()));
    if (saver_ != nullptr) {
        saver_->save(usersFilePath(), bytes);
    } else if (saveFunction_) {
        saveFunction_(bytes);
    } else {
        // A failure is logged by writeFile; the file on disk stays whole,
        // and the next change tries again.
        (void)bytes.writeFile(usersFilePath());
    }
}

void UserManager::userDataChanged() {
    if (selected_ == nullptr) return;
    EventDispatcher::instance()->post(new UserDataChangedEvent(this));
    requestSave();
}

UserManager::SaveBatch::SaveBatch() { ++instance()->batchDepth_; }

UserManager::SaveBatch::~SaveBatch() {
    UserManager* manager = instance();
    if (--manager->batchDepth_ > 0 || !manager->batchChanged_) return;
    manager->batchChanged_ = false;
    manager->requestSave();
}

void UserManager::requestSave() {
    if (!loaded_) return;
    if (batchDepth_ > 0) {
        batchChanged_ = true;
        return;
    }
    if (savedThisFrame_) {
        savePending_ = true;
        return;
    }
    write();
    savedThisFrame_ = true;
    Scheduler::instance()->add(&gate_);
}

void UserManager::onNextFrame() {
    if (savePending_) {
        // This frame has its save now; the gate stays for the next one.
        savePending_ = false;
        write();
        return;
    }
    savedThisFrame_ = false;
    Scheduler::instance()->remove(&gate_);
}

void UserManager::flushPendingSave() {
    if (!savePending_) return;
    savePending_ = false;
    write();
}

void UserManager::selectUser(User* user) {
    if (user == nullptr || user == selected_) return;
    if (std::find(users_.begin(), users_.end(), user) == users_.end()) {
        log("UserManager::selectUser: not a profile of the list");
        return;
    }
    selected_ = user;
    user->activate();
    finishSelection();
}

User* UserManager::addUser(const std::string& name) {
    for (const User* user : users_) {
        if (user->name() == name) {
            log("UserManager::addUser: a player named \"%s\" exists already", name.c_str());
            return nullptr;
        }
    }
    auto* user = new User(name);
    users_.push_back(user);
    selected_ = user;
    user->activate();
    // The callback may set another one (or none) for the next player.
    if (const std::function<void(User*)> callback = newUserCallback_) callback(user);
    finishSelection();
    return user;
}

void UserManager::removeSelectedUser() {
    if (users_.size() < 2) return;
    auto it = std::find(users_.begin(), users_.end(), selected_);
    if (it == users_.end()) return;
    removed_.push_back(*it);
    users_.erase(it);
    selected_ = users_.front();
    selected_->activate();
    finishSelection();
    // The profile is gone from the file at once, not only at the next change.
    userDataChanged();
}

void UserManager::finishSelection() {
    updateDataSource();
    AchievementManager::instance()->refreshAll();
    EventDispatcher::instance()->post(new SelectedUserChangedEvent(this));
}

void UserManager::syncOptions() {
    if (selected_ == nullptr) return;
    for (const auto& [option, fallback] : defaultSettings_) {
        Value value = selected_->getValue(option);
        if (value.isNil()) {
            selected_->setValue(fallback, option);
            value = fallback;
        }
        DataSource::get("@settings." + option)->set(value);
    }
    // Registered once: they write into whichever profile is selected when a
    // change arrives.
    if (optionListeners_) return;
    optionListeners_ = true;
    for (const auto& entry : defaultSettings_) {
        const std::string option = entry.first;
        DataSource* source = DataSource::get("@settings." + option);
        auto* listener = new EventListener(typeid(DataSource::ChangedEvent), [this, option, source](Event*) {
            if (selected_ == nullptr) return;
            selected_->setValue(source->value(), option);
            userDataChanged();
        });
        optionListenerHandles_.push_back(listener);
        EventDispatcher::instance()->addListener(source, listener, false);
    }
}

void UserManager::updateDataSource() {
    const std::size_t n = users_.size();
    DataSource::get("@users.not_empty")->set(Value(n != 0));
    DataSource::get("@users.empty")->set(Value(n == 0));
    DataSource::get("@users.one_or_zero")->set(Value(n < 2));
    DataSource::get("@users.more_then_one")->set(Value(n > 1));
    DataSource::get("@users.selected_user_name")->set(Value(selected_ ? selected_->name() : std::string()));
}

} // namespace vorn
