/*
 * Answers the engine's questions to Windows through one instance made on first use and never
 * deleted: display state passed on to the window, UTF-8 and UTF-16 conversion, per-user folders,
 * names and a clock. writableFolder converts names with utf8ToUtf16 and utf16ToUtf8 and explains
 * failures with errorText. The folder namer is held atomically, so one thread can register it
 * while another asks for the running folder name. Test hooks replace the clock and desktop size,
 * and resetForTests puts those, the window and full screen back to their defaults.
 */
#include "core/Platform.h"

#include "core/Window.h"

#include "platform/win32.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

Platform* Platform::instance() {
    static Platform* platform = new Platform();
    return platform;
}

void Platform::resetForTests() {
    Platform* platform = instance();
    platform->window_ = nullptr;
    platform->fullscreen_ = true;
    platform->testClock_ = nullptr;
    platform->testDesktopSize_ = {0.0f, 0.0f};
}

void Platform::setWindow(Window* window) { window_ = window; }

void Platform::setFullscreen(bool fullscreen) {
    // An unchanged mode returns here, so the window is only told of real changes, and only when
    // one is set.
    if (fullscreen == fullscreen_) return;
    fullscreen_ = fullscreen;
    if (window_) window_->setFullscreen(fullscreen);
}

glm::vec2 Platform::desktopSize() const {
    // The test size counts only when both sides are positive: a zero in either one falls back to
    // the real desktop.
    if (testDesktopSize_.x > 0.0f && testDesktopSize_.y > 0.0f) return testDesktopSize_;
    RECT rect{};
    if (!GetWindowRect(GetDesktopWindow(), &rect)) return {0.0f, 0.0f};
    return {static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
}

// A 1920 by 1080 desktop is large; 1920 by 1050 is not.
bool Platform::isLargeScreen() const { return desktopSize().y >= 1080.0f; }

std::string Platform::utf16ToUtf8(const std::wstring& text) const {
    if (text.empty()) return {};
    const int units = static_cast<int>(text.size());
    // The first call, with no output buffer, only measures; the second fills a string of exactly
    // that size. The length is passed explicitly, so no terminating NUL is counted or stored.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    // A failed conversion gives the same empty result as empty input.
    if (bytes <= 0) return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring Platform::utf8ToUtf16(const std::string& text) const {
    if (text.empty()) return {};
    const int bytes = static_cast<int>(text.size());
    // Measured first and then filled, as in utf16ToUtf8; a failure gives an empty string.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
    if (units <= 0) return {};
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, out.data(), units);
    return out;
}

void Platform::openURL(const std::string& url) const {
    // Only web addresses reach the desktop's handler: anything else could
    // name a local program or document.
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!web) return;
    ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string Platform::platformName() const {
#ifdef _WIN32
    return "win";
#else
    return "linux";
#endif
}

std::string Platform::appFolderName() const { return {}; }

std::string Platform::deviceName() const { return {}; }

std::vector<std::string> Platform::preferredLanguages() const { return {}; }

std::string Platform::writableFolder(const std::string& name, std::string* why) const {
    std::string unused;
    // Without a caller's string the reason goes to a local one, so the steps below can set it
    // unconditionally; cleared first, so a success leaves it empty.
    std::string& reason = why ? *why : unused;
    reason.clear();
    // MAX_PATH units are 16 KiB here: kept off the stack of whichever thread asks.
    std::vector<WCHAR> path(MAX_PATH, L'\0');
    const HRESULT found = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path.data());
    if (FAILED(found)) {
        reason = "the folder for the user's application data could not be had (" +
                 errorText(static_cast<std::uint32_t>(found)) + ")";
        return {};
    }
    const std::string base = utf16ToUtf8(path.data());
    if (!PathAppendW(path.data(), utf8ToUtf16(name).c_str())) {
        reason = base + "/" + name + " is a longer path than the system takes";
        return {};
    }
    std::string folder = utf16ToUtf8(path.data());
    // ERROR_ALREADY_EXISTS is accepted here, but a file of that name reports it too, so the
    // attributes are checked next.
    if (!CreateDirectoryW(path.data(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        reason = folder + " could not be made (" + errorText(GetLastError()) + ")";
        return {};
    }
    const DWORD attributes = GetFileAttributesW(path.data());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = folder + " could not be made (" + errorText(GetLastError()) + ")";
        return {};
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = folder + " is a file, not a folder";
        return {};
    }
    return folder;
}

std::string Platform::errorText(std::uint32_t code) const {
    char text[512] = {};
    // n is the number of characters written, 0 on failure, which leaves words empty and gives
    // "error N".
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string words(text, n);
    // A sentence of its own there, a part of one here.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(code) : words;
}

// The release store pairs with the acquire loads below, so a reader on another thread sees the
// namer fully set up.
void Platform::setDataFolderNamer(DataFolderNamer* namer) { namer_.store(namer, std::memory_order_release); }

std::string Platform::runningDataFolderName() const {
    DataFolderNamer* namer = namer_.load(std::memory_order_acquire);
    return namer ? namer->dataFolderName() : std::string();
}

std::string Platform::dataFolder() const {
    DataFolderNamer* namer = namer_.load(std::memory_order_acquire);
    // With no namer registered, appFolderName's name is used instead.
    return writableFolder(namer ? namer->dataFolderName() : appFolderName());
}

std::string Platform::userName() const {
    WCHAR name[257] = {};
    DWORD size = 257;
    // A failed call leaves the name empty, which becomes "Player".
    if (!GetUserNameW(name, &size)) name[0] = 0;
    const std::string text = utf16ToUtf8(name);
    return text.empty() ? "Player" : text;
}

std::uint32_t Platform::millisecondsSinceStart() const {
    // An empty std::function tests false, so setting an empty clock restores the real one.
    if (testClock_) return testClock_();
    // A monotonic clock: the time of day jumps when somebody sets it.
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Only the low 32 bits are kept, so the count wraps after 4,294,967,296 ms (about 49.7 days)
    // and then starts again from 0.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void Platform::exitHook() const {}

void Platform::setClockForTesting(std::function<std::uint32_t()> clock) { testClock_ = std::move(clock); }

void Platform::setDesktopSizeForTesting(const glm::vec2& size) { testDesktopSize_ = size; }

} // namespace vorn
