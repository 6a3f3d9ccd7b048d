/*
 * Implements Data, a malloc-backed byte buffer, and the file operations built on it. Reads open
 * only regular files and may stop at a byte limit. Writes go to a temporary file beside the
 * resolved link target, are flushed, then renamed over it, and the folder is synced afterwards;
 * removeLeftovers deletes such temporaries that a killed save left behind. append grows capacity
 * by doubling, and inflate passes zlib output through a scratch chunk into append. copyToNewFile
 * creates its target exclusively so it never overwrites, and DataReader walks a buffer by
 * position.
 */
#include "core/Data.h"

#include "core/Log.h"

#include "platform/regular_file.h"

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vorn {

namespace {

// The largest count a std::uint32_t holds; every size here stays at or below it, and append and
// inflate refuse growth past it.
constexpr std::uint32_t kMaxSize = 0xFFFFFFFFu;
// Bytes decoded per inflate pass into the scratch buffer before they are appended.
constexpr std::uint32_t kInflateChunk = 0x50000;

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// True only when the OS reports the descriptor's data stored; callers fflush first, since this
// syncs the descriptor and not stdio's buffer.
bool syncToDisk(FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(fileno(file)) == 0;
#endif
}

// Makes the rename itself durable; best effort, as not every file system
// lets a folder be opened for this.
void syncFolder([[maybe_unused]] const std::filesystem::path& folder) {
#ifndef _WIN32
    // An empty parent path means the current folder, as for a bare file name.
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

// Replaces an existing target in one step.
bool replaceFile(const std::string& from, const std::string& to, std::string* error) {
#ifdef _WIN32
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    *error = std::error_code(static_cast<int>(GetLastError()), std::system_category()).message();
    return false;
#else
    // On POSIX, rename swaps the name in one step, so readers see either the old file or the new
    // one, never a partial one.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = errnoText(errno);
    return false;
#endif
}

// Where a write to path lands: through symbolic links to the file they
// name, so that a link stays a link and its target is what is replaced.
// A dangling link gets its target made; a chain too long (a loop) is left
// as it is.
std::string linkTarget(const std::string& path) {
    std::filesystem::path at(path);
    std::error_code ec;
    // An error from symlink_status makes is_symlink false and ends the walk at the current path;
    // the hop bound stops a loop of links.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) break;
        // A relative link is resolved against the folder holding the link, e.g. dir/a pointing to
        // b gives dir/b.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();
}

// Whether a file name is one temporaryName gives: "<name>.<digits>.<digits>.tmp".
bool isTemporaryName(const std::string& name) {
    constexpr std::string_view suffix = ".tmp";
    // The name must be longer than ".tmp" and end with it.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::size_t end = name.size() - suffix.size();
    // Two digit runs are checked from the right: for "a.txt.12.3.tmp" the first pass checks "3",
    // the second "12", leaving "a.txt"; for "x.5.tmp" the second pass finds no dot and refuses.
    for (int part = 0; part < 2; ++part) {
        if (end == 0) return false;
        const std::size_t dot = name.rfind('.', end - 1);
        // A missing dot or an empty digit run, as in "a..tmp", refuses the name.
        if (dot == std::string::npos || dot + 1 == end) return false;
        for (std::size_t i = dot + 1; i < end; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
        }
        end = dot;
    }
    // Something must come before both digit runs, so ".1.2.tmp" is refused.
    return end > 0;
}

std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = static_cast<int>(::getpid());
#endif
    // The process id and an atomic per-process counter keep names distinct across processes and
    // across concurrent calls in one process.
    return target + "." + std::to_string(pid) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
}

// Writes the bytes to a new temporary file beside target, flushed to disk:
// its name, or empty (error saying why, and nothing left behind) when that
// failed. Only a regular file is written: a named pipe of that name would
// hold the save up until something read it.
std::string writeTemporary(const std::string& target, const std::uint8_t* bytes, std::uint32_t size,
                           std::string* error) {
    std::string temporary = temporaryName(target);
    FILE* file = vornOpenRegularFileForWriting(temporary.c_str(), false);
    if (!file) {
        *error = errno == EINVAL || errno == ENXIO ? "not a regular file" : errnoText(errno);
        return {};
    }
    // A zero size skips fwrite, so an empty buffer with a null data pointer still yields an empty
    // file.
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    ok = ok && std::fflush(file) == 0 && syncToDisk(file);
    // errno is saved before fclose, which may overwrite it, so the reported cause is the first
    // failure.
    int failure = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        // A failed temporary is removed, so a failure leaves nothing beside the target.
        std::remove(temporary.c_str());
        *error = errnoText(failure != 0 ? failure : EIO);
        return {};
    }
    return temporary;
}

} // namespace

