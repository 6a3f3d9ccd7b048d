#include "platform/win32_shell.h"

#include "platform/message_box.h"
#include "platform/sdl_window.h"
#include "platform/utf8.h"
#include "platform/win32_library.h"

#include <SDL.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

thread_local DWORD lastError = 0;

std::string narrow(LPCWSTR wide) {
    std::string out;
    if (!wide) return out;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return out;
    out.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

// Copies a UTF-8 text into a wide buffer of MAX_PATH units; false when it does not fit.
bool widenInto(const std::string& text, LPWSTR out, int units) {
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0 || needed > units) return false;
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out, units);
    return true;
}

DWORD errorOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EISDIR:
        return ERROR_DIRECTORY_NOT_SUPPORTED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case ENOLCK:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EWOULDBLOCK:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The words for each number errorOf gives, and for those the calls report themselves.
const char* wordsFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "No such file or folder";
    case ERROR_PATH_NOT_FOUND:
        return "A part of the path is missing or no folder";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_GEN_FAILURE:
        return "The system failed to do it";
    case ERROR_SHARING_VIOLATION:
        return "In use by another program";
    case ERROR_NOT_SUPPORTED:
        return "Not supported by the file system";
    case ERROR_INVALID_PARAMETER:
        return "Invalid argument";
    case ERROR_DISK_FULL:
        return "No space left on the disk";
    case ERROR_ALREADY_EXISTS:
        return "Something is there already";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name or path too long";
    case ERROR_DIRECTORY_NOT_SUPPORTED:
        return "It is a folder, not a file";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "Too many levels of symbolic links";
    case ERROR_MOD_NOT_FOUND:
        return "The library, or one it needs, cannot be found or loaded";
    case ERROR_PROC_NOT_FOUND:
        return "The library has no function of that name";
    default:
        return nullptr;
    }
}

// One past the descriptor, so that no handle is null.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }

int descriptorOf(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1); }

// 0 when the folder and those above it are there, else the error that stopped it.
int makeFolders(const std::string& path) {
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        start = slash + 1;
    }
    return 0;
}

// Before anything else of the program runs, static constructors included,
// the standard streams are made what the rest of it takes them for. A
// program started with one closed (">&-") has its number free: the next
// file or pipe opened would take it, and whatever is written to standard
// output or error would go into that (a pipe that reads the log as
// signals, a saved file with log lines in it). A closed one is put on
// /dev/null instead, where writes vanish as on Windows without a console.
// And as on Windows, a write to a pipe whose reader has gone fails rather
// than ending the process; a handler, unlike ignoring the signal, is not
// passed on to programs started from here.
__attribute__((constructor(101))) void settleStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // It takes the lowest free number: this one, as those below are open.
        [[maybe_unused]] const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace

bool vornDecodeUtf8(const unsigned char* s, size_t n, size_t& i, char32_t& cp) {
    const unsigned char c = s[i];
    int extra = 0;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { ++i; return false; }
    if (i + static_cast<size_t>(extra) >= n) { ++i; return false; }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = s[i + static_cast<size_t>(k)];
        if ((cc & 0xC0) != 0x80) { i += static_cast<size_t>(k); return false; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    return true;
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path || folder != CSIDL_LOCAL_APPDATA) return E_FAIL;
    path[0] = 0;
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && h[0]) {
            home = h;
        } else {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
                home = found->pw_dir;
        }
        if (home.empty()) return E_FAIL;
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // On Windows this folder always exists; here it may not on a fresh account.
    if (const int error = makeFolders(base)) {
        SetLastError(errorOf(error));
        return HRESULT_FROM_WIN32(lastError);
    }
    if (!widenInto(base, path, MAX_PATH)) {
        path[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return HRESULT_FROM_WIN32(lastError);
    }
    return S_OK;
}

BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
    if (!path || !more) return FALSE;
    std::wstring joined(path);
    std::wstring tail(more);
    while (!tail.empty() && tail.front() == L'/') tail.erase(tail.begin());
    if (!joined.empty() && joined.back() != L'/' && !tail.empty()) joined += L'/';
    joined += tail;
    if (joined.size() + 1 > MAX_PATH) return FALSE;
    std::wmemcpy(path, joined.c_str(), joined.size() + 1);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    const std::string p = narrow(path);
    if (p.empty()) {
        lastError = ERROR_PATH_NOT_FOUND;
        return FALSE;
    }
    if (mkdir(p.c_str(), 0700) == 0) return TRUE;
    lastError = errno == EEXIST ? ERROR_ALREADY_EXISTS : errorOf(errno);
    return FALSE;
}

