/*
 * The map screen, from which levels are played, the album is opened and players are managed. On
 * entering the stage it starts the menu music and sets the level strip's drag range. It then syncs
 * the level buttons to the selected player, syncs the player list when multiUser is set, and may
 * queue the welcome or album tutorial popup. While the map is on stage, a listener on the user
 * manager's selected-user event re-syncs the levels; it is removed on exit and in the destructor,
 * and added again on re-entry. Script commands and click handlers reach the map through the
 * running scene or weak pointers, so they do nothing once the map is gone. In dev mode, keys grant
 * gold and lives, open developer states, and typed digits followed by Enter play a level.
 */
#include "screens/MapScene.h"

#include "app/Application.h"
#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/InputEvents.h"
#include "core/Keys.h"
#include "services/LifeManager.h"
#include "core/Log.h"
#include "audio/MusicPlayer.h"
#include "core/Platform.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "core/VM.h"
#include "scene/CompositeActions.h"
#include "scene/SimpleActions.h"
#include "scene/Text.h"
#include "screens/Level.h"
#include "screens/LevelList.h"
#include "screens/MahjongApp.h"
#include "screens/ScreenLinks.h"
#include "screens/TreeLog.h"
#include "widgets/Button.h"
#include "widgets/DragBox.h"
#include "widgets/NodeList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Outside pages the map's buttons may open.
const std::map<std::string, std::string>& crossPromoPages() {
    // openCrossPromo looks ids up here; an id that is not listed opens nothing.
    static const std::map<std::string, std::string> pages = {
        {"voyalune", "https://www.voyalune.example/"},
        {"solitaire", "https://www.voyalune.example/solitaire"},
    };
    return pages;
}

// A missing results dictionary or a nil entry counts as 0. An entry that is not an integer is
// logged and also counts as 0, so a damaged profile shows no stars for that level instead of
// failing.
long long bestScore(const vorn::Value* results, const std::string& uid) {
    if (!results) return 0;
    const vorn::Value& score = results->get(uid);
    if (score.isNil()) return 0;
    const std::optional<long long> best = score.tryAs<long long>();
    if (!best) vorn::log("map: levelResults %s is no score (%s)", uid.c_str(), score.toString().c_str());
    return best.value_or(0);
}

bool devMode() {
    vorn::Application* app = vorn::Application::instance();
    return app && app->isDevMode();
}

// "1, 2, 5 to 9" for a sorted list of numbers.
std::string ranges(const std::vector<int>& numbers) {
    std::string text;
    // Each run of consecutive neighbours collapses into "a to b": {1, 2, 5, 6, 7, 8, 9} gives "1
    // to 2, 5 to 9", {4} gives "4", and an empty list gives an empty string. Runs are found only
    // among ascending neighbours.
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += " to " + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

// How far a node and everything shown in it reach across its parent.
std::pair<float, float> shownSpan(const vorn::Node& node) {
    // The span is in the parent's coordinates. The children's spans are in this node's frame, so
    // they are scaled by its x scale and shifted by its x. Example: a node at x 100, 50 wide,
    // scale 2, whose child spans 40 to 60, reaches 100 to 220. Hidden children and everything
    // under them are ignored.
    const vorn::Rect bounds = node.getBounds();
    float left = bounds.x;
    float right = bounds.x + bounds.w;
    const float scale = node.getScale().x;
    for (const auto& child : node.children()) {
        if (!child->isVisible()) continue;
        const auto [a, b] = shownSpan(*child);
        left = std::min(left, bounds.x + a * scale);
        right = std::max(right, bounds.x + b * scale);
    }
    return {left, right};
}

// The displacement in [low, high] nearest to wanted at which no span is cut
// by either edge of a view that wide; wanted itself when there is none.
float uncutDisplacement(const std::vector<std::pair<float, float>>& spans, float width, float wanted, float low,
                        float high) {
    // A span is cut only when it straddles the left edge (0) or the right edge (width) after the
    // shift. Spans wholly inside the view, wholly outside it, or just touching an edge are not
    // cut.
    const auto cuts = [&](float d) {
        for (const auto& [a, b] : spans) {
            if ((a + d < 0.0f && b + d > 0.0f) || (a + d < width && b + d > width)) return true;
        }
        return false;
    };
    // An empty range, such as a target wider than the view, leaves wanted unclamped.
    if (low > high) return wanted;
    wanted = std::clamp(wanted, low, high);
    // The clean stretches begin and end where a span meets an edge.
    std::vector<float> candidates = {wanted, low, high};
    // Example: with width 100, a span of 90 to 130, wanted 0 and range [-200, 0], the value 0 cuts
    // the span. The candidates -30, -90 and -130 do not, and 10 is out of range. The result is
    // -30, which shows the span at 60 to 100.
    for (const auto& [a, b] : spans) candidates.insert(candidates.end(), {-a, -b, width - a, width - b});
    std::optional<float> best;
    for (const float d : candidates) {
        if (d < low || d > high || cuts(d)) continue;
        if (!best || std::abs(d - wanted) < std::abs(*best - wanted)) best = d;
    }
    // When every candidate cuts some span, the clamped wanted value is used anyway.
    return best.value_or(wanted);
}

} // namespace

