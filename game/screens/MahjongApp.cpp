/*
 * Supplies the game's application settings and its startup. These cover the window title, a design
 * size that follows the desktop's shape and the data folder name. setup() reads test switches from
 * the environment, then prepares the font, analytics, profiles and purchases and shows the splash
 * screen. shutdown() stops the preload workers before the base shutdown, and stopForMissingData()
 * ends the run with a message box and exit status 1. giveInitialResources() gives each profile its
 * starting counters from config, once.
 */
#include "screens/MahjongApp.h"

#include "services/Analytics.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "services/PurchaseManager.h"
#include "core/RandomSeed.h"
#include "core/ResourceManager.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "screens/LoadScene.h"
#include "screens/ProfileKeys.h"
#include "screens/ScreenLinks.h"
#include "widgets/UiDefaults.h"

#include "platform/win32.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

// When false, setup() adds a single profile named "user" if none is selected, and LoadScene goes
// on without asking for a name.
bool multiUser = false;

std::string MahjongApp::windowTitle() { return "Mahjong"; }

glm::vec2 MahjongApp::designSize() {
    const glm::vec2 desktop = vorn::Platform::instance()->desktopSize();
    // A zero or negative desktop size falls back to 4:3.
    if (desktop.x <= 0.0f || desktop.y <= 0.0f) return {1024.0f, 768.0f};
    const float r = desktop.x / desktop.y;
    // Portrait desktops also get 1024×768. Landscape keeps height 768 and widens, so a 1920×1080
    // desktop gives r ≈ 1.778 and a width of about 1365.3.
    if (r < 1.0f) return {1024.0f, 768.0f};
    return {768.0f * r, 768.0f};
}

bool MahjongApp::queryFlag() { return false; }

std::string MahjongApp::dataFolderName() {
    const std::string name = vorn::Platform::instance()->appFolderName();
    // An empty answer from the platform falls back to a fixed folder name.
    return name.empty() ? "VoyaluneMahjong" : name;
}

void MahjongApp::setup() {
    // VORN_SEED fixes the seeds of the deals, particles and music picks, so
    // that a run from outside sees the same game every time.
    if (const char* seed = std::getenv("VORN_SEED")) {
        std::uint32_t first = 0;
        const char* end = seed + std::strlen(seed);
        const auto [at, error] = std::from_chars(seed, end, first);
        // *seed rejects an empty variable and at == end rejects trailing text such as "12abc".
        // from_chars reports an error for "-1" and for values above 4294967295.
        if (*seed && error == std::errc() && at == end) {
            vorn::fixSeedsForTesting(first);
            vorn::log("seeds fixed from %u", static_cast<unsigned>(first));
        } else {
            vorn::log("VORN_SEED \"%s\" is no unsigned 32-bit number; seeds left to the clock", seed);
        }
    }
    // VORN_DEMO=gallery shows the widget gallery instead of the game.
    const char* demo = std::getenv("VORN_DEMO");
    // The gallery returns before the font, analytics, profiles and purchases are set up.
    if (demo && std::strcmp(demo, "gallery") == 0) {
        screenLinks::toGallery();
        return;
    }
    vorn::UiDefaults::instance()->setDefaultFont(vorn::ResourceManager::instance()->getFont("ubuntu.bold.ttf", 20.0f));

    vorn::Analytics* analytics = vorn::Analytics::instance();
    analytics->setAppId("c41d07e9a2b35f8e61d0b7a4");
    analytics->setSecret("9e68adafae7adea0efd22d02360fbc16");
    try {
        analytics->start();
    } catch (const std::exception& e) {
        // The game plays the same without its reports.
        vorn::log("Analytics worker not started [%s]", e.what());
    }

    // Profile keys are declared before any profile is read or added below.
    declareProfileKeys();
    vorn::UserManager* users = vorn::UserManager::instance();
    users->setNewUserCallback(&MahjongApp::giveInitialResources);
    if (!multiUser && !users->currentUser()) users->addUser("user");

    setOrtho();
    screenLinks::toSplash();
    vorn::PurchaseManager::instance()->loadProducts();
}

void MahjongApp::shutdown() {
    LoadScene::stopPreloading();
    vorn::Application::shutdown();
}

void MahjongApp::giveInitialResources(vorn::User* profile) {
    // The initialResourcesGiven flag limits the gift to once per profile, so a second call on the
    // same profile stops here.
    if (!profile || !profile->getValue("initialResourcesGiven").isNil()) return;
    vorn::Config* config = vorn::Config::instance();
    const std::pair<const char*, const char*> gifts[] = {
        {"gold", "initialGold"}, {"hint", "initialHint"}, {"reshuffle", "initialReshuffle"}, {"undo", "initialUndo"}};
    for (const auto& [counter, key] : gifts) {
        // A config key that is missing or not an integer logs and adds 0, and the other counters
        // are still given. For example, an initialHint of "three" leaves hint unchanged.
        const std::optional<long long> amount = config->get(key).tryAs<long long>();
        if (!amount) vorn::log("config %s is no amount; nothing given", key);
        profile->getResource(counter).add(amount.value_or(0));
    }
    // The flag is set only after all four counters have been given.
    profile->setValue(vorn::Value(true), "initialResourcesGiven");
    vorn::UserManager::instance()->userDataChanged();
}

void MahjongApp::stopForMissingData(const std::string& what) {
    vorn::log("Error: %s; the game cannot run without it", what.c_str());
    // The window closes: whoever started the game is told why, not only the log.
    const std::string text = what + "; the game cannot run without it.";
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
    // Without an application instance, only the log and the message box happen, and nothing quits.
    if (vorn::Application* app = vorn::Application::instance()) {
        app->setExitStatus(1);
        app->quit();
    }
}