DWORD GetFileAttributesW(LPCWSTR name) {
    const std::string path = narrow(name);
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        SetLastError(path.empty() || errno == ENOENT ? ERROR_FILE_NOT_FOUND : errorOf(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE) {
    const std::string path = narrow(name);
    if (path.empty() || creation != OPEN_ALWAYS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool reads = (access & GENERIC_READ) != 0;
    const bool writes = (access & GENERIC_WRITE) != 0;
    const int mode = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    const int fd = ::open(path.c_str(), mode | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(errorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    if (shareMode == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        SetLastError(errorOf(error));
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(0);
    return handleOf(fd);
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ::close(descriptorOf(handle)) == 0 ? TRUE : FALSE;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A result code made of an error number has that number's words.
    const DWORD code = (messageId & 0xFFFF0000U) == 0x80070000U ? (messageId & 0xFFFFU) : messageId;
    const char* words = static_cast<HRESULT>(messageId) == E_FAIL ? "Unspecified error" : wordsFor(code);
    if (!words) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const std::string text = std::string(words) + "\r\n";
    if (text.size() + 1 > size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!buffer || !size) return FALSE;
    std::string name;
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    if (name.empty()) {
        if (const char* user = std::getenv("USER")) name = user;
    }
    if (name.empty()) return FALSE;
    const int needed = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    if (needed <= 0 || static_cast<DWORD>(needed) > *size) {
        *size = static_cast<DWORD>(needed > 0 ? needed : 0);
        return FALSE;
    }
    MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, buffer, static_cast<int>(*size));
    *size = static_cast<DWORD>(needed);
    return TRUE;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, INT) {
    // Values above 32 mean success, as the real call reports it.
    if (!file || (operation && std::strcmp(operation, "open") != 0)) return reinterpret_cast<HINSTANCE>(2);
    return SDL_OpenURL(file) == 0 ? reinterpret_cast<HINSTANCE>(42) : reinterpret_cast<HINSTANCE>(2);
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int bytes, LPWSTR wide, int units) {
    if (!text) return 0;
    const bool terminated = bytes < 0;
    const size_t n = terminated ? std::strlen(text) + 1 : static_cast<size_t>(bytes);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::u16string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        char32_t cp = 0;
        if (!vornDecodeUtf8(s, n, i, cp)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    const int count = static_cast<int>(out.size());
    if (units == 0 || !wide) return count;
    if (count > units) return 0;
    for (int k = 0; k < count; ++k) wide[k] = static_cast<WCHAR>(out[static_cast<size_t>(k)]);
    return count;
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int units, LPSTR text, int bytes, LPCSTR, LPBOOL) {
    if (!wide) return 0;
    const size_t n = units < 0 ? std::wcslen(wide) + 1 : static_cast<size_t>(units);
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = static_cast<char32_t>(wide[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            const char32_t low = static_cast<char32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    const int count = static_cast<int>(out.size());
    if (bytes == 0 || !text) return count;
    if (count > bytes) return 0;
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): as Windows, a terminator only when the input counted one
    std::memcpy(text, out.data(), out.size());
    return count;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool nobody = std::getenv("VORN_HEADLESS") || ((!display || !*display) && (!wayland || !*wayland));
    // A display that failed is behind whatever is said next: the reason
    // goes with the message, so that it is said once.
    std::string message = text ? text : "";
    if (!vornDisplayFailure().empty()) message += " (" + vornDisplayFailure() + ")";
    const bool error = (type & MB_ICONERROR) != 0;
    // An error is said on standard error as well, and before the box, which
    // waits for a person: whoever started the program from a terminal or a
    // script learns why it ended.
    if (error) std::fprintf(stderr, "%s: %s\n", caption ? caption : "", message.c_str());
    if (!nobody && vornShowMessageBox(error, caption ? caption : "", message.c_str())) return 1;
    if (!error) std::fprintf(stderr, "%s: %s\n", caption ? caption : "", message.c_str());
    return 1; // IDOK
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
