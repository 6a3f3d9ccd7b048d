#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// Windows has no named pipes or devices among ordinary paths: what opens
// by name is looked at only after opening, as here.
int openChecked(const char* path, int flags, long long* size) {
    const int fd = _open(path, flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return -1;
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        const int error = (st.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : EINVAL;
        _close(fd);
        errno = error;
        return -1;
    }
    if (size) *size = static_cast<long long>(st.st_size);
    return fd;
}

FILE* streamOf(int fd, const char* mode) {
    FILE* file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

#else

int openChecked(const char* path, int flags, long long* size) {
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Reads and writes of the file itself may block as they ordinarily do.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (size) *size = static_cast<long long>(st.st_size);
    return fd;
}

FILE* streamOf(int fd, const char* mode) {
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

#endif

} // namespace

int vornOpenRegularFile(const char* path, long long* size) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
#ifdef _WIN32
    return openChecked(path, _O_RDONLY, size);
#else
    return openChecked(path, O_RDONLY, size);
#endif
}

FILE* vornOpenRegularFileStream(const char* path, long long* size) {
    const int fd = vornOpenRegularFile(path, size);
    return fd < 0 ? nullptr : streamOf(fd, "rb");
}

FILE* vornOpenRegularFileForWriting(const char* path, bool append) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
#ifdef _WIN32
    const int fd = openChecked(path, _O_WRONLY | _O_CREAT | (append ? _O_APPEND : _O_TRUNC), nullptr);
#else
    // O_TRUNC leaves anything but a regular file alone, so it may come
    // before the look at what was opened.
    const int fd = openChecked(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), nullptr);
#endif
    return fd < 0 ? nullptr : streamOf(fd, append ? "ab" : "wb");
}
