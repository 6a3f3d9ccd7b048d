#include "screens/LoadScene.h"

#include "app/Application.h"
#include "core/DataSource.h"
#include "core/Log.h"
#include "core/OutOfMemory.h"
#include "core/Platform.h"
#include "core/Resource.h"
#include "core/ResourceManager.h"
#include "core/Scheduler.h"
#include "services/UserManager.h"
#include "core/VM.h"
#include "services/AchievementManager.h"
#include "screens/LevelList.h"
#include "screens/MahjongApp.h"
#include "screens/ScreenLinks.h"
#include "screens/TreeLog.h"
#include "widgets/TextInput.h"

// The queue's own fences are what the thread sanitizer cannot follow; the
// semaphore of its blocking form, which it does follow, orders every
// hand-over (the main thread only ever polls it).
#pragma GCC diagnostic ignored "-Wtsan"
#include <readerwriterqueue/readerwriterqueue.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

struct LoadScene::Queue {
    moodycamel::BlockingReaderWriterQueue<std::shared_ptr<vorn::Resource>> items{127};
};

namespace {

LoadScene::WorkerStarter& workerStarter() {
    static LoadScene::WorkerStarter starter;
    return starter;
}

// The preload threads still running, and whether they are to stop: the
// program waits for them before it ends, so that none reads on into what
// the process's exit frees.
struct Workers {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    std::atomic<bool> stop{false};
};

Workers& workers() {
    static Workers* made = new Workers();
    return *made;
}

// Runs the job on a thread of its own, counted in workers() until the job
// and all it holds are gone; the id of that thread, or the caller's when
// the job ran here.
std::thread::id startWorker(std::function<void()> job) {
    if (workerStarter()) {
        workerStarter()(std::move(job));
        return std::this_thread::get_id();
    }
    Workers& w = workers();
    {
        std::lock_guard lock(w.mutex);
        ++w.running;
    }
    try {
        std::thread worker([job]() mutable {
            vorn::endingForLackOfMemory("preload worker", [&job] {
                job();
                job = nullptr;
            });
            Workers& all = workers();
            std::lock_guard lock(all.mutex);
            --all.running;
            all.finished.notify_all();
        });
        const std::thread::id id = worker.get_id();
        worker.detach();
        return id;
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(w.mutex);
            --w.running;
        }
        // Slower, but the game still gets its resources.
        vorn::log("LoadScene: preload worker not started [%s]; loading here", e.what());
        job();
        return std::this_thread::get_id();
    }
}

} // namespace

void LoadScene::setWorkerStarterForTesting(WorkerStarter starter) { workerStarter() = std::move(starter); }

LoadScene::LoadScene() : vorn::Scene(vorn::Application::instance()) {}

LoadScene::~LoadScene() = default;

void LoadScene::onSetup() {
    // A reload of a screen that has loaded everything: the reload has read
    // the file, and no preload follows to fill a cleared cache.
    if (finished_) return;
    vorn::ResourceManager::instance()->clearCache();
    fileRead_ = load("data/scenes/logo.sg.xml");
}

void LoadScene::onEnterStage() {
    // A reload while the screen waits for the player: nothing to load again.
    if (finished_) return;
    vorn::Scheduler::instance()->add(this);
    preloadList_ = vorn::Value::fromPlistFile(vorn::ResourceManager::instance()->getPath("data/preload.plist"));
    total_ = preloadList_.type() == vorn::Value::ARRAY ? preloadList_.size() : 0;
    loaded_ = 0;
    reported_ = false;
    queue_ = std::make_shared<Queue>();
    // The worker gets its own copies: this screen may be gone before it ends.
    std::shared_ptr<Queue> queue = queue_;
    vorn::Value list = preloadList_;
    const std::uint32_t total = total_;
    workers().stop = false;
    workerId_ = startWorker([queue, list, total] { preloadThread(queue, list, total); });
}

void LoadScene::onExitStage() { vorn::Scheduler::instance()->remove(this); }

void LoadScene::reload() {
    vorn::Scene::reload();
    if (!finished_ || getCurrentState() != "new_user") return;
    // The popup came back with the scene's state; its name field is a new
    // one, which takes the name typed so far and the keyboard.
    if (const std::shared_ptr<vorn::TextInput> input = nameInput()) {
        input->setText(vorn::DataSource::get("new_user_name")->value().toString());
        setFocus(input);
    }
}

void LoadScene::stopPreloading() {
    Workers& w = workers();
    w.stop = true;
    // No time limit: a worker only reads regular files, so the resource at
    // hand always ends, and a program that ended beside it would have it
    // read on into what the exit frees.
    std::unique_lock lock(w.mutex);
    w.finished.wait(lock, [&w] { return w.running == 0; });
}

bool LoadScene::stopRequested() { return workers().stop; }

