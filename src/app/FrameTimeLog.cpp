#include "app/FrameTimeLog.h"

#include "core/Log.h"
#include "scene/Scene.h"

#include "platform/regular_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <typeinfo>

namespace vorn {

FrameTimeLog::FrameTimeLog() {
    const char* path = std::getenv("VORN_FRAME_TIMES");
    if (!path || !*path) return;
    // Only a regular file: a named pipe no tool reads from would hold the
    // start up for ever.
    file_ = vornOpenRegularFileForWriting(path, false);
    if (!file_) {
        const int error = errno;
        log("Frame times: can't write %s [%s]", path,
            error == EINVAL || error == ENXIO ? "not a regular file"
                                              : std::error_code(error, std::generic_category()).message().c_str());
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
