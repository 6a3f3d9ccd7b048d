#include "app/FrameTimeLog.h"

#include "core/Log.h"
#include "scene/Scene.h"

#include <cctype>
#include <cstdlib>
#include <typeinfo>

namespace vorn {

FrameTimeLog::FrameTimeLog() {
    const char* path = std::getenv("VORN_FRAME_TIMES");
    if (!path || !*path) return;
    file_ = std::fopen(path, "w");
    if (!file_) {
        log("Frame times: can't write %s", path);
        return;
    }
    // Whole lines, so that a tool reading while the game runs, or after it
    // was killed, never meets half of one.
    std::setvbuf(file_, nullptr, _IOLBF, 256);
}

FrameTimeLog::~FrameTimeLog() {
    if (file_) std::fclose(file_);
}

void FrameTimeLog::presented(const Scene* screen) {
    if (!file_) return;
    const auto now = std::chrono::steady_clock::now();
    const double ms = first_ ? 0.0 : std::chrono::duration<double, std::milli>(now - last_).count();
    first_ = false;
    last_ = now;
    const double epoch =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The type's name as the compiler gives it: a class outside namespaces
    // (the game's screens) is its length, then its name.
    const char* name = "-";
    if (screen) name = typeid(*screen).name();
    while (std::isdigit(static_cast<unsigned char>(*name))) ++name;
    std::fprintf(file_, "%.6f %.3f %s\n", epoch, ms, name);
}

} // namespace vorn
