#pragma once

// Internal to the platform layer: the device's linked shader program, kept
// between runs as the driver hands it out. Building the program from GLSL
// costs some 20 ms at every start, most of it the driver setting its
// compiler up; loading the kept binary costs about 2.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d3d9gl {

struct ProgramBinary {
    // The driver's name for the binary's format.
    std::uint32_t format = 0;
    std::vector<std::uint8_t> bytes;
};

// A fingerprint of the texts a binary was built from and for (the shader
// sources, the driver's name and version): a binary is only ever given back
// to the program and driver that made it.
std::uint64_t programKey(const std::vector<std::string>& texts);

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
