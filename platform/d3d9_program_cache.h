#pragma once

// Internal to the platform layer: the device's linked shader program, kept
// between runs as the driver hands it out. Building the program from GLSL
// costs some 20 ms at every start, most of it the driver setting its
// compiler up; loading the kept binary costs about 2.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace d3d9gl {

struct ProgramBinary {
    // The driver's name for the binary's format.
    std::uint32_t format = 0;
    std::vector<std::uint8_t> bytes;
};

// Everything a linked binary depends on. The driver bakes the attribute
// bindings into it, and a program built by other code may link differently
// in ways no text shows, so the build that linked it counts too.
struct ProgramLink {
    std::vector<std::string> shaders;
    // Each attribute's name and the location bound to it before linking.
    std::vector<std::pair<std::string, std::uint32_t>> attributes;
    // Raised by hand whenever the program is put together differently in a
    // way the sources and bindings do not show.
    std::uint32_t layoutVersion = 0;
    // The driver's vendor, renderer and version.
    std::vector<std::string> driver;
    // The running build, as buildIdentity() tells it.
    std::string build;
};

// A fingerprint of a link: a binary is only ever given back to the build,
// bindings, sources and driver that made it.
std::uint64_t programKey(const ProgramLink& link);

// The running build: the ELF build-id of the module that holds this code,
// else that file's size and modification time; empty when neither can be
// read, and then no binary is kept or taken.
std::string buildIdentity();

// The file: $XDG_CACHE_HOME/vorn/d3d9-program.bin, else ~/.cache/...;
// empty when neither folder is known.
std::string programCachePath();

// The binary stored in a file's bytes for key; nothing when the bytes are
// not such a file, were made for another key, or were damaged.
std::optional<ProgramBinary> parseProgramCache(const std::uint8_t* bytes, std::size_t size, std::uint64_t key);
std::vector<std::uint8_t> encodeProgramCache(const ProgramBinary& binary, std::uint64_t key);

// Reads the file at path (at most a megabyte); nothing when it is missing,
// unreadable or not a binary for key.
std::optional<ProgramBinary> readProgramCache(const std::string& path, std::uint64_t key);
// Replaces the file atomically, making its folder; false (and a line on
// standard error) when that fails, and the old file stays.
bool writeProgramCache(const std::string& path, const ProgramBinary& binary, std::uint64_t key);

} // namespace d3d9gl
