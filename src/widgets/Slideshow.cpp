/*
 * Plays its children one after another as slides, with timing driven by scheduler updates through
 * phase_ and elapsed_. Each slide fades from clear to white, stays, then fades back to clear.
 * Children are collected as they are added, so they must be in place before the node enters the
 * stage and picks the first slide. After the last slide the node leaves the scheduler, posts a
 * FinishEvent and runs the on_finish script. A press while a slide is shown skips to its fade-out.
 */
#include "widgets/Slideshow.h"

#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/VM.h"
#include "scene/LoadContext.h"

#include <cmath>

namespace vorn {

namespace {

// The two ends of every fade. Slides start at clear and are lerped between the two.
const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
const Color white(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

Slideshow::Slideshow() { setStateStop(true); }

Slideshow::~Slideshow() = default;

bool Slideshow::mouseDown(const glm::vec2& point, eButtonName) {
    // Only a slide that is being shown can be skipped; presses during a fade change nothing.
    if (phase_ == SHOWING) {
        phase_ = FADING_OUT;
        elapsed_ = 0.0f;
    }
    return containsPoint(point);
}

void Slideshow::setProperties(const Attributes& attributes) {
    Node::setProperties(attributes);
    // A phase of NaN or infinite length never ends, and the show with it
    // (a splash screen that never goes on): such a length keeps the one
    // the slideshow had.
    const auto setLength = [&](float& length, const std::string& key, const Value& value) {
        const float seconds = value.asFloat();
        // Zero is accepted: that phase then ends on the next update, and the length is never used
        // as a divisor.
        if (std::isfinite(seconds) && seconds >= 0.0f) {
            length = seconds;
        } else {
            log("Slideshow %s: %s %f is no length, %f used", name_.c_str(), key.c_str(), static_cast<double>(seconds),
                static_cast<double>(length));
        }
    };
    LoadContext::each(attributes, [&](const std::string& key, const Value& value) {
        if (key == "in_len") {
            setLength(inLength_, key, value);
        } else if (key == "show_len") {
            setLength(showLength_, key, value);
        } else if (key == "out_len") {
            setLength(outLength_, key, value);
        } else if (key == "on_finish") {
            onFinish_ = value.toString();
        }
    });
}

void Slideshow::onEnterStage() {
    nextSlide();
    elapsed_ = 0.0f;
    // A slideshow with no children finishes inside nextSlide at once and never joins the
    // scheduler.
    if (currentSlide()) Scheduler::instance()->add(this);
}

void Slideshow::onExitStage() { Scheduler::instance()->remove(this); }

void Slideshow::onChildAdded(const std::shared_ptr<Node>& child) {
    slides_.push_back(child);
    // Each slide stays invisible until its turn comes.
    child->setColor(clear);
}

void Slideshow::nextSlide() {
    ++slideIndex_;
    if (slideIndex_ < static_cast<int>(slides_.size())) {
        currentSlide_ = slides_[static_cast<std::size_t>(slideIndex_)];
        phase_ = FADING_IN;
        elapsed_ = 0.0f;
        return;
    }
    currentSlide_.reset();
    Scheduler::instance()->remove(this);
    EventDispatcher::instance()->post(new FinishEvent(this));
    if (!onFinish_.empty()) VM::execute(onFinish_);
}

void Slideshow::setSlideColor(const Color& color) {
    if (const std::shared_ptr<Node> slide = currentSlide()) slide->setColor(color);
}

void Slideshow::onUpdate(float dt) {
    // A script run at the end of the show may release this node.
    const std::shared_ptr<Node> self = weak_from_this().lock();
    elapsed_ += dt;
    switch (phase_) {
    case FADING_IN:
        if (elapsed_ >= inLength_) {
            phase_ = SHOWING;
            // The overshoot carries into the next phase: with in_len 1 and elapsed 1.2, showing
            // starts at 0.2. At most one phase ends per update.
            elapsed_ -= inLength_;
            setSlideColor(white);
        } else {
            setSlideColor(Color::lerp(clear, white, elapsed_ / inLength_));
        }
        break;
    case SHOWING:
        if (elapsed_ >= showLength_) {
            phase_ = FADING_OUT;
            elapsed_ -= showLength_;
        }
        break;
    case FADING_OUT:
        if (elapsed_ >= outLength_) {
            // Fully clear: the last fade step leaves a faint ghost otherwise.
            setSlideColor(clear);
            nextSlide();
        } else {
            setSlideColor(Color::lerp(white, clear, elapsed_ / outLength_));
        }
        break;
    default:
        break;
    }
}

} // namespace vorn
