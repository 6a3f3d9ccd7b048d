#include "app/MainLoop.h"
#include "core/Log.h"
#include "core/ResourceManager.h"
#include "platform/win32.h"
#include "screens/MahjongApp.h"

#include <string>

namespace {

// A message box a person can still read and close: a path of thousands of
// characters is cut in its middle (the log keeps it whole).
std::string boxed(const std::string& text) {
    constexpr std::size_t kHead = 120;
    constexpr std::size_t kTail = 200;
    if (text.size() <= kHead + kTail) return text;
    return text.substr(0, kHead) + "..." + text.substr(text.size() - kTail);
}

} // namespace

int main() {
    // A crash reporter where one is installed; nothing in it is called.
    LoadLibraryA("backtrace.dll");
    multiUser = true;
    // The application lives until the process ends: exit-time handlers
    // still log through it.
    auto* app = new MahjongApp();
    // Before anything of the folder is touched, the log included: the copy
    // running there keeps it as it is.
    std::string why;
    switch (app->claimDataFolder(&why)) {
    case vorn::Application::FolderClaim::HeldElsewhere:
        MessageBoxA(nullptr, "The game is already running.", "Mahjong", MB_OK | MB_ICONERROR);
        return 1;
    case vorn::Application::FolderClaim::Unavailable: {
        // Never somewhere else instead: the player's saved players are in
        // that folder, and a run elsewhere would start without them.
        vorn::log("Error: no folder to keep the game's data in: %s", why.c_str());
        const std::string text = "The game has no folder to keep its players in: " + why + ".";
        MessageBoxA(nullptr, boxed(text).c_str(), "Error", MB_OK | MB_ICONERROR);
        return 1;
    }
    case vorn::Application::FolderClaim::Held:
    case vorn::Application::FolderClaim::Unguarded:
        break;
    }
    vorn::ResourceManager::instance()->addSearchPath("data_variants/portals");
    return vorn::runMainLoop(app);
}
