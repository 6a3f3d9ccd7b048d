#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vorn::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Path of a file inside the folder, as a string for the engine's file calls.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A path of exactly length characters under the folder, made of folders
// of at most 200 characters (a name may have 255); nothing is made.
std::string pathOfLength(const std::filesystem::path& under, std::size_t length);

// Writes bytes to a file, replacing it; for building fixtures.
void writeBytes(const std::string& path, const std::string& bytes);
// Reads a whole file as bytes; empty when it cannot be read.
std::string readBytes(const std::string& path);

// The TrueType font the game ships (DejaVu Sans Bold, which has a kerning
// table), relative to the source tree the tests run in.
inline constexpr const char* gameFont = "data/fonts/DejaVuSans-Bold.ttf";

} // namespace vorn::test
