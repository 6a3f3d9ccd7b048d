#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vorn {
class Scene;
}

// For a screen that would otherwise show nothing for ever, its file being
// unreadable or lacking what ends the screen: the next screen instead.
namespace goOn {

using NextScreen = std::function<std::shared_ptr<vorn::Scene>()>;

// Logs "<screen's file>: <why>" and makes next's screen current, unless
// the screen has already been left.
void now(vorn::Scene& screen, const std::string& why, const NextScreen& next);
// The same at the screen's first frame: never while the application is
// still making the screen current. Nothing happens if the screen has
// left the stage by then.
void atFirstFrame(vorn::Scene& screen, const std::string& why, NextScreen next);

} // namespace goOn