// free matches both malloc and calloc, the two allocators allocate uses.
void Data::Free::operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }

Data::Block Data::allocate(std::uint32_t size, bool zeros) {
    // calloc gives zeroed blocks directly instead of malloc followed by a memset.
    void* bytes = zeros ? std::calloc(size, 1) : std::malloc(size);
    if (bytes == nullptr) throw std::bad_alloc();
    return Block(static_cast<std::uint8_t*>(bytes));
}

Data::Data(std::uint32_t size) {
    if (size == 0) return;
    data_ = allocate(size, false);
    size_ = size;
    capacity_ = size;
}

Data Data::zeroed(std::uint32_t size) {
    Data data;
    if (size == 0) return data;
    data.data_ = allocate(size, true);
    data.size_ = size;
    data.capacity_ = size;
    return data;
}

Data Data::adopt(void* bytes, std::uint32_t size) {
    Data data;
    // The block is wrapped before the checks, so a non-null block handed over with size 0 is still
    // freed when the empty result returns.
    Block block(static_cast<std::uint8_t*>(bytes));
    if (!block || size == 0) return data;
    data.data_ = std::move(block);
    data.size_ = size;
    data.capacity_ = size;
    return data;
}

Data::Data(const void* bytes, std::uint32_t size) {
    // Null bytes or size 0 give an empty buffer with no allocation; capacity equals size for a
    // copy.
    if (size == 0 || bytes == nullptr) return;
    data_ = allocate(size, false);
    std::memcpy(data_.get(), bytes, size);
    size_ = size;
    capacity_ = size;
}

// Only size_ bytes are copied, so the copy's capacity is the source's size, not its capacity.
Data::Data(const Data& other) : Data(other.data_.get(), other.size_) {}