// If loading fails, stopForMissingData ends the run after the current frame; scripting is still
// bound so that frame can finish.
MapScene::MapScene() : vorn::Scene(vorn::Application::instance()) {
    // Every level, the album and the players are reached from the map.
    if (!load("data/scenes/map.sg.xml")) MahjongApp::stopForMissingData("data/scenes/map.sg.xml cannot be read");
    setupScripting();
}

// Removes the listener only if onExitStage has not already removed it and cleared the pointer.
MapScene::~MapScene() {
    if (userListener_) vorn::EventDispatcher::instance()->removeListener(userListener_);
}

void MapScene::setupScripting() {
    // The registrations are global and keyed by name, so each new map binds the same names again.
    // The lambdas look up the running MapScene at call time, so a command always reaches the map
    // that is showing now. play is static and needs no map.
    vorn::VM::registerFunction("play", std::function<void(const std::string&)>(&MapScene::play));
    vorn::VM::registerFunction("playNext", std::function<void()>([] {
                                   if (const auto map = vorn::Application::running<MapScene>()) map->playNext();
                               }));
    vorn::VM::registerFunction("openAlbum", std::function<void()>(&screenLinks::toAlbum));
    vorn::VM::registerFunction("addUser", std::function<void()>([] {
                                   if (const auto map = vorn::Application::running<MapScene>()) map->addUser();
                               }));
    vorn::VM::registerFunction("deleteSelectedUser", std::function<void()>([] {
                                   if (const auto map = vorn::Application::running<MapScene>()) {
                                       map->deleteSelectedUser();
                                   }
                               }));
    // The page is opened through the platform only for ids in crossPromoPages.
    vorn::VM::registerFunction("openCrossPromo", std::function<void(const std::string&)>([](const std::string& id) {
                                   const auto page = crossPromoPages().find(id);
                                   if (page != crossPromoPages().end()) vorn::Platform::instance()->openURL(page->second);
                               }));
}

// An unknown uid is logged and the map stays. Otherwise toGame replaces this screen with the game
// screen.
void MapScene::play(const std::string& uid) {
    const std::shared_ptr<Level> level = LevelList::instance()->find(uid);
    if (!level) {
        vorn::log("map: no level %s in the level list; nothing to play", uid.c_str());
        return;
    }
    vorn::log("map: play level %s", uid.c_str());
    screenLinks::toGame(level);
}

// An empty uid from nextLevelUid means every level is won. The state is pushed so that Escape
// returns from "allComplete".
void MapScene::playNext() {
    const std::string uid = LevelList::instance()->nextLevelUid();
    if (!uid.empty()) {
        play(uid);
        return;
    }
    vorn::log("all levels complete");
    pushState();
    setState("allComplete");
}

