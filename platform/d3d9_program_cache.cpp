/*
 * Keeps a linked shader program binary on disk between runs under a key that fingerprints
 * everything the link depends on. programKey hashes the link's inputs, including buildIdentity,
 * which finds the loaded module holding this code through dl_iterate_phdr and takes its GNU
 * build-id note, else the file's size and modification time. encodeProgramCache lays out a 32-byte
 * little-endian header (magic, key, format, length, payload checksum) before the payload, and
 * parseProgramCache accepts only bytes that match it exactly. readProgramCache caps what it reads
 * at kMaxFileSize. writeProgramCache writes a temporary file, syncs it and renames it over the old
 * one.
 */
#include "platform/d3d9_program_cache.h"

#include "platform/regular_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace d3d9gl {

namespace {

constexpr char kMagic[8] = {'V', 'R', 'N', 'G', 'L', 'P', 'B', '1'};
// Magic, key, format, length, checksum of the binary.
constexpr std::size_t kHeaderSize = 8 + 8 + 4 + 4 + 8;
// A file is at most 1 MiB, header included; writeProgramCache refuses payloads above kMaxFileSize
// - kHeaderSize so that every file it writes can be read back.
constexpr std::size_t kMaxFileSize = 1u << 20;

// FNV-1a over the bytes, continuing from hash so that calls can be chained. It detects damage to
// the file; it is not a cryptographic digest.
std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t size, std::uint64_t hash = 14695981039346656037ull) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Appends the low bytes bytes of value, least significant first: put(out, 0x0102, 4) appends 02 01
// 00 00. get reads the same order back.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

// The module whose loaded segments hold an address, and what it tells of
// its build.
struct BuildSearch {
    ElfW(Addr) address = 0;
    std::string identity;
};

// Two lowercase digits per byte, high nibble first, so the byte 0x3a gives "3a".
std::string hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The GNU build-id among the notes of one loaded segment; empty without one.
std::string buildIdNote(const std::uint8_t* notes, std::size_t size, std::size_t alignment) {
    // Note names and descriptions are each padded to the segment's note alignment; with alignment
    // 4, a name of 4 bytes takes 4 and a description of 20 takes 20.
    const auto padded = [alignment](std::size_t n) { return (n + alignment - 1) / alignment * alignment; };
    std::size_t at = 0;
    while (at < size && size - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof header);
        const std::size_t name = at + sizeof header;
        const std::size_t description = name + padded(header.n_namesz);
        // A note whose name or description would run past the segment ends the walk, so a
        // malformed note is never read beyond size.
        if (description > size || header.n_descsz > size - description) break;
        // n_namesz counts the terminating zero, so a GNU note has a name of exactly 4 bytes: "GNU"
        // and its zero.
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0 &&
            header.n_descsz > 0) {
            return hex(notes + description, header.n_descsz);
        }
        at = description + padded(header.n_descsz);
    }
    return {};
}

// Called by dl_iterate_phdr for each loaded module: returning 0 moves on to the next, returning 1
// stops the walk once the module whose loaded segments contain search->address is found.
int findBuild(dl_phdr_info* module, std::size_t, void* data) {
    auto* search = static_cast<BuildSearch*>(data);
    bool holds = false;
    for (ElfW(Half) i = 0; i < module->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[i];
        const ElfW(Addr) start = module->dlpi_addr + segment.p_vaddr;
        // Written as address - start < p_memsz so that the unsigned subtraction cannot wrap: it
        // runs only once address >= start holds.
        holds = segment.p_type == PT_LOAD && search->address >= start && search->address - start < segment.p_memsz;
    }
    if (!holds) return 0;
    for (ElfW(Half) i = 0; i < module->dlpi_phnum && search->identity.empty(); ++i) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[i];
        if (segment.p_type == PT_NOTE) {
            search->identity = buildIdNote(reinterpret_cast<const std::uint8_t*>(module->dlpi_addr + segment.p_vaddr),
                                           segment.p_memsz, segment.p_align == 8 ? 8 : 4);
        }
    }
    if (search->identity.empty()) {
        // Linked without a build-id: the file a new build replaces.
        const char* file = module->dlpi_name && module->dlpi_name[0] ? module->dlpi_name : "/proc/self/exe";
        struct stat status {};
        if (::stat(file, &status) == 0) {
            // Size plus modification time down to nanoseconds: a rebuilt file almost always
            // differs in one of them. When stat fails the identity stays empty.
            search->identity = "file " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) +
                               "." + std::to_string(status.st_mtim.tv_nsec);
        }
    }
    return 1;
}

} // namespace

