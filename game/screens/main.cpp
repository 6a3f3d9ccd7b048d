#include "app/MainLoop.h"
#include "core/ResourceManager.h"
#include "platform/win32.h"
#include "screens/MahjongApp.h"

int main() {
    // A crash reporter where one is installed; nothing in it is called.
    LoadLibraryA("backtrace.dll");
    multiUser = true;
    // The application lives until the process ends: exit-time handlers
    // still log through it.
    auto* app = new MahjongApp();
    // Before anything of the folder is touched, the log included: the copy
    // running there keeps it as it is.
    if (!app->claimDataFolder()) {
        MessageBoxA(nullptr, "The game is already running.", "Mahjong", MB_OK | MB_ICONERROR);
        return 1;
    }
    vorn::ResourceManager::instance()->addSearchPath("data_variants/portals");
    return vorn::runMainLoop(app);
}