bool LoadScene::preloading() {
    Workers& w = workers();
    std::lock_guard lock(w.mutex);
    return w.running > 0;
}

void LoadScene::preloadThread(const std::shared_ptr<Queue>& queue, const vorn::Value& list, std::uint32_t total) {
    vorn::ResourceManager* resources = vorn::ResourceManager::instance();
    for (std::uint32_t i = 0; i < total && !workers().stop; ++i) {
        // Missing files, kinds nobody loads and entries that are no name
        // count as loaded, empty.
        std::shared_ptr<vorn::Resource> resource;
        try {
            resource = resources->getResource(list.at(i).toString());
        } catch (const std::exception& e) {
            vorn::log("LoadScene: preload entry %u is no resource name [%s]", i, e.what());
        }
        queue->items.enqueue(std::move(resource));
    }
}

void LoadScene::onUpdate(float) {
    const std::uint32_t before = loaded_;
    if (queue_) {
        std::shared_ptr<vorn::Resource> resource;
        while (queue_->items.try_dequeue(resource)) {
            if (resource) resource->load();
            ++loaded_;
            resource.reset();
        }
    }
    if (loaded_ != before || !reported_) {
        reported_ = true;
        vorn::log("LoadScene: %u of %u loaded", loaded_, total_);
    }
    const double share = total_ ? static_cast<double>(loaded_) / static_cast<double>(total_) : 1.0;
    vorn::DataSource::get("progress")->set(vorn::Value(share));
    if (loaded_ < total_) return;
    if (!vorn::UserManager::instance()->isLoaded()) return;
    vorn::Scheduler::instance()->remove(this);
    finished_ = true;
    finishLoading();
}

void LoadScene::finishLoading() {
    vorn::VM::registerFunction("toMap", std::function<void()>([] { screenLinks::toMap(); }));
    vorn::VM::registerFunction("addUser", std::function<void()>(&LoadScene::addFirstUser));
    vorn::VM::registerFunction("closeUsersNotice", std::function<void()>([] {
                                   if (const auto scene = vorn::Application::running<LoadScene>()) {
                                       scene->closeUsersNotice();
                                   }
                               }));
    if (LevelList::instance()->empty()) {
        MahjongApp::stopForMissingData("data/levels.json holds no playable level");
        return;
    }
    // The achievement list is read at the manager's first use: here, in the
    // loading screen's last frame, rather than at the first pair of a level.
    vorn::AchievementManager::instance();
    if (vorn::UserManager::instance()->isFileUnreadable()) {
        // Told on screen, not only in the log: the player would otherwise
        // take the request for a new name for the loss of every player.
        pushState();
        setState("users_unreadable");
        treeLog::later(*this, "LoadScene", "users unreadable", 0.5f);
        return;
    }
    if (vorn::UserManager::instance()->isFolderUnwritable()) {
        // Its saves would fail one by one, each said only in a log that
        // lies in that same folder.
        pushState();
        setState("folder_unwritable");
        treeLog::later(*this, "LoadScene", "folder unwritable", 0.5f);
        return;
    }
    goOn();
}

void LoadScene::closeUsersNotice() {
    if (getCurrentState() != "users_unreadable" && getCurrentState() != "folder_unwritable") return;
    popState();
    goOn();
}

void LoadScene::goOn() {
    if (multiUser && !vorn::UserManager::instance()->currentUser()) {
        openNewUserPopup();
    } else {
        goToMap();
    }
}

std::string LoadScene::suggestedName() {
    const std::string name = vorn::Platform::instance()->userName();
    return name.empty() ? "Player" : name;
}

void LoadScene::openNewUserPopup() {
    if (!fileRead_) {
        // No popup could ever take a name, and the game would wait for one
        // for ever: the player gets the name the popup would suggest.
        const std::string name = suggestedName();
        vorn::log("LoadScene: %s cannot be read, so no popup asks a new player's name; playing as \"%s\"",
                  file().c_str(), name.c_str());
        if (vorn::UserManager::instance()->addUser(name)) goToMap();
        return;
    }
    pushState();
    setState("new_user");
    treeLog::later(*this, "LoadScene", "new player", 0.5f);
    const std::shared_ptr<vorn::TextInput> input = nameInput();
    if (!input) {
        vorn::log("LoadScene: no text input \"new_user_text_input\"; the name is not suggested");
        return;
    }
    input->setText(suggestedName());
    setFocus(input);
}

std::shared_ptr<vorn::TextInput> LoadScene::nameInput() const {
    return std::dynamic_pointer_cast<vorn::TextInput>(findNode("new_user_text_input"));
}

void LoadScene::addFirstUser() {
    const std::string name = vorn::DataSource::get("new_user_name")->value().toString();
    if (name.empty()) return;
    if (!vorn::UserManager::instance()->addUser(name)) return;
    screenLinks::toMap();
}

void LoadScene::goToMap() { screenLinks::toMap("appear_from_load"); }
