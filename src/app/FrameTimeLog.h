#pragma once

#include <chrono>
#include <cstdio>

namespace vorn {

class Scene;

// Frame times for tools that measure the running game from outside. With
// VORN_FRAME_TIMES naming a file, every presented frame adds one line to it:
//   <seconds since the epoch> <milliseconds since the last frame> <screen>
// The wall-clock moment lets a tool line the frames up with its own input;
// the interval from one present to the next is what a player sees (0 for
// the first frame); the screen is the running scene's class. Without the
// variable nothing is written, and a frame costs one test.
class FrameTimeLog {
public:
    FrameTimeLog();
    ~FrameTimeLog();
    FrameTimeLog(const FrameTimeLog&) = delete;
    FrameTimeLog& operator=(const FrameTimeLog&) = delete;

    // Called once a frame of the screen (null for none) has been presented.
    void presented(const Scene* screen);

private:
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point last_{};
    bool first_ = true;
};

} // namespace vorn
