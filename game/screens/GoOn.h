#pragma once

#include <functional>
#include <string>

namespace vorn {
class Scene;
}

// For a screen that would otherwise show nothing for ever, its file being
// unreadable or lacking what ends the screen: the next screen instead.
namespace goOn {

// Makes the next screen current (a switch of screenLinks).
using NextScreen = std::function<void()>;

// Logs "<screen's file>: <why>" and goes on to the next screen, unless the
// screen has already been left.
void now(vorn::Scene& screen, const std::string& why, const NextScreen& next);
// The same at the screen's first frame: never while the application is
// still making the screen current. Nothing happens if the screen has
// left the stage by then.
void atFirstFrame(vorn::Scene& screen, const std::string& why, NextScreen next);

} // namespace goOn
