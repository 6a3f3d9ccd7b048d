// The users file at its edges, met by the real program: a file the player
// may not read, values no run of the game writes and amounts below 0 that a
// run does write, two copies of the game on one data folder, a copy killed
// with the folder's lock held, and what saves cut short by kills leave.
#include "ProgramRun.h"

#include "core/Data.h"
#include "core/Value.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using vorn::test::eventually;
using vorn::test::has;
using vorn::test::node;
using vorn::test::Nodes;
using vorn::test::ProgramRun;
using vorn::test::readBytes;
using vorn::test::writeBytes;
namespace fs = std::filesystem;
namespace record = vorn::test::record;

class UsersFileRun : public vorn::test::ProgramRunTest {
protected:
    std::string usersPath() const { return program_.userFolder() + "/users.xml"; }

    // The names in the per-user folder.
    std::set<std::string> folderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(program_.userFolder())) names.insert(entry.path().filename());
        return names;
    }

    // A copy of the program beside the test's own, on its display and data
    // folder, leaving the log of the one running there as it is.
    void startCopy(ProgramRun& copy) const {
        copy.setDisplay(screen_->name());
        copy.setDataHome(home_.path().string());
        copy.start(false);
    }
};

// A users file the player's account may not read is not a missing one:
// the game says so on screen, lets the player play, and leaves the file as
// it was; the player's old players are there again once it can be read.
TEST_F(UsersFileRun, AFileThePlayerMayNotReadIsKeptAndThePlayerIsTold) {
    writeAnn(record::pastThePopups() + record::amounts(321, 3, 3, 2) + record::wonLevels(4));
    const std::string before = readBytes(usersPath());
    if (geteuid() == 0) {
        // Root reads any file, whatever its mode: the program runs as
        // another user, who owns the folder (so that nothing but the
        // program's own care keeps the file) but may not read the file.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "runs as root, and there is no user \"nobody\" to run the program as";
        fs::create_directories(home_.path() / "cache");
        for (const fs::path& p : {home_.path(), fs::path(program_.userFolder()), home_.path() / "cache"}) {
            ASSERT_EQ(chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << p;
        }
        program_.setEnvironment("XDG_CACHE_HOME", (home_.path() / "cache").string());
        program_.runAs(nobody->pw_uid, nobody->pw_gid);
    }
    ASSERT_EQ(chmod(usersPath().c_str(), 0), 0);
    struct stat was {};
    ASSERT_EQ(stat(usersPath().c_str(), &was), 0);

    program_.start();
    ASSERT_TRUE(waitForLog("users.xml: it is there but cannot be read [Permission denied]; it is kept as it is"))
        << log();
    const Nodes notice = waitTree("LoadScene", "users unreadable");
    ASSERT_FALSE(notice.empty()) << log();
    EXPECT_TRUE(has(node(notice, "usersNotice"), "shown=1")) << node(notice, "usersNotice");
    EXPECT_TRUE(has(node(notice, "usersNotice/usersNoticeText"), "The file of saved players is there"))
        << node(notice, "usersNotice/usersNoticeText");
    EXPECT_FALSE(has(node(notice, "newUserPopup"), "shown=1")) << node(notice, "newUserPopup");
    shoot("notice");

    // Played as a new player: the name asked for, the map, gold earned.
    ASSERT_TRUE(click(vorn::test::centreOf(node(notice, "usersNotice/usersNoticeOk"))));
    const Nodes asked = waitTree("LoadScene", "new player");
    ASSERT_FALSE(asked.empty()) << log();
    std::string erase = "key --delay 10";
    for (int i = 0; i < 24; ++i) erase += " BackSpace";
    ASSERT_TRUE(keyboard(erase));
    ASSERT_TRUE(keyboard("type --delay 40 Bo"));
    ASSERT_TRUE(eventually([&] { return logged("WM_CHAR o"); })) << log();
    ASSERT_TRUE(click(vorn::test::centreOf(node(asked, "newUserPopup/newUserOk"))));
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    EXPECT_EQ(closeProgram(), 0);

    EXPECT_TRUE(logged("users.xml not saved: the file there could not be read; nothing is saved in this run")) << log();
    EXPECT_FALSE(logged("File not found: " + usersPath())) << log();
    struct stat now {};
    ASSERT_EQ(stat(usersPath().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino) << "the file was replaced";
    EXPECT_EQ(now.st_mode & 07777, 0u);
    EXPECT_EQ(readBytes(usersPath()), before);
    for (const std::string& name : folderEntries()) {
        EXPECT_TRUE(name == "users.xml" || name.rfind("users.xml", 0) != 0) << name << " was made beside it";
    }
}

// Values no run of the game writes, among them the best score that ended
// the game when its level was won: the start logs each, keeps the file
// aside, and the level is won and saved.
TEST_F(UsersFileRun, ImpossibleValuesAreLoggedKeptAsideAndTheLevelIsWon) {
    enableDeveloperMode();
    writeAnn(record::pastThePopups() +
             "<key>resourceAmounts</key><dict><key>gold</key><real>inf</real><key>hint</key><string>x</string>"
             "</dict><key>levelResults</key><dict><key>1</key><integer>120</integer><key>2</key><integer>120</integer>"
             "<key>3</key><string>abc</string></dict>");
    const std::string before = readBytes(usersPath());
    program_.start();
    const Nodes map = waitTree("MapScene", "after entry");
    ASSERT_FALSE(map.empty()) << log();
    for (const char* line : {"users.xml: profile 1: \"resourceAmounts\" of \"gold\" is impossible (inf), read as 0",
                             "users.xml: profile 1: \"resourceAmounts\" of \"hint\" is not a number, read as 0",
                             "users.xml: profile 1: \"levelResults\" of \"3\" is not a number, read as 0"}) {
        EXPECT_EQ(vorn::test::countLines(log(), line), 1u) << line << "\n" << log();
    }
    EXPECT_EQ(readBytes(usersPath() + ".bad"), before);

    ASSERT_TRUE(keyboard("key --delay 15 3 Return"));
    ASSERT_FALSE(waitTree("GameScene", "tutorial").empty()) << log();
    ASSERT_TRUE(keyboard("key w"));
    ASSERT_FALSE(waitTree("GameScene", "win").empty()) << log();
    EXPECT_EQ(closeProgram(), 0);

    const vorn::Value ann = player("Ann");
    ASSERT_EQ(ann.get("levelResults").get("3").type(), vorn::Value::INTEGER) << usersFileText();
    EXPECT_GE(ann.get("levelResults").get("3").asLongLong(), 0);
    EXPECT_GE(ann.get("resourceAmounts").get("gold").asLongLong(), 0);
    EXPECT_LT(ann.get("resourceAmounts").get("gold").asLongLong(), 1000000);
    EXPECT_EQ(readBytes(usersPath() + ".bad"), before);
}

// Amounts below 0 are ones a run writes (spending has no floor, and the
// data may charge more than a player holds): the start takes them as they
// are, shows them, and the run saves them unchanged, with no copy kept aside.
TEST_F(UsersFileRun, AmountsBelowZeroAreNoDamage) {
    writeAnn(record::pastThePopups() + record::amounts(-5000, -3, 3, 2) +
             "<key>levelResults</key><dict><key>1</key><integer>-100</integer></dict>");
    program_.start();
    const Nodes map = waitTree("MapScene", "after entry");
    ASSERT_FALSE(map.empty()) << log();
    EXPECT_EQ(vorn::test::textOf(node(map, "goldAmount")), "-5000") << node(map, "goldAmount");
    // Once the corner groups have come in: the play button's green in its place.
    shootWhen("gold below zero", vorn::test::centreOf(node(map, "bottomRight/playButton")) + glm::vec2(-5, -17),
              0x59C04F);
    EXPECT_EQ(closeProgram(), 0);

    EXPECT_FALSE(logged("users.xml: profile 1")) << log();
    EXPECT_FALSE(fs::exists(usersPath() + ".bad"));
    const vorn::Value ann = player("Ann");
    EXPECT_EQ(ann.get("resourceAmounts").get("gold"), vorn::Value(-5000LL)) << usersFileText();
    EXPECT_EQ(ann.get("resourceAmounts").get("hint"), vorn::Value(-3LL)) << usersFileText();
    EXPECT_EQ(ann.get("levelResults").get("1"), vorn::Value(-100LL)) << usersFileText();
}

// Two copies on one data folder would each save its own state, the later
// save dropping what the other won: a second start says that the game is
// already running and ends, and the folder is left to the first copy.
TEST_F(UsersFileRun, ASecondCopyOnTheSameFolderEndsWithoutTouchingIt) {
    writeAnn(record::pastThePopups() + record::amounts(321, 3, 3, 2) + record::wonLevels(4));
    program_.start();
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    const std::string users = usersFileText();
    const std::string logPath = program_.userFolder() + "/log.txt";
    const std::string firstLog = readBytes(logPath);
    // A save of the running copy's under way: no start but its own may take it for a leftover.
    const std::string saving = usersPath() + "." + std::to_string(program_.pid()) + ".9.tmp";
    writeBytes(saving, "a save under way");

    ProgramRun second;
    startCopy(second);
    EXPECT_EQ(second.waitForExit(), 1) << second.output();
    EXPECT_TRUE(has(second.output(), "The game is already running")) << second.output();
    EXPECT_EQ(readBytes(saving), "a save under way");
    EXPECT_FALSE(has(second.output(), "users.xml")) << second.output();
    EXPECT_EQ(usersFileText(), users);
    EXPECT_EQ(readBytes(logPath).rfind(firstLog, 0), 0u) << "the running copy's log was cut";

    // The first copy plays on and saves as before.
    ASSERT_TRUE(click(vorn::test::centreOf(node(tree("MapScene", "after entry"), "topLeft/playersButton"))));
    ASSERT_FALSE(waitTree("MapScene", "state users").empty()) << log();
    EXPECT_EQ(closeProgram(), 0);
    EXPECT_EQ(player("Ann").get("resourceAmounts").get("gold"), vorn::Value(321LL)) << usersFileText();
}

// A copy that ends without letting go of anything (a crash, a power cut, a
// kill -9) leaves no lock behind: the next start plays as ever.
TEST_F(UsersFileRun, ACopyKilledWithTheLockHeldDoesNotBlockTheNextStart) {
    writeAnn(record::pastThePopups() + record::amounts(321, 3, 3, 2));
    program_.start();
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    program_.kill();
    EXPECT_TRUE(fs::exists(program_.userFolder() + "/running.lock"));

    program_.start();
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log() << program_.output();
    EXPECT_FALSE(logged("already running")) << log();
    EXPECT_EQ(closeProgram(), 0);
}

// A kill during a save leaves its temporary file (up to a whole users file)
// beside the users file: the next start removes every such leftover of
// earlier runs, and nothing else.
TEST_F(UsersFileRun, LeftoversOfSavesCutShortGoAtTheNextStart) {
    writeAnn(record::pastThePopups() + record::amounts(321, 3, 3, 2));
    const std::string folder = program_.userFolder();
    const std::string whole = usersFileText();
    const std::vector<std::string> leftovers = {"users.xml.4242.2.tmp", "users.xml.17.0.tmp"};
    const std::vector<std::string> kept = {"users.xml.bad", "users.xml.tmp", "notes.txt"};
    for (const std::string& name : leftovers) writeBytes(folder + "/" + name, whole.substr(0, whole.size() / 2));
    for (const std::string& name : kept) writeBytes(folder + "/" + name, "keep");

    program_.start();
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
        EXPECT_TRUE(logged("Removed " + folder + "/" + name + ", left by a save that was cut short")) << log();
    }
    for (const std::string& name : kept) EXPECT_EQ(readBytes(folder + "/" + name), "keep") << name;
    EXPECT_EQ(closeProgram(), 0);
    EXPECT_EQ(player("Ann").get("resourceAmounts").get("gold"), vorn::Value(321LL));
}

} // namespace