std::uint64_t programKey(const ProgramLink& link) {
    // Starts from the hash of no bytes, that is the initial value, so the chained adds below hash
    // the whole run of fields as one sequence.
    std::uint64_t hash = fnv1a(nullptr, 0);
    // Each text ends with a zero and each field starts with its name, so
    // that no two links give the same run of bytes.
    const auto add = [&hash](const std::string& text) {
        // Hashing size() + 1 bytes takes in the terminating zero, so shaders {"ab"} hash
        // "shader\0ab\0" while {"a", "b"} hash "shader\0a\0shader\0b\0".
        hash = fnv1a(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1, hash);
    };
    for (const std::string& shader : link.shaders) {
        add("shader");
        add(shader);
    }
    for (const auto& [name, location] : link.attributes) {
        add("attribute");
        add(name);
        add(std::to_string(location));
    }
    add("layout");
    add(std::to_string(link.layoutVersion));
    for (const std::string& text : link.driver) {
        add("driver");
        add(text);
    }
    add("build");
    add(link.build);
    return hash;
}

std::string buildIdentity() {
    // The code does not change while it runs.
    static const std::string identity = [] {
        BuildSearch search;
        // The address of this very function lies in the module whose build is wanted, whether that
        // is the program itself or a shared library.
        search.address = reinterpret_cast<ElfW(Addr)>(&buildIdentity);
        dl_iterate_phdr(findBuild, &search);
        return search.identity;
    }();
    return identity;
}

std::string programCachePath() {
    std::string folder;
    // Only absolute paths are taken; an empty or relative XDG_CACHE_HOME falls through to HOME,
    // and a relative HOME gives no path at all.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        folder = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folder = std::string(home) + "/.cache";
    } else {
        return {};
    }
    return folder + "/vorn/d3d9-program.bin";
}

std::optional<ProgramBinary> parseProgramCache(const std::uint8_t* bytes, std::size_t size, std::uint64_t key) {
    if (bytes == nullptr || size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        get(bytes + 8, 8) != key) {
        return std::nullopt;
    }
    const std::uint64_t length = get(bytes + 20, 4);
    // The length must account for every byte after the header: a payload of 100 bytes means a file
    // of exactly 132, so both truncated files and files with trailing bytes are refused. An empty
    // payload is refused too.
    if (length == 0 || length != size - kHeaderSize) {
        return std::nullopt;
    }
    const std::uint8_t* payload = bytes + kHeaderSize;
    if (fnv1a(payload, length) != get(bytes + 24, 8)) {
        return std::nullopt;
    }
    ProgramBinary binary;
    binary.format = static_cast<std::uint32_t>(get(bytes + 16, 4));
    binary.bytes.assign(payload, payload + length);
    return binary;
}

std::vector<std::uint8_t> encodeProgramCache(const ProgramBinary& binary, std::uint64_t key) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put(out, key, 8);
    put(out, binary.format, 4);
    put(out, binary.bytes.size(), 4);
    put(out, fnv1a(binary.bytes.data(), binary.bytes.size()), 8);
    out.insert(out.end(), binary.bytes.begin(), binary.bytes.end());
    return out;
}

std::optional<ProgramBinary> readProgramCache(const std::string& path, std::uint64_t key) {
    if (path.empty()) return std::nullopt;
    const int file = vornOpenRegularFile(path.c_str());
    if (file < 0) return std::nullopt;
    // One byte more than the limit, so that a file too large to be kept shows up as size >
    // kMaxFileSize rather than being cut short quietly.
    std::vector<std::uint8_t> bytes(kMaxFileSize + 1);
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t got = ::read(file, bytes.data() + size, bytes.size() - size);
        // A read cut short by a signal is retried; end of file or any other error ends the loop
        // with what has arrived, and parsing then decides.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(file);
    if (size > kMaxFileSize) return std::nullopt;
    return parseProgramCache(bytes.data(), size, key);
}

bool writeProgramCache(const std::string& path, const ProgramBinary& binary, std::uint64_t key) {
    if (path.empty() || binary.bytes.empty() || binary.bytes.size() > kMaxFileSize - kHeaderSize) return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // The process id in the temporary's name keeps two processes writing at once from sharing one
    // temporary, and renaming within the same folder replaces the file atomically.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    const std::vector<std::uint8_t> bytes = encodeProgramCache(binary, key);
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = file >= 0;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t put = ::write(file, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) written += static_cast<std::size_t>(put);
    }
    // Synced before the rename, so that after a crash the path holds either the old file or the
    // whole new one.
    ok = ok && ::fsync(file) == 0;
    // Closed even after a failed write, and a failing close fails the whole write.
    if (file >= 0) ok = ::close(file) == 0 && ok;
    // The rename happens only when every step before it succeeded, so a partial temporary never
    // replaces the old file.
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "d3d9: can't keep the program binary in %s: %s\n", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace d3d9gl
