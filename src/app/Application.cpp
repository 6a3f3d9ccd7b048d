/*
 * Runs the program around its current scene: it maps window pixels to design coordinates, forwards
 * input to the scene and runs one frame in a fixed order (viewport, render state, scheduler,
 * actions, events, drawing, audio). It also claims the per-user data folder with a lock file,
 * binds the saved fullscreen, volume and mute settings, and registers script commands. Every call
 * into scene code goes through a Delivery, which counts nested calls so a scene replaced during
 * one stays alive until the outermost returns. The held_ and releasedEarly_ bit masks are shared
 * by the mouse handlers and releaseButtons. The viewport, offset and scale are rebuilt lazily in
 * update and then used by toContentPoint.
 */
#include "app/Application.h"

#include "audio/AudioEngine.h"
#include "audio/MusicPlayer.h"
#include "core/Data.h"
#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/ResourceManager.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "core/VM.h"
#include "render/Render.h"
#include "scene/ActionManager.h"
#include "scene/Scene.h"
#include "widgets/DragBox.h"

#include "platform/win32.h"

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

namespace vorn {

namespace {
// Written once by the run loop before any worker starts, read by the log
// from every thread.
std::atomic<Application*> current{nullptr};

// BUTTON_RIGHT gets bit 2 and every other button bit 1, so the masks track two buttons; any button
// that is not the right one shares the left one's bit.
unsigned buttonBit(eButtonName button) { return button == BUTTON_RIGHT ? 2u : 1u; }

// The data folder this process claimed; the lock file's handle stays open
// until the process ends.
constexpr const char* kLockFile = "running.lock";
// Stays empty until a lock is taken. A second claim of the same folder must not open the file
// again: with share mode 0, that open would fail with a sharing violation even in this process.
std::string claimedFolder;

// A setting the player's file holds in a form that does not convert (a
// volume that is no number) is logged and left as it was.
template <typename T>
void applySetting(const char* name, const std::function<void(T)>& apply) {
    // An empty optional from tryAs, where the stored value does not convert to T, is the case that
    // only logs.
    if (const std::optional<T> setting = DataSource::get(name)->value().tryAs<T>()) {
        apply(*setting);
    } else {
        log("Application: setting %s ignored", name);
    }
}

// Applies the setting now, then again at every change (at the next event
// delivery), alongside any other listener of that setting.
template <typename T>
void followSetting(const char* name, const std::function<void(T)>& apply, bool now) {
    if (now) applySetting(name, apply);
    // The listener keeps the name pointer and a copy of apply, so name must outlive the listener;
    // every caller here passes a string literal.
    EventDispatcher::instance()->listen<DataSource::ChangedEvent>(
        DataSource::get(name), [name, apply](DataSource::ChangedEvent&) { applySetting(name, apply); });
}
} // namespace

// The acquire load pairs with the release store in setInstance, so a thread that sees the pointer
// also sees the finished object.
Application* Application::instance() { return current.load(std::memory_order_acquire); }

void Application::setInstance(Application* app) {
    current.store(app, std::memory_order_release);
    // The application becomes the platform's folder namer here; claimDataFolder registers it again
    // once it knows the folder's fate.
    Platform::instance()->setDataFolderNamer(app);
}

// The registered commands look up instance() when they run, so they do nothing until setInstance
// has been called.
Application::Application() { registerFunctions(); }

Application::~Application() = default;

class Application::Delivery {
public:
    // Nested deliveries stack: an outer keyDown counts 1, and a forward reached from inside it
    // counts 2.
    explicit Delivery(Application& app) : app_(app) { ++app_.deliveries_; }
    ~Delivery() {
        // Only the outermost Delivery (the count back to 0) releases the replaced scenes; inner
        // ones just decrement.
        if (--app_.deliveries_ > 0) return;
        // Released from a copy of the list: a replaced scene's destructor
        // may reach the application and replace a scene again.
        const std::vector<std::shared_ptr<Scene>> replaced = std::move(app_.replaced_);
        // The clear leaves the moved-from member definitely empty. The scenes die at the closing
        // brace, when the local copy goes; by then deliveries_ is 0, so a runScene from their
        // destructors does not push into replaced_.
        app_.replaced_.clear();
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

private:
    Application& app_;
};

template <typename Call>
bool Application::forward(Call call) {
    // Without a scene no Delivery is made and the result is false.
    if (!scene_) return false;
    const Delivery delivery(*this);
    return call(*scene_);
}

bool Application::keyDown(int key) {
    if (!scene_) return false;
    // In developer mode, F5 drops the XML cache and reloads the scene. The key counts as handled
    // and never reaches the scene's own keyDown.
    if (key == KEY_F5 && isDevMode()) {
        return forward([](Scene& s) {
            ResourceManager::instance()->clearXMLCache();
            s.reload();
            return true;
        });
    }
    return forward([key](Scene& s) { return s.keyDown(key); });
}

bool Application::keyUp(int key) {
    return forward([key](Scene& s) { return s.keyUp(key); });
}

bool Application::textInput(const std::string& text) {
    return forward([&text](Scene& s) { return s.textInput(text); });
}

bool Application::mouseDown(const glm::vec2& point, eButtonName button) {
    lastPointer_ = point;
    held_ |= buttonBit(button);
    // A new press clears any early-release mark, so the release that follows it is delivered
    // normally.
    releasedEarly_ &= ~buttonBit(button);
    const glm::vec2 q = toContentPoint(point);
    return forward([&q, button](Scene& s) { return s.mouseDown(q, button); });
}

bool Application::mouseUp(const glm::vec2& point, eButtonName button) {
    lastPointer_ = point;
    // The scene already had this release when the window lost the focus.
    if (releasedEarly_ & buttonBit(button)) {
        releasedEarly_ &= ~buttonBit(button);
        return false;
    }
    held_ &= ~buttonBit(button);
    const glm::vec2 q = toContentPoint(point);
    return forward([&q, button](Scene& s) { return s.mouseUp(q, button); });
}

bool Application::mouseMove(const glm::vec2& point, eButtonName button) {
    lastPointer_ = point;
    const glm::vec2 q = toContentPoint(point);
    return forward([&q, button](Scene& s) { return s.mouseMove(q, button); });
}

// Same mapping and scene call as mouseMove, but lastPointer_ is left unchanged.
bool Application::pointerEvent(const glm::vec2& point, eButtonName button) {
    const glm::vec2 q = toContentPoint(point);
    return forward([&q, button](Scene& s) { return s.mouseMove(q, button); });
}

bool Application::scroll(const glm::vec2& delta) {
    return forward([&delta](Scene& s) { return s.scroll(delta); });
}

bool Application::intEvent(int value) {
    return forward([value](Scene& s) { return s.intEvent(value); });
}

void Application::releaseButtons() {
    if (!held_) return;
    // The press ends where nothing can be hit: a release at the pointer
    // would click the button under it although the player never let go.
    // The release still reaches a node holding the capture, which lets the
    // capture go; the move then takes the hover from the pressed node.
    const glm::vec2 design = designSize();
    // For a 1024x768 design, away is (-1025, -769), outside the design area; abs keeps it negative
    // even for a negative size.
    const glm::vec2 away{-1.0f - std::abs(design.x), -1.0f - std::abs(design.y)};
    for (eButtonName button : {BUTTON_LEFT, BUTTON_RIGHT}) {
        if (!(held_ & buttonBit(button))) continue;
        held_ &= ~buttonBit(button);
        // Marked so that the real release, if it later arrives in mouseUp, is swallowed instead of
        // reaching the scene a second time.
        releasedEarly_ |= buttonBit(button);
        forward([&away, button](Scene& s) { return s.mouseUp(away, button); });
    }
    // A single move after both releases, sent with BUTTON_LEFT, whichever buttons were held.
    forward([&away](Scene& s) { return s.mouseMove(away, BUTTON_LEFT); });
}

glm::vec2 Application::defaultWindowSize() {
    const glm::vec2 design = designSize();
    const glm::vec2 screen = Platform::instance()->desktopSize();
    // Any zero or negative size returns the design size unchanged.
    if (design.x <= 0.0f || design.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return design;
    const float a = design.x / design.y;
    // With a 1920x1080 desktop and a 1024x768 design, 1.78 > 1.33, so the height bounds it: 0.8 *
    // 1.33 * 1080 by 0.8 * 1080 = 1152x864. With a 1280x1024 desktop (1.25), the width bounds it:
    // 1024x768.
    if (screen.x / screen.y > a) return {0.8f * a * screen.y, 0.8f * screen.y};
    return {0.8f * screen.x, 0.8f * screen.x / a};
}

bool Application::queryFlag() { return true; }

std::string Application::dataFolderName() { return Platform::instance()->appFolderName(); }

std::string Application::windowTitle() { return {}; }

Application::FolderClaim Application::claimDataFolder(std::string* why) {
    std::string problem;
    // An empty path means no usable folder; the platform's reason is passed on through why.
    const std::string folder = Platform::instance()->writableFolder(dataFolderName(), &problem);
    if (folder.empty()) {
        if (why) *why = problem;
        return FolderClaim::Unavailable;
    }
    // A folder this process already locked counts as held without a second open.
    if (folder == claimedFolder) return FolderClaim::Held;
    const std::string lockPath = folder + "/" + kLockFile;
    const std::wstring wideLockPath = Platform::instance()->utf8ToUtf16(lockPath);
    // Never closed: the system lets go of it when the process ends, however it ends.
    const HANDLE lock = CreateFileW(wideLockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // With share mode 0, any other open of the file, in this process or another, fails with
    // ERROR_SHARING_VIOLATION while this handle lives. OPEN_ALWAYS creates the file when it is
    // missing.
    if (lock == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            log("Another copy of the program runs on %s; this one leaves it alone", folder.c_str());
            return FolderClaim::HeldElsewhere;
        }
        if (error == ERROR_FILENAME_EXCED_RANGE) {
            // The temporary file of a save has a longer name still: nothing
            // could ever be kept there.
            if (why) *why = "the files in " + folder + " would have longer paths than the system takes";
            return FolderClaim::Unavailable;
        }
        // Said in the folder's own log, as far as it can be written.
        Platform::instance()->setDataFolderNamer(this);
        log("The lock %s could not be taken (%s): the guard against a second copy of the program on this "
            "folder is off in this run",
            lockPath.c_str(), Platform::instance()->errorText(error).c_str());
        return FolderClaim::Unguarded;
    }
    // Recorded only on success: after Unguarded, a later call tries the lock again.
    claimedFolder = folder;
    // The folder is this program's: its log may start (and say what follows).
    Platform::instance()->setDataFolderNamer(this);
    // Alone on the folder: what saves cut short left there is no one's.
    Data::removeLeftovers(folder);
    return FolderClaim::Held;
}

void Application::update(float dt) {
    const Delivery delivery(*this);
    // A long stall is capped: after a 30 s pause, the scheduler and actions advance 10 s.
    dt = std::min(dt, 10.0f);
    // The viewport is rebuilt only after setFullscreen or invalidateViewport cleared the flag, and
    // before the renderer is given it, so this frame already uses the new one.
    if (!viewportValid_) {
        calculateViewport();
        setOrtho();
    }
    if (Render* render = Render::instance()) {
        render->clear(Color(0u));
        render->setViewport(viewport_);
        render->setMatrix(glm::mat4(1.0f));
    }
    // Order matters: timers and actions run first, then queued events (where the setting listeners
    // run), then the scene draws, and last the audio queued during the frame plays. The Delivery
    // spans all of it, so a scene replaced by a timer survives to the end of the frame.
    Scheduler::instance()->update(dt);
    ActionManager::instance()->update(dt);
    EventDispatcher::instance()->process();
    if (scene_) scene_->visit();
    AudioEngine::instance()->playQueued();
}

bool Application::isQuitRequested() { return quit_; }

void Application::quit() {
    // The flag is set first, then the scene gets onAppQuit, then the platform hook runs.
    quit_ = true;
    shutdown();
    Platform::instance()->exitHook();
}

void Application::activate() {
    // Repeated activations or deactivations are ignored through active_.
    if (active_) return;
    active_ = true;
    AudioEngine::instance()->resume();
}

void Application::deactivate() {
    if (!active_) return;
    active_ = false;
    // Held presses end before audio is suspended and before the scene hears of the deactivation.
    releaseButtons();
    AudioEngine::instance()->suspend();
    forward([](Scene& s) {
        s.onAppDeactivated();
        return true;
    });
}

void Application::shutdown() {
    forward([](Scene& s) {
        s.onAppQuit();
        return true;
    });
}

void Application::calculateViewport() {
    const glm::vec2 design = designSize();
    if (!fullscreen_) {
        const glm::vec2 size = defaultWindowSize();
        viewport_ = Rect(0.0f, 0.0f, size.x, size.y);
        // Windowed mode keeps the design aspect, so one scale serves both axes: a 1152-pixel-wide
        // window with a 1024 design gives k = 0.889.
        const float k = size.x > 0.0f ? design.x / size.x : 0.0f;
        inputScale_ = {k, k};
    } else {
        const glm::vec2 screen = Platform::instance()->desktopSize();
        glm::vec2 content{0.0f, 0.0f};
        glm::vec2 origin{0.0f, 0.0f};
        if (design.x > 0.0f && design.y > 0.0f && screen.x > 0.0f && screen.y > 0.0f) {
            const float a = design.x / design.y;
            if (screen.x / screen.y > a) {
                content = {a * screen.y, screen.y};
                origin = {(screen.x - content.x) * 0.5f, 0.0f};
            } else {
                content = {screen.x, screen.x / a};
                origin = {0.0f, (screen.y - content.y) * 0.5f};
            }
        } else {
            log("Application::calculateViewport no desktop or design size");
        }
        viewport_ = Rect(origin.x, origin.y, content.x, content.y);
        // The scales are per axis, and 0 on degenerate sizes, in which case toContentPoint maps
        // every point to (0, 0).
        inputScale_ = {content.x > 0.0f ? design.x / content.x : 0.0f, content.y > 0.0f ? design.y / content.y : 0.0f};
        log("Application::calculateViewport content:%f %f", design.x, design.y);
        log("Application::calculateViewport screen:%f %f", screen.x, screen.y);
        log("Application::calculateViewport content_size:%f %f", content.x, content.y);
        log("Application::calculateViewport _viewport.size:%f %f", viewport_.w, viewport_.h);
    }
    // The offset is the letterbox origin; windowed mode has origin 0.
    inputOffset_ = {viewport_.x, viewport_.y};
    log("Application::calculateViewport input_d:%f %f", inputOffset_.x, inputOffset_.y);
    log("Application::calculateViewport input_k:%f %f", inputScale_.x, inputScale_.y);
    viewportValid_ = true;
    log("Application::calculateViewport multiply for retina %i", Platform::instance()->isLargeScreen() ? 1 : 0);
}

void Application::runScene(const std::shared_ptr<Scene>& scene, const std::string& entryState) {
    // The caller's reference may be our own current-scene pointer.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::shared_ptr<Scene> next = scene;
    const std::shared_ptr<Scene> old = scene_;
    // The old scene leaves the stage before scene_ changes. When the same scene is passed again,
    // it exits and is then set up and entered anew.
    if (old) old->exitStage();
    scene_ = next;
    // Outside a delivery nothing keeps old, and it is released when runScene returns.
    if (old && deliveries_ > 0) replaced_.push_back(old);
    if (!next) return;
    next->setup();
    next->enterStage();
    // The scene is put in the entry state immediately and then set to "default". Without an entry
    // state, it keeps the state setup left.
    if (next->hasState(entryState)) {
        next->switchState(entryState, 0.0f);
        next->setState("default");
    }
}

void Application::runScene(const std::shared_ptr<Scene>& scene) { runScene(scene, "appear"); }

void Application::setFullscreen(bool fullscreen) {
    // The early return also ends the loop: setting the data source fires a ChangedEvent whose
    // listener calls this again with the same value.
    if (fullscreen == fullscreen_) return;
    fullscreen_ = fullscreen;
    viewportValid_ = false;
    log("Application::setFullscreen %i", fullscreen ? 1 : 0);
    DataSource::get("@settings.fullscreen")->set(Value(fullscreen));
    Platform::instance()->setFullscreen(fullscreen);
}

void Application::setOrtho() {
    const glm::vec2 size = designSize();
    log("Application::setOrtho() %f %f", size.x, size.y);
    if (Render* render = Render::instance()) render->setProjection(topLeftOrtho(size.x, size.y));
    log("Application::setOrtho() OK");
}

bool Application::isDevMode() {
    // Read once even when the file is missing; a marker created later is not seen in this run.
    if (!devModeRead_) {
        devModeRead_ = true;
        const std::string folder = Platform::instance()->writableFolder(dataFolderName());
        // Without its folder the marker is nowhere, not at the root.
        const std::string text = folder.empty() ? std::string() : readTextFile(folder + "/devmode.txt", "");
        // Only the first character counts: "10" turns developer mode on, while "0" or an empty
        // file leaves it off.
        devMode_ = !text.empty() && text[0] == '1';
    }
    return devMode_;
}

std::string Application::deviceId() {
    if (deviceId_.empty()) {
        // The relative path is resolved against the working directory. "-" stands for no file, so
        // a file holding just "-" is treated as absent.
        std::string id = readTextFile("device.txt", "-");
        const std::string folder = Platform::instance()->writableFolder(dataFolderName());
        if (id == "-" && !folder.empty()) id = readTextFile(folder + "/device.txt", "-");
        // An empty result leaves deviceId_ empty, so both files are read again on the next call.
        deviceId_ = id;
        log("device: %s", deviceId_.c_str());
    }
    return deviceId_;
}

glm::vec2 Application::backBufferSize() {
    return fullscreen_ ? Platform::instance()->desktopSize() : defaultWindowSize();
}

// The back buffer has the desktop's own pixels on every screen, large ones
// included: the letterbox offset and the scale apply as they are.
glm::vec2 Application::clipOffset() const { return inputOffset_; }

glm::vec2 Application::clipScale() const { return inputScale_; }

// Example: a 1920x1080 desktop in full screen with a 1024x768 design gives content 1440x1080,
// offset (240, 0) and scale 0.711. The window point (960, 540) maps to (720 * 0.711, 540 * 0.711)
// = (512, 384).
glm::vec2 Application::toContentPoint(const glm::vec2& point) const {
    return {(point.x - inputOffset_.x) * inputScale_.x, (point.y - inputOffset_.y) * inputScale_.y};
}

void Application::beforeRun() {
    log("Application::beforeRun()");
    ResourceManager::instance()->loadTextureFormats();

    // A nil value means the setting was never saved, and the program starts in full screen.
    const Value& fullscreen = DataSource::get("@settings.fullscreen")->value();
    bool on = true;
    if (!fullscreen.isNil()) {
        // A saved value that does not convert to bool leaves fullscreen_ at its default, true.
        applySetting<bool>("@settings.fullscreen", [this](bool full) { fullscreen_ = full; });
        on = fullscreen_;
    }
    // The platform is told directly, because setFullscreen would return early once fullscreen_
    // already matches and would never reach the platform.
    Platform::instance()->setFullscreen(on);
    // false: the saved value is already applied, so only later changes are followed.
    followSetting<bool>(
        "@settings.fullscreen",
        [](bool full) {
            if (Application* app = instance()) app->setFullscreen(full);
        },
        false);

    // An unset volume reads as 0 and an unset flag as false.
    followSetting<float>(
        "@settings.sound_volume", [](float volume) { AudioEngine::instance()->setSoundVolume(volume); }, true);
    followSetting<float>(
        "@settings.music_volume",
        [](float volume) {
            AudioEngine::instance()->setMusicVolume(volume);
            // Both the volume and the mute listener hand the engine's effectiveMusicVolume to the
            // music player after changing the engine.
            MusicPlayer::instance()->setVolume(AudioEngine::instance()->effectiveMusicVolume());
        },
        true);
    followSetting<bool>(
        "@settings.mute_sound", [](bool mute) { AudioEngine::instance()->setMuteSound(mute); }, true);
    followSetting<bool>(
        "@settings.mute_music",
        [](bool mute) {
            AudioEngine::instance()->setMuteMusic(mute);
            MusicPlayer::instance()->setVolume(AudioEngine::instance()->effectiveMusicVolume());
        },
        true);
}

void Application::registerFunctions() {
    // Each command resolves the application or scene when the script calls it, not when it is
    // registered.
    VM::registerFunction("exitApp", std::function<void()>([] {
                             if (Application* app = instance()) app->quit();
                         }));
    VM::registerFunction("setState", std::function<void(const std::string&)>([](const std::string& name) {
                             if (const auto scene = running()) scene->setState(name);
                         }));
    VM::registerFunction("pushState", std::function<void()>([] {
                             if (const auto scene = running()) scene->pushState();
                         }));
    VM::registerFunction("popState", std::function<void()>([] {
                             if (const auto scene = running()) scene->popState();
                         }));
    VM::registerFunction("pushAndSetState", std::function<void(const std::string&)>([](const std::string& name) {
                             if (const auto scene = running()) {
                                 // The order is pushState first, then setState with the given
                                 // name.
                                 scene->pushState();
                                 scene->setState(name);
                             }
                         }));
    VM::registerFunction("slideDragbox",
                         std::function<void(const std::string&, float, float)>(
                             [](const std::string& name, float x, float y) {
                                 const auto scene = running();
                                 if (!scene) return;
                                 // Held for the call: the stop's script may end the scene.
                                 const std::shared_ptr<DragBox> box =
                                     std::dynamic_pointer_cast<DragBox>(scene->findNode(name));
                                 if (box) box->slide({x, y});
                             }));
    VM::registerFunction("setTextInput", std::function<void(const std::string&)>([](const std::string& name) {
                             const auto scene = running();
                             if (!scene) return;
                             // A name that finds no node does nothing, as in unsetTextInput.
                             if (std::shared_ptr<Node> node = scene->findNode(name)) scene->setFocus(node);
                         }));
    VM::registerFunction("unsetTextInput", std::function<void(const std::string&)>([](const std::string& name) {
                             const auto scene = running();
                             if (!scene) return;
                             if (std::shared_ptr<Node> node = scene->findNode(name)) scene->releaseFocus(node);
                         }));
    VM::registerFunction("openWeb", std::function<void(const std::string&)>(
                                        [](const std::string& url) { Platform::instance()->openURL(url); }));
}

} // namespace vorn