// The name is read from the "new_user_name" data source, which onChildrenEnteredStage empties.
// With an empty name nothing happens and the popup stays open.
void MapScene::addUser() {
    const std::string name = vorn::DataSource::get("new_user_name")->value().toString();
    if (name.empty()) return;
    // A name already taken is refused; the popup stays for another.
    if (!vorn::UserManager::instance()->addUser(name)) return;
    syncUsers();
    popState();
}

// With fewer than two players nothing is removed, which matches deleteUserButton being disabled in
// syncUsers.
void MapScene::deleteSelectedUser() {
    vorn::UserManager* users = vorn::UserManager::instance();
    if (users->users().size() < 2) return;
    users->removeSelectedUser();
    syncUsers();
}

void MapScene::onSetup() { listenForUserChanges(); }

void MapScene::onEnterStage() {
    vorn::Scene::onEnterStage();
    // The album's badge takes its state from the counts as it enters: counts
    // left from before (a part placed in the album since) would show it for
    // a frame until the change published below reached it.
    screenLinks::publishArtifactCounts();
}

// The guard makes repeated calls harmless: onSetup and every entry to the stage both call this.
void MapScene::listenForUserChanges() {
    if (userListener_) return;
    // The user manager outlives every map: the listener must never reach
    // one that is gone.
    std::weak_ptr<vorn::Node> weak = weak_from_this();
    // The map owns this raw listener through userListener_ until onExitStage or the destructor
    // removes it.
    userListener_ = new vorn::EventListener(typeid(vorn::UserManager::SelectedUserChangedEvent), [weak](vorn::Event*) {
        const std::shared_ptr<vorn::Node> self = weak.lock();
        if (auto* map = dynamic_cast<MapScene*>(self.get())) map->onSelectedUserChanged();
    });
    vorn::EventDispatcher::instance()->addListener(vorn::UserManager::instance(), userListener_, true);
}

// The pointer is cleared so that the next entry to the stage installs a fresh listener.
void MapScene::onExitStage() {
    vorn::Scene::onExitStage();
    if (userListener_) {
        vorn::EventDispatcher::instance()->removeListener(userListener_);
        userListener_ = nullptr;
    }
}

void MapScene::onSelectedUserChanged() {
    screenLinks::publishArtifactCounts();
    syncLevels();
}

// The state is pushed so that Escape, through popState in keyDown, closes the popup. setEnabled
// undoes the disabling done by showPopupLater.
void MapScene::showWelcome() {
    pushState();
    setState("welcome");
    setEnabled(true);
    treeLog::later(*this, "MapScene", "welcome", 0.5f);
}

void MapScene::showAlbumTutorial() {
    pushState();
    setState("albumTutorial");
    setEnabled(true);
    treeLog::later(*this, "MapScene", "album tutorial", 0.5f);
}

// The map is disabled for the one-second wait so that no click lands before the popup appears. The
// FunctionAction receives this map as its node and calls show on it, and show re-enables the map.
void MapScene::showPopupLater(void (MapScene::*show)()) {
    setEnabled(false);
    vorn::IntervalAction* steps[] = {new vorn::WaitAction(1.0f), new vorn::FunctionAction([show](vorn::Node* node) {
                                         if (auto* map = dynamic_cast<MapScene*>(node)) (map->*show)();
                                     })};
    runAction(new vorn::Sequence(steps, 2));
}

