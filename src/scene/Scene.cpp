/*
 * Routes a screen's input and state changes around its node tree. Key and pointer events go first
 * to the weakly held capture node, then keys and text to the focus node; pointer moves and
 * releases go next to the dragged node, and only after that down the tree through Node. Every
 * pointer event records lastPointer_ before it is dispatched, and startDrag and dropPoint read it.
 * Names set through the scene's setters are kept in sceneState_, pushState and popState keep a
 * stack of them, and reload replays that stack over a freshly loaded tree.
 */
#include "scene/Scene.h"

#include "app/Application.h"

#include <glm/matrix.hpp>

#include <utility>

namespace vorn {

// application_ keeps only what was passed, which may be null. The size comes from the registered
// application when none is given, and is left unchanged when there is neither.
Scene::Scene(Application* application) : application_(application) {
    Application* app = application ? application : Application::instance();
    if (app) setSize(app->designSize());
}

Scene::~Scene() = default;

bool Scene::load(const std::string& path) {
    // The path is stored before loading, so a failed load still leaves reload something to retry.
    file_ = path;
    return loadFromFile(path);
}

void Scene::reload() {
    // A scene that was never loaded from a file has nothing to rebuild.
    if (file_.empty()) return;
    exitStage();
    removeAllChildren();
    loadFromFile(file_);
    // The new tree stands in its default look; the popups the stack holds
    // open come back over it, each at once, in the order they were opened.
    currentState_ = "default";
    enterStage();
    // States replay from the bottom of the stack up, then the current one: with stack {"default",
    // "menu"} and current "confirm", the tree switches to default, then menu, then confirm.
    // Node::switchState is called directly, so sceneState_ and the stack stay as they were.
    std::vector<std::string> opened = stateStack_;
    opened.push_back(sceneState_);
    for (const std::string& name : opened) Node::switchState(name, 0.0f, 0.0f, true);
}

// Both setters record the name in sceneState_, which pushState saves and reload replays, before
// passing it on to Node.
void Scene::setState(const std::string& name) {
    sceneState_ = name;
    Node::setState(name);
}

void Scene::switchState(const std::string& name, float time) {
    sceneState_ = name;
    Node::switchState(name, time, 0.0f, true);
}

void Scene::pushState() {
    // Saves the current state without changing it; the caller sets the popup's state next. An
    // empty name is not pushed.
    if (!sceneState_.empty()) stateStack_.push_back(sceneState_);
}

void Scene::popState() {
    if (stateStack_.empty()) return;
    // The hook hears the state being left, before the saved one is restored.
    onPopState(sceneState_);
    // The hook may have popped the stack itself, down to nothing.
    if (stateStack_.empty()) return;
    std::string previous = std::move(stateStack_.back());
    // The restored state comes off the stack, so the next popState goes one level further down.
    stateStack_.pop_back();
    setState(previous);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the published signature takes the node by value
void Scene::setMouseCapture(std::shared_ptr<Node> node) { capture_ = node; }

void Scene::releaseMouseCapture(const std::shared_ptr<Node>& node) { releaseMouseCapture(node.get()); }

void Scene::releaseMouseCapture(Node* node) {
    // Releases only when node is the current capture, so a node that has lost capture cannot clear
    // a newer one; null does nothing.
    if (node && capture_.lock().get() == node) capture_.reset();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): our own reference; the old focus's hook may drop the caller's
void Scene::setFocus(std::shared_ptr<Node> node) {
    // The old focus hears onFocusLost before the new node is stored. Setting the same node again
    // makes it lose and then regain focus, and a null node just clears focus.
    if (const std::shared_ptr<Node> old = focus_.lock()) old->onFocusLost();
    focus_ = node;
    if (node) node->onFocusGained();
}

void Scene::releaseFocus(const std::shared_ptr<Node>& node) {
    const std::shared_ptr<Node> current = focus_.lock();
    // Only the current focus can release itself; a stale or null node is ignored.
    if (!node || current != node) return;
    current->onFocusLost();
    focus_.reset();
}

bool Scene::keyDown(int key) {
    if (const std::shared_ptr<Node> capture = capture_.lock()) return capture->keyDown(key);
    if (const std::shared_ptr<Node> focus = focus_.lock()) return focus->keyDown(key);
    return Node::keyDown(key);
}

bool Scene::keyUp(int key) {
    if (const std::shared_ptr<Node> capture = capture_.lock()) return capture->keyUp(key);
    return Node::keyUp(key);
}

bool Scene::textInput(const std::string& text) {
    if (const std::shared_ptr<Node> focus = focus_.lock()) return focus->textInput(text);
    return Node::textInput(text);
}

glm::vec2 Scene::capturePoint(Node& node, const glm::vec2& point) const {
    Node* parent = node.parent();
    if (!parent) return point;
    // The inverse of the parent's world transform maps a scene point into the space the node's
    // position is in: a parent translated by (100, 50) turns (120, 60) into (20, 10).
    const glm::vec4 p = glm::inverse(parent->getWorldTransform()) * glm::vec4(point.x, point.y, 0.0f, 1.0f);
    return {p.x, p.y};
}

bool Scene::mouseDown(const glm::vec2& point, eButtonName button) {
    // Recorded before dispatch, so a handler that calls startDrag places the node at this press.
    lastPointer_ = point;
    if (const std::shared_ptr<Node> capture = capture_.lock()) {
        return capture->mouseDown(capturePoint(*capture, point), button);
    }
    return Node::mouseDown(point, button);
}

bool Scene::mouseUp(const glm::vec2& point, eButtonName button) {
    lastPointer_ = point;
    if (const std::shared_ptr<Node> capture = capture_.lock()) {
        return capture->mouseUp(capturePoint(*capture, point), button);
    }
    // With no capture, any button release ends a drag and is consumed.
    if (dragged_) {
        drop();
        return true;
    }
    return Node::mouseUp(point, button);
}

bool Scene::mouseMove(const glm::vec2& point, eButtonName button) {
    lastPointer_ = point;
    if (const std::shared_ptr<Node> capture = capture_.lock()) {
        return capture->mouseMove(capturePoint(*capture, point), button);
    }
    // The local copy keeps the node alive through onDragOver even if the hook starts another drag.
    if (const std::shared_ptr<Node> dragged = dragged_) {
        dragged->setPosition(point);
        onDragOver(dragged, dropPoint());
        return true;
    }
    return Node::mouseMove(point, button);
}

void Scene::startDrag(const std::shared_ptr<Node>& node) {
    if (!node) return;
    // The caller's pointer may be the old parent's list entry, which addChild removes.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::shared_ptr<Node> keep = node;
    dragged_ = keep;
    // The origin parent and position are kept so the node can be put back if no target accepts it.
    dragOriginParent_ = keep->getParent();
    dragOriginPosition_ = keep->getPosition();
    const glm::vec3 world = keep->getWorldPosition();
    // The world position, written before the node moves under the scene, is where onStartDrag
    // finds it; only afterwards does it jump to the last pointer position.
    keep->setPosition(world.x, world.y);
    addChild(keep);
    keep->onStartDrag();
    keep->setPosition(lastPointer_);
}

// Needs a dragged node. Pointer (200, 100), anchor (10, 10) and drop offset (0, 5) give (190, 95).
glm::vec2 Scene::dropPoint() const { return lastPointer_ - dragged_->getAnchor() + dragged_->getDropOffset(); }

void Scene::drop() {
    const std::shared_ptr<Node> dragged = dragged_;
    const bool accepted = onDrop(dragged, dropPoint());
    if (accepted) {
        // A target that took the node under itself keeps it.
        detachChild(dragged);
    } else {
        // The saved position is in the origin parent's space and is restored before the node goes
        // back under it; without an origin parent the node is only detached.
        dragged->setPosition(dragOriginPosition_);
        detachChild(dragged);
        if (dragOriginParent_) dragOriginParent_->addChild(dragged);
        dragged->onCancelDrag();
    }
    // Reset only if no hook has started another drag in the meantime.
    if (dragged_ == dragged) dragged_.reset();
}

} // namespace vorn
