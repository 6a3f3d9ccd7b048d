// The player's data folder met by the real program: thousands of
// characters deep, deeper than the system takes, a folder the player may
// not write in, and a folder in place of its lock file.
#include "ProgramRun.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vorn::test::DataTree;
using vorn::test::has;
using vorn::test::node;
using vorn::test::Nodes;
using vorn::test::pathOfLength;
using vorn::test::ProgramRun;
using vorn::test::writeBytes;
namespace fs = std::filesystem;
namespace record = vorn::test::record;

constexpr const char* kFolderName = "/VoyaluneMahjong";

class DataFolderRun : public vorn::test::ProgramRunTest {
protected:
    // Runs in a folder of its own: whatever the program put under its
    // working folder is seen.
    void runInAFolderOfItsOwn() { program_.setWorkingDirectory(tree_.path()); }
    std::vector<std::string> workingFolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree_.path())) names.push_back(entry.path().filename());
        return names;
    }

    DataTree tree_;
};

class DeepDataFolderRun : public DataFolderRun, public testing::WithParamInterface<std::size_t> {};

// A data home of 244 characters or more once sent the files to the data
// home itself, or under the working folder, and the player's profiles
// were not found: the players are found where they were saved, and saved
// there again.
TEST_P(DeepDataFolderRun, FindsThePlayersThereAndSavesThemThere) {
    runInAFolderOfItsOwn();
    const std::string home = pathOfLength(home_.path(), GetParam());
    program_.setDataHome(home);
    writeAnn(record::pastThePopups() + record::amounts(321, 3, 3, 2) + record::wonLevels(2));
    const std::string written = usersFileText();

    program_.start();
    const Nodes map = waitTree("MapScene", "after entry");
    ASSERT_FALSE(map.empty()) << log();
    EXPECT_EQ(trees("LoadScene", "new player"), 0u) << log();
    EXPECT_EQ(closeProgram(), 0);

    // The exit save wrote the file anew, in that folder.
    EXPECT_NE(usersFileText(), written);
    EXPECT_EQ(player("Ann").get("resourceAmounts").get("gold"), vorn::Value(321LL)) << usersFileText();
    EXPECT_TRUE(fs::exists(program_.userFolder() + "/running.lock"));
    EXPECT_FALSE(fs::exists(home + "/users.xml"));
    EXPECT_FALSE(fs::exists(home + "/log.txt"));
    EXPECT_EQ(workingFolderEntries(), std::vector<std::string>{"data"});
}

INSTANTIATE_TEST_SUITE_P(DataFolderRun, DeepDataFolderRun, testing::Values(std::size_t{300}, std::size_t{4000}),
                         [](const testing::TestParamInfo<std::size_t>& p) {
                             return std::to_string(p.param) + "Characters";
                         });

struct TooDeep {
    const char* label;
    std::size_t homeLength;
    const char* why; // after the folder's path
};

void PrintTo(const TooDeep& c, std::ostream* os) { *os << c.label; }

class TooDeepDataFolderRun : public DataFolderRun, public testing::WithParamInterface<TooDeep> {};

// Deeper than the system takes (4,095 bytes): the game says so, on screen
// (standard error without one) and in its output, and ends, having
// written nothing anywhere.
TEST_P(TooDeepDataFolderRun, EndsWithTheReasonAndWritesNothingElsewhere) {
    runInAFolderOfItsOwn();
    const std::string home = pathOfLength(home_.path(), GetParam().homeLength);
    program_.setDataHome(home);
    program_.setStreams(ProgramRun::Streams::Apart);
    program_.start();
    EXPECT_EQ(program_.waitForExit(), 1) << program_.output() << program_.errorOutput();
    EXPECT_TRUE(has(program_.errorOutput(), "Error: The game has no folder to keep its players in: "))
        << program_.errorOutput();
    EXPECT_TRUE(has(program_.output(), "Error: no folder to keep the game's data in: ")) << program_.output();
    EXPECT_TRUE(has(program_.output(), home + kFolderName + GetParam().why)) << program_.output();

    EXPECT_EQ(workingFolderEntries(), std::vector<std::string>{"data"});
    for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(DataFolderRun, TooDeepDataFolderRun,
                         testing::Values(TooDeep{"TheFolder", 4085, " is a longer path than the system takes"},
                                         TooDeep{"ItsFiles", 4075, " would have longer paths than the system takes"}),
                         [](const testing::TestParamInfo<TooDeep>& p) { return std::string(p.param.label); });

// A folder the player may not write in: each save fails, and the log that
// says so lies in that same folder. The game tells the player at the start
// that the progress of this run will not be kept, plays on, and leaves the
// players' file as it was.
TEST_F(DataFolderRun, OneThePlayerMayNotWriteInIsToldOfOnScreen) {
    writeAnn(record::pastThePopups() + record::amounts(321, 3, 3, 2) + record::wonLevels(2));
    const std::string folder = program_.userFolder();
    const std::string users = usersFileText();
    // The folder takes no new file; the log it has keeps its own leave.
    writeBytes(folder + "/log.txt", "");
    struct Restore {
        std::string folder;
        ~Restore() { chmod(folder.c_str(), 0755); }
    } restore{folder};
    if (geteuid() == 0) {
        // Root writes anywhere: the program runs as another user, who owns
        // the data home and the log but not the folder.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "runs as root, and there is no user \"nobody\" to run the program as";
        fs::create_directories(home_.path() / "cache");
        for (const fs::path& p : {home_.path(), home_.path() / "cache", fs::path(folder + "/log.txt")}) {
            ASSERT_EQ(chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << p;
        }
        program_.setEnvironment("XDG_CACHE_HOME", (home_.path() / "cache").string());
        program_.runAs(nobody->pw_uid, nobody->pw_gid);
    } else {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }

    program_.start(false);
    const Nodes notice = waitTree("LoadScene", "folder unwritable");
    ASSERT_FALSE(notice.empty()) << log() << program_.output();
    EXPECT_TRUE(has(node(notice, "usersNotice"), "shown=1")) << node(notice, "usersNotice");
    EXPECT_TRUE(has(node(notice, "usersNotice/folderNoticeText"), "the progress of this run will not be kept"))
        << node(notice, "usersNotice/folderNoticeText");
    EXPECT_FALSE(has(node(notice, "usersNotice/usersNoticeText"), "shown=1"))
        << node(notice, "usersNotice/usersNoticeText");
    shoot("notice");

    ASSERT_TRUE(click(vorn::test::centreOf(node(notice, "usersNotice/usersNoticeOk"))));
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    EXPECT_EQ(closeProgram(), 0);

    EXPECT_TRUE(logged("users.xml: its folder takes no file; the progress of this run will not be kept")) << log();
    EXPECT_TRUE(logged("The lock " + folder +
                       "/running.lock could not be taken (Permission denied): the guard against a second copy of "
                       "the program on this folder is off in this run"))
        << log();
    EXPECT_EQ(usersFileText(), users);
}

// A folder in place of the lock file once switched the guard against a
// second copy off without a word in the game's log.
TEST_F(DataFolderRun, AFolderForItsLockIsSaidAndTheGuardIsOff) {
    writeAnn(record::pastThePopups());
    fs::create_directory(userFolder() + "/running.lock");
    program_.start();
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    EXPECT_TRUE(logged("The lock " + program_.userFolder() +
                       "/running.lock could not be taken (It is a folder, not a file): the guard against a second "
                       "copy of the program on this folder is off in this run"))
        << log();
    EXPECT_EQ(closeProgram(), 0);
    EXPECT_TRUE(fs::is_directory(program_.userFolder() + "/running.lock"));
}

} // namespace