void MapScene::onChildrenEnteredStage() {
    vorn::MusicPlayer::instance()->play("menu", true);
    treeLog::later(*this, "MapScene", "after entry", 0.8f);
    // A name typed on an earlier screen is no name for this map's popup,
    // whose field starts empty.
    vorn::DataSource::get("new_user_name")->set(vorn::Value(""));
    // Left the stage before (a reload): listen again.
    listenForUserChanges();
    // This runs before onSelectedUserChanged because syncLevels ends in showLevel, which reads the
    // minimum displacement set here.
    fitLevelStrip();
    onSelectedUserChanged();
    if (multiUser) syncUsers();

    vorn::UserManager* users = vorn::UserManager::instance();
    vorn::User* user = users->currentUser();
    if (!user) {
        vorn::log("map: no player selected");
        return;
    }
    // A flag that is none (damaged data) reads as not shown.
    if (!user->getValue("welcomeTutorialShown").tryAs<bool>().value_or(false)) {
        showPopupLater(&MapScene::showWelcome);
        user->setValue(vorn::Value(true), "welcomeTutorialShown");
        users->userDataChanged();
    } else if (screenLinks::hasCollectedArtifactParts() &&
               !user->getValue("albumTutorialShown").tryAs<bool>().value_or(false)) {
        showPopupLater(&MapScene::showAlbumTutorial);
        user->setValue(vorn::Value(true), "albumTutorialShown");
        users->userDataChanged();
    }
}

// Only the direct children's own bounds count, not their shown spans.
void MapScene::fitLevelStrip() {
    auto box = std::dynamic_pointer_cast<vorn::DragBox>(findNode("levelsDragbox"));
    if (!box) return;
    float right = 0.0f;
    for (const auto& child : box->children()) {
        const vorn::Rect bounds = child->getBounds();
        right = std::max(right, bounds.x + bounds.w);
    }
    // Example: a box 1024 wide whose rightmost child ends at 2500 can be dragged to -1476. Content
    // narrower than the box gives 0, so there is no drag to the left.
    const float reach = std::min(0.0f, box->getSize().x - right);
    box->setProperties({{"minDisplacementX", vorn::Value(reach)}});
}

// Level uids are the decimal numbers of the buttons "l1" to "lN". Buttons below the next level n
// are finished and the button at n is current; with every level won, n is -1 and all buttons are
// finished. Example: with next "5", buttons 1 to 4 show stars for their best score, 5 is enabled
// with 0 stars, and 6 onward are locked with their stars hidden.
void MapScene::syncLevels() {
    LevelList* list = LevelList::instance();
    const std::string next = list->nextLevelUid();
    const bool allDone = next.empty();
    const int n = allDone ? -1 : std::stoi(next);
    vorn::User* user = vorn::UserManager::instance()->currentUser();
    // getOrCreate adds an empty results dictionary to a profile that lacks one.
    const vorn::Value* results = user ? &user->getOrCreate("levelResults", vorn::Value::DICT) : nullptr;

    std::vector<int> missing;
    std::vector<int> incomplete;
    std::weak_ptr<vorn::Node> weak = weak_from_this();
    // Absent buttons are skipped silently; a button that is present but lacks "b" or "stars" is
    // collected for one log line.
    for (int i = 1; i <= levelButtons; ++i) {
        const std::shared_ptr<vorn::Node> button = findNode("l" + std::to_string(i));
        if (!button) continue;
        const std::shared_ptr<vorn::Node> b = button->findChild("b", false);
        const std::shared_ptr<vorn::Node> stars = button->findChild("stars", false);
        if (!b || !stars) {
            incomplete.push_back(i);
            continue;
        }
        const std::string uid = std::to_string(i);
        // Every Text under "b", at any depth, shows the level number.
        for (const auto& node : b->findChildrenOfType(typeid(vorn::Text), true)) {
            if (auto* text = dynamic_cast<vorn::Text*>(node.get())) text->setText(uid);
        }
        const bool finished = allDone || i < n;
        const bool current = i == n;
        const std::shared_ptr<Level> level = list->find(uid);
        // A finished or current button whose level is not in the list is counted as missing. It
        // then falls through to the locking steps below.
        if ((finished || current) && !level) {
            missing.push_back(i);
        } else if (finished || current) {
            b->setEnabled(true);
            stars->setVisible(true);
            const int shown = finished ? level->starsForScore(bestScore(results, uid)) : 0;
            stars->showOnlyChild(std::to_string(shown));
            // The click handler checks the weak pointer, so a click after the map is gone plays
            // nothing.
            vorn::EventDispatcher::instance()->listen<vorn::Button::ClickEvent>(
                b.get(),
                [weak, uid](vorn::Button::ClickEvent&) {
                    const auto self = weak.lock();
                    if (!self) return;
                    play(uid);
                },
                vorn::ListenMode::replace);
            continue;
        }
        stars->showOnlyChild("0");
        stars->setVisible(false);
        b->setEnabled(false);
    }
    if (!missing.empty()) {
        vorn::log("map: no level %s in the level list; shown locked", ranges(missing).c_str());
    }
    if (!incomplete.empty()) {
        vorn::log("map: level button %s lacks \"b\" or \"stars\"; skipped", ranges(incomplete).c_str());
    }

    // With a next level the strip scrolls to its button; with none it only moves enough to stop
    // cutting a level.
    showLevel(allDone ? std::string() : "l" + next);
}

