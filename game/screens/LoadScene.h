#pragma once

#include "core/Value.h"
#include "scene/Scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vorn {
class Resource;
class TextInput;
}

// The loading screen, "data/scenes/logo.sg.xml". A worker loads every
// resource of "data/preload.plist" into the resource manager's cache and
// hands each to the main thread, which finishes it (texture uploads),
// counts it and publishes the share done in "progress". Once all are in and
// the users file is read, the screen goes on to the map, or first asks a
// new player's name in its "new_user" popup; a users file that is there
// but could not be read is told of first, in the "users_unreadable" popup,
// and a folder that takes no file in the "folder_unwritable" one. The
// developer's reload of a screen that waits so keeps its popup and loads
// nothing again.
//
// The worker owns what it works with (its copy of the list and its share
// of the hand-over queue), so the screen may go away while it still loads.
class LoadScene : public vorn::Scene {
public:
    LoadScene();
    ~LoadScene() override;

    void onSetup() override;
    void onEnterStage() override;
    // Leaves the scheduler: a screen that left the stage early (a second
    // "startPreload") must not be updated again.
    void onExitStage() override;
    void onUpdate(float dt) override;
    // Once everything is loaded: the popup the screen waits on stays, and
    // nothing is loaded again.
    void reload() override;

    // "addUser": the first player, named by "new_user_name", then the map.
    static void addFirstUser();
    // "closeUsersNotice": the notice of a users file that could not be
    // read, or of a folder that takes no file, is closed, and the screen
    // goes on as after loading.
    void closeUsersNotice();
    static void goToMap();

    std::uint32_t total() const { return total_; }
    std::uint32_t loaded() const { return loaded_; }

    // Asks the preload workers to stop after the resource at hand and waits
    // for them, so that none runs on while the program ends. Until the next
    // loading screen starts, a worker loads nothing more.
    static void stopPreloading();
    // Whether a preload thread still runs.
    static bool preloading();
    // Whether the workers have been asked to stop since the last loading
    // screen started.
    static bool stopRequested();

    // How the worker is started; by default a detached thread. Tests may run
    // the job at a moment of their choosing instead.
    using WorkerStarter = std::function<void(std::function<void()> job)>;
    static void setWorkerStarterForTesting(WorkerStarter starter);

private:
    struct Queue;

    static void preloadThread(const std::shared_ptr<Queue>& queue, const vorn::Value& list, std::uint32_t total);
    void finishLoading();
    // To the map, or first to the new player's popup.
    void goOn();
    void openNewUserPopup();
    // The popup's name field; null without one.
    std::shared_ptr<vorn::TextInput> nameInput() const;
    // The popup's first offer: the system's user name, else "Player".
    static std::string suggestedName();

    vorn::Value preloadList_;
    std::uint32_t total_ = 0;
    std::uint32_t loaded_ = 0;
    bool reported_ = false;
    std::shared_ptr<Queue> queue_;
    std::thread::id workerId_;
    bool fileRead_ = false;
    // Everything loaded: the screen goes on, or waits for the player.
    bool finished_ = false;
};
