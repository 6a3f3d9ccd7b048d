// The per-user data folder at the length of paths the system takes: a
// folder thousands of characters deep is that folder, and one deeper than
// the system takes is refused with the reason, never exchanged for another
// folder (the data home itself, or one under the working folder) where the
// player's files are not.
#include "core/Platform.h"

#include "platform/win32.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vorn::Platform;
using vorn::test::pathOfLength;
using vorn::test::TempDir;
namespace fs = std::filesystem;

constexpr const char* kName = "VoyaluneMahjong";

std::wstring wide(const std::string& text) { return Platform::instance()->utf8ToUtf16(text); }

// The data home under a folder of the test's own, which is also the
// working folder: whatever lands in either is seen.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(work.path()); }

    void useDataHome(const std::string& path) const { setenv("XDG_DATA_HOME", path.c_str(), 1); }

    // Whatever is named as the folder, under the test's folders.
    std::vector<std::string> namedAsTheFolder() const {
        std::vector<std::string> found;
        for (const fs::path& top : {root.path(), work.path()}) {
            for (const auto& entry : fs::recursive_directory_iterator(top)) {
                if (entry.path().filename() == kName) found.push_back(entry.path().string());
            }
        }
        return found;
    }

    TempDir root;
    TempDir work;
};

struct Depth {
    std::size_t homeLength;
};

void PrintTo(const Depth& d, std::ostream* os) { *os << d.homeLength << " characters"; }

class DeepDataFolder : public DataFolder, public testing::WithParamInterface<Depth> {};

// Windows' own 260 units sent a data home of 244 characters or more to
// another folder: its own, or one under the working folder.
TEST_P(DeepDataFolder, IsTheFolderUnderTheDataHome) {
    const std::string home = pathOfLength(root.path(), GetParam().homeLength);
    useDataHome(home);

    // The layer's calls as the engine makes them, each taking the whole path.
    std::vector<WCHAR> path(MAX_PATH, L'\0');
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path.data()), S_OK);
    EXPECT_EQ(Platform::instance()->utf16ToUtf8(path.data()), home);
    ASSERT_TRUE(PathAppendW(path.data(), wide(kName).c_str()));
    EXPECT_TRUE(CreateDirectoryW(path.data(), nullptr));
    EXPECT_EQ(GetFileAttributesW(path.data()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    std::string why = "stale";
    const std::string folder = Platform::instance()->writableFolder(kName, &why);
    EXPECT_EQ(folder, home + "/" + kName);
    EXPECT_EQ(why, "");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(namedAsTheFolder(), std::vector<std::string>{folder});
}

INSTANTIATE_TEST_SUITE_P(DataFolder, DeepDataFolder, testing::Values(Depth{300}, Depth{4000}),
                         [](const testing::TestParamInfo<Depth>& p) {
                             return std::to_string(p.param.homeLength) + "Characters";
                         });

// Deeper than the system takes (4,095 bytes and the terminator), or in a
// place where no folder can be: no folder, a reason naming the path, and
// nothing made anywhere else.
TEST_F(DataFolder, OneThatCannotBeHadIsRefusedWithTheReason) {
    struct Case {
        const char* label;
        std::string home;
        std::string why;
    };
    const std::string file = root.file("file");
    vorn::test::writeBytes(file, "a file");
    const std::string fileInPlace = root.file("home");
    fs::create_directories(fileInPlace);
    vorn::test::writeBytes(fileInPlace + "/" + kName, "a file");
    const std::string nearTheEnd = pathOfLength(root.path(), 4085);
    const std::string beyond = pathOfLength(root.path(), 4200);
    for (const Case& c : {
             Case{"the folder's path too long", nearTheEnd, nearTheEnd + "/" + kName + " is a longer path than"},
             Case{"the data home's path too long", beyond,
                  "the folder for the user's application data could not be had (File name or path too long)"},
             Case{"a file for the data home", file,
                  file + "/" + kName + " could not be made (A part of the path is missing or no folder)"},
             Case{"a file in the folder's place", fileInPlace, fileInPlace + "/" + kName + " is a file, not a folder"},
         }) {
        useDataHome(c.home);
        std::string why;
        EXPECT_EQ(Platform::instance()->writableFolder(kName, &why), "") << c.label;
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.label << ": " << why;
        EXPECT_EQ(Platform::instance()->writableFolder(kName), "") << c.label;
    }
    EXPECT_EQ(namedAsTheFolder(), std::vector<std::string>{fileInPlace + "/" + kName});
    EXPECT_TRUE(fs::is_empty(work.path()));

    // The layer's own answers: a result code naming the error, a buffer that
    // cannot take the path.
    useDataHome(beyond);
    std::vector<WCHAR> path(MAX_PATH, L'\0');
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path.data()),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    const std::wstring longest(MAX_PATH - 1, L'd');
    std::wmemcpy(path.data(), longest.c_str(), longest.size() + 1);
    EXPECT_FALSE(PathAppendW(path.data(), L"x"));
    EXPECT_EQ(std::wstring(path.data()), longest);
}

// The words the layer has for the errors it reports, as the system gives
// them: ended by CR LF, for a number or a result code made of one.
TEST(SystemWords, EachErrorTheLayerReportsHasWords) {
    struct Case {
        DWORD code;
        const char* words;
    };
    for (const Case& c : {Case{ERROR_PATH_NOT_FOUND, "A part of the path is missing or no folder"},
                          Case{ERROR_ACCESS_DENIED, "Permission denied"},
                          Case{ERROR_DIRECTORY_NOT_SUPPORTED, "It is a folder, not a file"},
                          Case{ERROR_FILENAME_EXCED_RANGE, "File name or path too long"},
                          Case{ERROR_DISK_FULL, "No space left on the disk"},
                          Case{static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT)), "Read-only file system"},
                          Case{static_cast<DWORD>(E_FAIL), "Unspecified error"}}) {
        char text[128] = {};
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0,
                                       text, sizeof text, nullptr);
        EXPECT_EQ(std::string(text, n), std::string(c.words) + "\r\n") << c.code;
        EXPECT_EQ(Platform::instance()->errorText(c.code), c.words) << c.code;
    }
    // No words for a number it does not know, nor into a buffer too small.
    char text[8] = {};
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 424242, 0, text, sizeof text, nullptr), 0u);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, sizeof text, nullptr),
              0u);
    EXPECT_EQ(Platform::instance()->errorText(424242), "error 424242");
}

} // namespace