Data::Data(Data&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Data& Data::operator=(const Data& other) {
    if (this != &other) {
        // Copying first and then moving leaves *this unchanged when the copy's allocation throws.
        Data copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Data Data::readFile(const std::string& path) {
    return readFile(path.c_str());
}

Data Data::readFile(const char* path) {
    if (path == nullptr) return Data();
    // kMaxSize as the limit means no cap; in that form, files larger than it are refused rather
    // than cut.
    return readFile(std::string(path), kMaxSize, nullptr);
}

Data Data::readFile(const std::string& name, std::uint32_t limit, bool* cut) {
    Data result;
    if (cut) *cut = false;
    const char* path = name.c_str();
    long long fileSize = 0;
    // A directory would read as garbage or fail late, and a named pipe
    // would block the caller: only regular files are read.
    FILE* file = vornOpenRegularFileStream(path, &fileSize);
    if (!file) {
        log("File not found: %s", path);
        return result;
    }
    // Only the uncapped form refuses an oversized file; with an explicit limit, a file of 5000
    // bytes and limit 1000 reads 1000 bytes and sets *cut.
    if (fileSize < 0 || (fileSize > static_cast<long long>(kMaxSize) && limit == kMaxSize)) {
        std::fclose(file);
        log("File too large: %s", path);
        return result;
    }
    if (fileSize > static_cast<long long>(limit)) {
        fileSize = limit;
        if (cut) *cut = true;
    }
    const auto expected = static_cast<std::uint32_t>(fileSize);
    if (expected > 0) {
        Block bytes = allocate(expected, false);
        const size_t got = std::fread(bytes.get(), 1, expected, file);
        // A read error discards the bytes and returns empty data, as does a read of zero bytes.
        if (std::ferror(file)) {
            log("Can't read: %s [%s]", path, errnoText(errno).c_str());
        } else if (got > 0) {
            // A file that shrank since it was measured gives what is there.
            result.data_ = std::move(bytes);
            result.size_ = static_cast<std::uint32_t>(got);
        }
    }
    std::fclose(file);
    return result;
}

bool Data::writeFile(const std::string& path) const {
    return writeFile(path.c_str());
}

bool Data::writeFile(const char* path) const {
    if (path == nullptr || *path == '\0') {
        log("Can't write: %s [%s]", "", "empty path");
        return false;
    }
    // The temporary file goes beside the file replaced, so that the rename
    // stays on one file system.
    const std::string target = linkTarget(path);
    std::string error;
    const std::string temporary = writeTemporary(target, data_.get(), size_, &error);
    if (temporary.empty()) {
        log("Can't write: %s [%s]", path, error.c_str());
        return false;
    }
    std::string renameError;
    // The rename happens only after the temporary is fully on disk, so the old file stays whole
    // until the swap.
    if (!replaceFile(temporary, target, &renameError)) {
        std::remove(temporary.c_str());
        log("Can't write: %s [%s]", path, renameError.c_str());
        return false;
    }
    // Syncing the folder after the rename makes the new name itself survive a crash.
    syncFolder(std::filesystem::path(target).parent_path());
    return true;
}

bool Data::canWrite(const std::string& path) {
    if (path.empty()) {
        log("Can't write: %s [%s]", "", "empty path");
        return false;
    }
    // One newline byte exercises the same create, write and sync path that writeFile takes.
    const std::uint8_t byte = '\n';
    std::string error;
    const std::string temporary = writeTemporary(linkTarget(path), &byte, 1, &error);
    if (temporary.empty()) {
        log("Can't write: %s [%s]", path.c_str(), error.c_str());
        return false;
    }
    std::remove(temporary.c_str());
    return true;
}

int Data::removeLeftovers(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    // Iteration stops at the first error from opening or advancing, so a missing folder returns 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // Links and folders of that name are no temporary files of ours.
        if (!isTemporaryName(name) || !it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        std::error_code gone;
        // remove returns false with no error when the file is already gone, which logs nothing.
        if (std::filesystem::remove(it->path(), gone)) {
            log("Removed %s, left by a save that was cut short", it->path().string().c_str());
            ++removed;
        } else if (gone) {
            log("Can't remove %s [%s]", it->path().string().c_str(), gone.message().c_str());
        }
    }
    return removed;
}

Data::NewCopy Data::copyToNewFile(const std::string& from, const std::string& to) {
    FILE* source = vornOpenRegularFileStream(from.c_str());
    if (!source) {
        const int error = errno;
        log("Can't copy: %s [%s]", from.c_str(), error == EINVAL ? "not a regular file" : errnoText(error).c_str());
        return NewCopy::Failed;
    }
#ifdef _WIN32
    const int fd = _open(to.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
#endif
    // With O_CREAT and O_EXCL, open fails with EEXIST when anything exists at to, so no existing
    // file is ever replaced.
    if (fd < 0) {
        const int error = errno;
        std::fclose(source);
        if (error == EEXIST) return NewCopy::NameTaken;
        log("Can't write: %s [%s]", to.c_str(), errnoText(error).c_str());
        return NewCopy::Failed;
    }
#ifdef _WIN32
    FILE* target = _fdopen(fd, "wb");
#else
    FILE* target = ::fdopen(fd, "wb");
#endif
    if (!target) {
        const int error = errno;
#ifdef _WIN32
        _close(fd);
#else
        ::close(fd);
#endif
        std::fclose(source);
        // The file was created by this call, so removing it leaves no empty copy behind.
        std::remove(to.c_str());
        log("Can't write: %s [%s]", to.c_str(), errnoText(error).c_str());
        return NewCopy::Failed;
    }
    // The copy runs in 65536-byte chunks rather than reading the whole source into memory.
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    int error = 0;
    while (ok) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, target) != got) {
            ok = false;
            error = errno;
        }
        // A short read means end of file or an error, and ferror tells which; either way the loop
        // ends.
        if (got < buffer.size()) {
            if (std::ferror(source)) {
                ok = false;
                error = errno;
            }
            break;
        }
    }
    // The copy counts as made only once it is flushed from stdio and synced to storage.
    ok = ok && std::fflush(target) == 0 && syncToDisk(target);
    if (!ok && error == 0) error = errno;
    if (std::fclose(target) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::fclose(source);
    if (!ok) {
        std::remove(to.c_str());
        log("Can't write: %s [%s]", to.c_str(), errnoText(error != 0 ? error : EIO).c_str());
        return NewCopy::Failed;
    }
    // Syncing the folder makes the new name durable, as writeFile does.
    syncFolder(std::filesystem::path(to).parent_path());
    return NewCopy::Made;
}

void Data::append(const void* bytes, std::uint32_t n) {
    if (n == 0) return;
    // Checked as a subtraction so size_ + n cannot wrap; e.g. size_ 0xFFFFFFF0 with n 0x20 throws.
    if (n > kMaxSize - size_) throw std::length_error("vorn::Data exceeds 4 GiB");
    const std::uint32_t needed = size_ + n;
    if (needed > capacity_) {
        // Growth runs in 64 bits so doubling cannot wrap: from capacity 0, appending 300 bytes
        // tries 256, then 512; a doubled value past kMaxSize is clamped to it.
        std::uint64_t grown = capacity_ == 0 ? 256 : std::uint64_t(capacity_) * 2;
        while (grown < needed) grown *= 2;
        const auto newCapacity = static_cast<std::uint32_t>(grown > kMaxSize ? kMaxSize : grown);
        Block block = allocate(newCapacity, false);
        if (size_ > 0) std::memcpy(block.get(), data_.get(), size_);
        // bytes may point into the old block, so copy before it is freed.
        std::memcpy(block.get() + size_, bytes, n);
        data_ = std::move(block);
        capacity_ = newCapacity;
        size_ = needed;
        return;
    }
    // memmove tolerates bytes that overlap this buffer's own storage.
    std::memmove(data_.get() + size_, bytes, n);
    size_ = needed;
}

std::string Data::toString() const {
    if (size_ == 0) return std::string();
    const auto* begin = reinterpret_cast<const char*>(data_.get());
    const void* nul = std::memchr(begin, 0, size_);
    // Text stops at the first NUL: bytes "ab\0c" give "ab", and without a NUL all size_ bytes are
    // used.
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : size_;
    return std::string(begin, length);
}

int Data::inflate(const Data& source, std::uint32_t limit) {
    z_stream stream{};
    // zlib declares next_in non-const, but inflate only reads from it.
    stream.next_in = const_cast<Bytef*>(source.data());
    stream.avail_in = source.size();
    // 31: a 32 KiB window and the gzip wrapper only.
    if (inflateInit2(&stream, 31) != Z_OK) {
        log("Can't inflate gzip data [%s]", stream.msg ? stream.msg : "initialisation failed");
        return 0;
    }
    auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kInflateChunk);
    int result = Z_OK;
    std::string failure;
    std::uint32_t appended = 0;
    for (;;) {
        stream.next_out = scratch.get();
        stream.avail_out = kInflateChunk;
        result = ::inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR means no progress was possible, which here means the input ended mid-stream.
        if (result != Z_OK && result != Z_STREAM_END) {
            failure = result == Z_BUF_ERROR ? "truncated input" : (stream.msg ? stream.msg : "corrupt input");
            break;
        }
        const std::uint32_t produced = kInflateChunk - stream.avail_out;
        // Checked before append, which would throw length_error rather than return 0.
        if (produced > kMaxSize - size_) {
            failure = "output exceeds 4 GiB";
            break;
        }
        // appended never exceeds limit, so limit - appended cannot wrap; a chunk that would cross
        // the limit is dropped whole, e.g. limit 100 with 60 appended and 50 produced appends
        // nothing more.
        if (produced > limit - appended) {
            failure = "output exceeds " + std::to_string(limit) + " bytes";
            break;
        }
        appended += produced;
        append(scratch.get(), produced);
        if (result == Z_STREAM_END) break;
        // A pass that left output room without reaching the stream end had used up all the input.
        if (stream.avail_out != 0) {
            // The input ran out before the end of the stream.
            failure = "truncated input";
            break;
        }
    }
    // inflateEnd runs on every path out of the loop, freeing zlib's state.
    inflateEnd(&stream);
    if (!failure.empty()) {
        log("Can't inflate gzip data [%s]", failure.c_str());
        return 0;
    }
    return 1;
}

void Data::readLoaded(std::unique_ptr<ReadRequest> request, const void* bytes, std::uint32_t n) {
    // The bytes are copied into a fresh buffer, and the request is destroyed when this returns,
    // after the callback.
    Data data(bytes, n);
    request->completion(data);
}

void Data::readFailed(std::unique_ptr<ReadRequest> request) {
    Data data;
    request->completion(data);
}

std::uint32_t DataReader::read(void* destination, std::uint32_t n) {
    if (atEnd()) return 0;
    const std::uint32_t left = data_->size() - position_;
    // Clamped to what remains: with size 10, position 7 and n 5, three bytes are copied and
    // position becomes 10.
    const std::uint32_t count = n < left ? n : left;
    std::memcpy(destination, data_->data() + position_, count);
    position_ += count;
    return count;
}

} // namespace vorn