// An empty name means there is no target. A name that is not found among the box's children moves
// nothing.
void MapScene::showLevel(const std::string& name) {
    auto box = std::dynamic_pointer_cast<vorn::DragBox>(findNode("levelsDragbox"));
    if (!box) return;
    const std::shared_ptr<vorn::Node> target = name.empty() ? nullptr : box->findChild(name, false);
    if (!name.empty() && !target) return;
    std::vector<std::pair<float, float>> spans;
    for (int i = 1; i <= levelButtons; ++i) {
        const std::shared_ptr<vorn::Node> button = box->findChild("l" + std::to_string(i), false);
        if (button && button->isVisible()) spans.push_back(shownSpan(*button));
    }
    // With every level won the strip stays where it is, but for the least
    // move that cuts no level.
    glm::vec2 wanted(box->getDisplacement());
    float low = box->getMinDisplacement().x;
    float high = box->getMaxDisplacement().x;
    const float width = box->getSize().x;
    if (target) {
        wanted = box->displacementToCenter(target);
        // The current level stays whole in view.
        const auto [left, right] = shownSpan(*target);
        // Example: in a view 1024 wide, a target spanning 3000 to 3100 limits the displacement to
        // between -3000 and -2076.
        low = std::max(low, -left);
        high = std::min(high, width - right);
    }
    const float x = uncutDisplacement(spans, width, wanted.x, low, high);
    box->setDisplacement({x, wanted.y, 0.0f});
}

// Each entry is built from the "_user.xml" template; its "selection" is visible only for the
// current player. Clicking an entry selects that player and rebuilds the list. The old entries are
// held in old until the method returns.
void MapScene::syncUsers() {
    // An entry's own listener may call this: the old entries go, and with
    // them the node that is delivering the event, so the list is held here.
    const std::shared_ptr<vorn::Node> keep = weak_from_this().lock();
    vorn::UserManager* users = vorn::UserManager::instance();
    if (auto list = std::dynamic_pointer_cast<vorn::NodeList>(findNode("userList"))) {
        const vorn::Node::Children old = list->getChildren();
        list->removeAllChildren();
        std::weak_ptr<vorn::Node> weak = weak_from_this();
        for (vorn::User* user : users->users()) {
            auto entry = std::make_shared<vorn::Node>(std::string("data/scenes/map/popups/_user.xml"));
            auto text = std::dynamic_pointer_cast<vorn::Text>(entry->findChild("text", false));
            const std::shared_ptr<vorn::Node> selection = entry->findChild("selection", false);
            if (text) text->setText(user->name());
            if (selection) selection->setVisible(user == users->currentUser());
            if (!text || !selection) vorn::log("map: a player entry lacks \"text\" or \"selection\"");
            list->addChild(entry);
            vorn::EventDispatcher::instance()->listen<vorn::MouseDownEvent>(
                entry.get(),
                [weak, user](vorn::MouseDownEvent&) {
                    const std::shared_ptr<vorn::Node> self = weak.lock();
                    auto* map = dynamic_cast<MapScene*>(self.get());
                    if (!map) return;
                    vorn::UserManager::instance()->selectUser(user);
                    map->syncUsers();
                },
                vorn::ListenMode::replace);
        }
    }
    if (const std::shared_ptr<vorn::Node> add = findNode("addUserButton")) {
        // Adding is offered only below maxUsers players.
        add->setEnabled(users->users().size() < maxUsers);
    }
    // The last player stays: asking to delete it would come to nothing.
    if (const std::shared_ptr<vorn::Node> remove = findNode("deleteUserButton")) {
        remove->setEnabled(users->users().size() > 1);
    }
}

