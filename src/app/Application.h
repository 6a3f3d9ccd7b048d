#pragma once

#include "core/EventSource.h"
#include "core/Platform.h"
#include "core/Rect.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn {

class Scene;

// The root object of a program built on the engine; exactly one per process.
// The game derives from it and supplies the design size, the folder name,
// the title and its start-up. It owns the current scene, maps window pixels
// to design coordinates, runs one frame in a fixed order and forwards input
// to the scene.
class Application : public EventSource, public DataFolderNamer {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application; null until the run loop registers it.
    static Application* instance();
    static void setInstance(Application* app);

    // Input, in window pixels for the pointer; each goes to the current
    // scene (false without one).
    bool keyDown(int key) override;
    bool keyUp(int key) override;
    bool textInput(const std::string& text) override;
    bool mouseDown(const glm::vec2& point, eButtonName button) override;
    bool mouseUp(const glm::vec2& point, eButtonName button) override;
    bool mouseMove(const glm::vec2& point, eButtonName button) override;
    bool pointerEvent(const glm::vec2& point, eButtonName button) override;
    bool scroll(const glm::vec2& delta) override;
    bool intEvent(int value) override;

    // The content size in virtual pixels.
    virtual glm::vec2 designSize() = 0;
    // Client size of the window in windowed mode: 80 % of the desktop at the
    // design aspect.
    virtual glm::vec2 defaultWindowSize();
    // A query no engine code asks.
    virtual bool queryFlag();
    // Name of the per-user folder.
    std::string dataFolderName() override;
    // One running program per per-user folder: a second copy on the same
    // folder would save its players over the first's. Takes the folder's
    // lock for the rest of the process and, alone on the folder, removes
    // what saves cut short by earlier runs left there.
    enum class FolderClaim {
        Held,          // the folder is this program's alone
        Unguarded,     // the lock could not be taken for another reason (a
                       // read-only folder): the run goes on without it, and
                       // the log says why and that the guard is off
        HeldElsewhere, // another program holds the lock
        Unavailable,   // there is no folder to keep files in, or none of its
                       // files could be named; why, when given, says why
    };
    FolderClaim claimDataFolder(std::string* why = nullptr);
    virtual std::string windowTitle();
    // The program's start-up, after the window and the renderer exist.
    virtual void setup() = 0;
    // One frame; dt in seconds.
    virtual void update(float dt);
    virtual bool isQuitRequested();
    virtual void quit();
    // What the run loop returns once the application has quit: 0 unless
    // the program ends for a fault.
    void setExitStatus(int status) { exitStatus_ = status; }
    int exitStatus() const { return exitStatus_; }
    // The window gained or lost the focus.
    virtual void activate();
    virtual void deactivate();
    virtual void shutdown();
    virtual void calculateViewport();

    // Makes a scene current: the old one leaves the stage, the new one is set
    // up, enters, and animates from the entry state to "default" when it
    // has the entry state. The old scene's own code is often what asked for
    // the switch (a button's command, a frame update, a listener) and is
    // still on the stack: called while the application is delivering input,
    // a frame or a window hook, the old scene is released when that call
    // returns; called from anywhere else, when runScene returns.
    void runScene(const std::shared_ptr<Scene>& scene, const std::string& entryState);
    void runScene(const std::shared_ptr<Scene>& scene);
    std::shared_ptr<Scene> runningScene() const { return scene_; }
    // The running application's current scene when it is an S; null without
    // an application or a scene, or when the scene is of another kind.
    template <class S = Scene>
    static std::shared_ptr<S> running();

    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool fullscreen);
    bool isActive() const { return active_; }
    void setOrtho();
    // Developer mode: "devmode.txt" in the per-user folder begins with '1'. Read once.
    bool isDevMode();
    // The text of "device.txt" (the working directory's first, then the
    // per-user folder's), "-" without one. Read once.
    std::string deviceId();

    // The renderer's back-buffer size: the desktop in full screen, else the
    // default window size.
    glm::vec2 backBufferSize();
    // Window pixels per design unit and the letterbox offset, for scissor
    // rectangles in back-buffer pixels.
    glm::vec2 clipOffset() const;
    glm::vec2 clipScale() const;
    // Window pixels to design coordinates, as the pointer operations map them.
    glm::vec2 toContentPoint(const glm::vec2& point) const;
    void invalidateViewport() { viewportValid_ = false; }
    bool isViewportValid() const { return viewportValid_; }
    const Rect& viewport() const { return viewport_; }
    glm::vec2 inputOffset() const { return inputOffset_; }
    glm::vec2 inputScale() const { return inputScale_; }

    // Start-up step before the window exists: the texture formats, the
    // display mode from the saved setting, and the audio engine bound to
    // the volume and mute settings (brought in line at each event delivery).
    void beforeRun();
    // Binds the engine's script commands; run by the constructor. Each acts
    // on the running application's current scene, and does nothing without one.
    static void registerFunctions();

private:
    // Counts the application's calls into scene code under way; the scenes
    // replaced meanwhile live until the outermost one has returned.
    class Delivery;

    // Calls one of the current scene's operations (false without a scene)
    // as a delivery: it may make another scene current from inside.
    template <typename Call>
    bool forward(Call call);
    // Ends every press still held without a click: the window is losing
    // the pointer and the real release may never come.
    void releaseButtons();

    bool quit_ = false;
    int exitStatus_ = 0;
    std::shared_ptr<Scene> scene_;
    int deliveries_ = 0;
    std::vector<std::shared_ptr<Scene>> replaced_;
    std::string deviceId_;
    bool fullscreen_ = true;
    bool viewportValid_ = false;
    Rect viewport_;
    glm::vec2 inputOffset_{0.0f, 0.0f};
    glm::vec2 inputScale_{0.0f, 0.0f};
    bool active_ = true;
    bool devMode_ = false;
    bool devModeRead_ = false;
    unsigned held_ = 0;
    unsigned releasedEarly_ = 0;
    glm::vec2 lastPointer_{0.0f, 0.0f};
};

template <class S>
std::shared_ptr<S> Application::running() {
    const Application* app = instance();
    if (!app) return nullptr;
    if constexpr (std::is_same_v<S, Scene>) {
        return app->scene_;
    } else {
        return std::dynamic_pointer_cast<S>(app->scene_);
    }
}

} // namespace vorn
