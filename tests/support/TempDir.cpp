/*
 * Makes a fresh folder named from a mkdtemp pattern under the system's temporary folder and
 * removes it with everything in it on destruction. Beside it are helpers that build a path string
 * of an exact length and write or read whole files as raw bytes.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vorn::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
    // mkdtemp fills in the trailing Xs in place, so pattern holds the folder's real name
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string pathOfLength(const std::filesystem::path& under, std::size_t length) {
    std::string path = under.string();
    if (path.size() + 2 > length) throw std::invalid_argument("the folder's own path is that long already");
    while (path.size() < length) {
        // Never a name of one character at the end, nor an empty one.
        std::size_t name = std::min<std::size_t>(200, length - path.size() - 1);
        // A leftover of one character would leave room only for "/" and an empty name, so this
        // piece gives one up. For example, with 202 characters left this gives 199 characters,
        // then "/d".
        if (length - path.size() - 1 - name == 1) --name;
        path += "/" + std::string(name, 'd');
    }
    return path;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace vorn::test