// The click may change the popup state; any change is logged after a short delay.
bool MapScene::mouseUp(const glm::vec2& point, vorn::eButtonName button) {
    // A button's script may replace this map.
    const std::shared_ptr<vorn::Node> self = shared_from_this();
    const std::string before = getCurrentState();
    const bool handled = vorn::Scene::mouseUp(point, button);
    logStateChange(before);
    return handled;
}

void MapScene::logStateChange(const std::string& before) {
    if (getCurrentState() != before) treeLog::later(*this, "MapScene", "state " + getCurrentState(), 0.5f);
}

// Escape always pops one state and is consumed. The keys that follow act only in dev mode.
bool MapScene::keyDown(int key) {
    if (key == vorn::KEY_ESCAPE) {
        const std::string before = getCurrentState();
        popState();
        logStateChange(before);
        return true;
    }
    // Digits are captured only in the "default" state with no focused field, so typing a player's
    // name is left alone.
    if (devMode() && getCurrentState() == "default" && !focus()) {
        // A level by its number: up to three digits, then Enter.
        if (key >= vorn::KEY_0 && key <= vorn::KEY_9) {
            // Only the last three digits are kept: typing 1, 2, 3, 4 leaves "234".
            if (typedLevel_.size() == 3) typedLevel_.erase(0, 1);
            typedLevel_ += static_cast<char>('0' + (key - vorn::KEY_0));
            return true;
        }
        if (key == vorn::KEY_ENTER && !typedLevel_.empty()) {
            // The game screen that follows releases this map.
            const std::shared_ptr<vorn::Node> self = shared_from_this();
            // std::exchange passes the typed digits and clears them in one step.
            play(std::exchange(typedLevel_, {}));
            return true;
        }
    }
    // These cheat keys break out to Scene::keyDown, so the key still reaches the scene. Digits and
    // Enter above return early instead.
    if (devMode()) {
        vorn::User* user = vorn::UserManager::instance()->currentUser();
        switch (key) {
        case vorn::KEY_G:
            if (user) user->getResource("gold").add(100);
            break;
        case vorn::KEY_L:
            vorn::LifeManager::instance()->addLife();
            break;
        case vorn::KEY_D:
            vorn::LifeManager::instance()->useLife();
            break;
        case vorn::KEY_U: {
            vorn::LifeManager* lives = vorn::LifeManager::instance();
            lives->setUnlimited(!lives->isUnlimited());
            break;
        }
        case vorn::KEY_N:
            pushState();
            setState("new_user");
            break;
        case vorn::KEY_X:
            pushState();
            setState("developer_levels");
            break;
        // Clearing both flags makes the tutorials show again on the next entry to the map.
        case vorn::KEY_F8:
            if (user) {
                user->setValue(vorn::Value(false), "welcomeTutorialShown");
                user->setValue(vorn::Value(false), "albumTutorialShown");
                vorn::UserManager::instance()->userDataChanged();
            }
            break;
        default:
            break;
        }
    }
    return vorn::Scene::keyDown(key);
}
