// A termination request (SIGTERM) is taken up by the main loop as a closed
// window is: on the map the run ends the ordinary way and saves the player,
// also when nobody reads its standard output any more. A message box that
// waits for a person closes and lets the request through, and goes with a
// program killed outright. A main loop that
// never answers (a load that does not end) is ended without a save, with a
// failure status, and the file stays as it was.
#include "ProgramRun.h"

#include "core/Data.h"
#include "core/Value.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::test::eventually;
using vorn::test::has;
using vorn::test::ProgramRun;
using vorn::test::VirtualScreen;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// As another program writes it (tabs, no DOCTYPE): whatever this program
// saves looks different, and a save always makes a new file.
const char* const kUsers = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>selected_user_name</key>\n\t<string>Ann</string>\n"
                           "\t<key>users</key>\n\t<array>\n\t\t<dict>\n"
                           "\t\t\t<key>initialResourcesGiven</key>\n\t\t\t<true/>\n"
                           "\t\t\t<key>name</key>\n\t\t\t<string>Ann</string>\n"
                           "\t\t\t<key>resourceAmounts</key>\n\t\t\t<dict>\n"
                           "\t\t\t\t<key>gold</key>\n\t\t\t\t<integer>321</integer>\n\t\t\t</dict>\n"
                           "\t\t</dict>\n\t</array>\n</dict>\n</plist>\n";

class TerminationRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "needs Xvfb (scripts/setup.sh)";
        screen_ = std::make_unique<VirtualScreen>(1280, 1024);
        ASSERT_TRUE(screen_->ok());
        program_.setDisplay(screen_->name());
        program_.setDataHome(home_.path().string());
        fs::create_directories(program_.userFolder());
        std::ofstream(usersPath(), std::ios::binary) << kUsers;
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    // How many windows of that title are on the screen.
    int windowsTitled(const char* title) {
        if (!display_) display_ = XOpenDisplay(screen_->name().c_str());
        if (!display_) return -1;
        // A window may go while it is looked at.
        return static_cast<int>(vorn::test::sparingErrors(display_, [&] {
                                    return vorn::test::windowsNamed(display_, DefaultRootWindow(display_), title);
                                }).size());
    }

    // The game's data with one file of data/scenes/ in place of its own:
    // the folder to run the program in.
    std::string dataWithScene(const std::string& name, const std::string& text) {
        const fs::path data = fs::absolute("data");
        fs::create_directories(tree_.path() / "data" / "scenes");
        for (const auto& entry : fs::directory_iterator(data)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), tree_.path() / "data" / entry.path().filename());
        }
        for (const auto& entry : fs::directory_iterator(data / "scenes")) {
            if (entry.path().filename() != name) {
                fs::create_symlink(entry.path(), tree_.path() / "data" / "scenes" / entry.path().filename());
            }
        }
        std::ofstream(tree_.path() / "data" / "scenes" / name, std::ios::binary) << text;
        return tree_.path().string();
    }

    std::string usersPath() const { return program_.userFolder() + "/users.xml"; }

    // The file's identity: a save replaces the file, so it changes with
    // every save. Its number alone may come back with a second save, which
    // can be given the number the first one freed; its change time does not.
    std::pair<ino_t, long long> usersFileIdentity() const {
        struct stat st {};
        if (::stat(usersPath().c_str(), &st) != 0) return {0, 0};
        return {st.st_ino, static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
    }

    struct Process {
        pid_t pid = 0;
        char state = '?';
        pid_t parent = 0;
        pid_t group = 0;
        // A process that has ended and waits to be reaped is no longer there.
        bool alive() const { return state != 'Z' && state != 'X'; }
    };

    // Every process on the machine, as far as it can be read.
    static std::vector<Process> processes() {
        std::vector<Process> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            Process p;
            p.pid = static_cast<pid_t>(std::stoi(name));
            std::istringstream rest(line.substr(close + 1));
            if (rest >> p.state >> p.parent >> p.group) out.push_back(p);
        }
        return out;
    }

    // The started program among this process's children.
    static pid_t programPid() {
        std::error_code ec;
        const fs::path binary = fs::canonical(VORN_MAHJONG_BINARY, ec);
        for (const Process& p : processes()) {
            if (p.parent == getpid() && fs::read_symlink("/proc/" + std::to_string(p.pid) + "/exe", ec) == binary)
                return p.pid;
        }
        return -1;
    }

    // Sends the request and waits for the end; the exit status, or -1 when
    // the program did not end.
    int terminate() {
        pid_t pid = -1;
        EXPECT_TRUE(eventually([&] { return (pid = programPid()) > 0; }));
        if (pid <= 0) return -1;
        const auto sent = Clock::now();
        ::kill(pid, SIGTERM);
        const int status = program_.waitForExit();
        std::printf("ended %.2f s after the termination request\n",
                    std::chrono::duration<double>(Clock::now() - sent).count());
        std::fflush(stdout);
        return status;
    }

    // Ann, as she was, in a users file that is whole.
    void expectAnnSaved() {
        const vorn::Value root = vorn::Value::fromPlistData(vorn::Data::readFile(usersPath()));
        ASSERT_EQ(root.type(), vorn::Value::DICT) << vorn::test::readBytes(usersPath());
        EXPECT_EQ(root.get("selected_user_name").toString(), "Ann");
        ASSERT_EQ(root.get("users").size(), 1u);
        EXPECT_EQ(root.get("users").at(0).get("resourceAmounts").get("gold"), vorn::Value(321LL));
    }

    std::unique_ptr<VirtualScreen> screen_;
    vorn::test::TempDir home_;
    vorn::test::TempDir tree_;
    ProgramRun program_;
    Display* display_ = nullptr;
};

struct OnTheMap {
    const char* label;
    ProgramRun::Streams streams;
};

void PrintTo(const OnTheMap& c, std::ostream* os) { *os << c.label; }

class TerminationOnTheMap : public TerminationRun, public testing::WithParamInterface<OnTheMap> {};

// Standard output read throughout, and a pipe that was read at first and
// then no more, as a terminal paused with Ctrl+S leaves it: every log line
// once stopped the thread that wrote it, the main loop among them, for
// good. The map comes all the same, and the request ends the run the
// ordinary way.
TEST_P(TerminationOnTheMap, TheRequestEndsTheRunAsAClosedWindowDoes) {
    program_.setStreams(GetParam().streams);
    program_.start();
    ASSERT_TRUE(eventually([&] { return has(program_.log(), "MapScene tree end"); })) << program_.log();
    const auto before = usersFileIdentity();
    EXPECT_EQ(terminate(), 0) << program_.log();
    const std::string log = program_.log();
    EXPECT_TRUE(has(log, "Termination requested")) << log;
    EXPECT_FALSE(has(log, "is busy")) << log;
    EXPECT_FALSE(has(log, "it ends without saving")) << log;
    EXPECT_NE(usersFileIdentity(), before) << "not saved at the end";
    expectAnnSaved();
}

INSTANTIATE_TEST_SUITE_P(TerminationRun, TerminationOnTheMap,
                         testing::Values(OnTheMap{"OutputRead", ProgramRun::Streams::Together},
                                         OnTheMap{"OutputNoLongerRead", ProgramRun::Streams::ReaderStops}),
                         [](const testing::TestParamInfo<OnTheMap>& p) { return std::string(p.param.label); });

struct Ending {
    const char* label;
    int signal;
};

void PrintTo(const Ending& c, std::ostream* os) { *os << c.label; }

class TheSecondCopysBox : public TerminationRun, public testing::WithParamInterface<Ending> {};

// A second copy says "The game is already running." in a box that waits
// for a person: a process of its own, leading a group that holds SDL's
// child, whose window it is. However that copy ends, by a request or killed
// outright, it ends as the signal ends a process, and the box goes with it,
// processes and window; the first copy plays on.
TEST_P(TheSecondCopysBox, GoesWithTheCopy) {
    program_.start();
    ASSERT_TRUE(eventually([&] { return has(program_.log(), "MapScene tree end"); })) << program_.log();
    ASSERT_EQ(windowsTitled("Mahjong"), 1);
    ProgramRun second;
    second.setDisplay(screen_->name());
    second.setDataHome(home_.path().string());
    second.removeEnvironment("VORN_HEADLESS");
    second.start(false);
    ASSERT_TRUE(eventually([&] { return windowsTitled("Mahjong") == 2; })) << "no box came: " << second.output();
    pid_t box = -1;
    for (const Process& p : processes()) {
        if (p.parent == second.pid() && p.group == p.pid) box = p.pid;
    }
    ASSERT_GT(box, 0) << "the box has no group of its own";
    const auto living = [&] {
        int n = 0;
        for (const Process& p : processes()) n += p.group == box && p.alive();
        return n;
    };
    ASSERT_EQ(living(), 2) << "the box's process and SDL's child";

    const auto sent = Clock::now();
    ::kill(second.pid(), GetParam().signal);
    EXPECT_EQ(second.waitForExit(), 128 + GetParam().signal) << second.output();
    const bool gone = eventually([&] { return living() == 0 && windowsTitled("Mahjong") == 1; });
    std::printf("the box went %.2f s after the signal\n", std::chrono::duration<double>(Clock::now() - sent).count());
    std::fflush(stdout);
    EXPECT_TRUE(gone) << living() << " of the box's processes stayed, " << windowsTitled("Mahjong") - 1
                      << " of its windows";
    if (living() > 0) ::kill(-box, SIGKILL);
    EXPECT_FALSE(program_.hasEnded()) << program_.log();
    EXPECT_EQ(terminate(), 0) << program_.log();
}

INSTANTIATE_TEST_SUITE_P(TerminationRun, TheSecondCopysBox,
                         testing::Values(Ending{"Request", SIGTERM}, Ending{"Killed", SIGKILL}),
                         [](const testing::TestParamInfo<Ending>& p) { return std::string(p.param.label); });

// The count that stands for lines standard output did not get; whether
// the line is one.
bool droppedNote(const std::string& line, unsigned long* lines) {
    return std::sscanf(line.c_str(), "(%lu ", lines) == 1 &&
           line == "(" + std::to_string(*lines) + " log lines were dropped: standard output was not read)";
}

// A reader of standard output that falls behind (it takes nothing until
// the request, then 4 KB every 100 ms) holds up neither the run nor its
// end: the run ends the ordinary way, standard output
// got whole lines, those of log.txt in order, and log.txt ends with the
// count of the lines it did not get; every line there is either on
// standard output or counted, where it was missed or at the end.
TEST_F(TerminationRun, AReaderThatFallsBehindGetsWholeLinesAndTheRestIsCounted) {
    program_.setStreams(ProgramRun::Streams::ReadInBursts);
    program_.start();
    // Once the map's welcome is written too: some 400 KB then wait for the
    // reader, ten seconds of its reading.
    ASSERT_TRUE(eventually([&] { return !vorn::test::tree(program_.log(), "MapScene", "welcome").empty(); }))
        << program_.log();
    ASSERT_GT(program_.pid(), 0);
    ::kill(program_.pid(), SIGTERM);
    program_.startReading();
    EXPECT_EQ(program_.waitForExit(), 0) << program_.errorOutput();
    const std::string out = program_.outputOnceRead();
    const std::vector<std::string> logged = vorn::test::lines(program_.log());
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged.front(), "--");
    EXPECT_TRUE(has(program_.log(), "Termination requested")) << "the request was not taken up";
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n') << "cut mid-line: " << out.substr(out.size() > 200 ? out.size() - 200 : 0);
    unsigned long missed = 0;
    ASSERT_TRUE(droppedNote(logged.back(), &missed)) << "no count at the end of log.txt: " << logged.back();
    EXPECT_GT(missed, 0u) << "the reader kept up: the test shows nothing";
    std::vector<std::string> got;
    for (std::size_t start = 0, end = 0; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        got.push_back(out.substr(start, end - start));
    // Said on standard output too when it had room.
    if (!got.empty() && got.back() == logged.back()) got.pop_back();
    // The lines of log.txt between its first line and the count.
    std::size_t next = 1;
    for (const std::string& line : got) {
        unsigned long gap = 0;
        if (droppedNote(line, &gap)) {
            next += gap;
            continue;
        }
        ASSERT_LT(next, logged.size() - 1) << "a line log.txt does not have: " << line;
        ASSERT_EQ(line, logged[next]) << "a line cut, changed or out of order";
        ++next;
    }
    EXPECT_EQ(next + missed, logged.size() - 1) << "lines neither written nor counted";
    std::printf("standard output got %zu of %zu lines (%zu of %zu bytes); %lu counted at the end\n", got.size(),
                logged.size() - 2, out.size(), program_.log().size(), missed);
    std::fflush(stdout);
}

// A screen the game cannot run without says so in a box that waits for a
// person, and on standard error while the box stands. A request closes it, and the run ends the ordinary way, saving
// the player, with the status the missing screen gave it; the watch on the
// main loop never had to end it.
TEST_F(TerminationRun, AMissingScreensBoxClosesOnARequestAndTheRunEndsAsUsual) {
    program_.setWorkingDirectory(dataWithScene("map.sg.xml", ""));
    program_.removeEnvironment("VORN_HEADLESS");
    program_.setStreams(ProgramRun::Streams::Apart);
    program_.start();
    ASSERT_TRUE(eventually([&] { return windowsTitled("Error") == 1; })) << program_.log();
    EXPECT_TRUE(eventually([&] {
        return has(program_.errorOutput(), "Error: data/scenes/map.sg.xml cannot be read; the game cannot run without it.");
    })) << program_.errorOutput();
    const auto before = usersFileIdentity();
    EXPECT_EQ(terminate(), 1) << program_.log();
    const std::string log = program_.log();
    EXPECT_TRUE(has(log, "Error: data/scenes/map.sg.xml cannot be read; the game cannot run without it")) << log;
    EXPECT_TRUE(has(log, "Termination requested")) << log;
    EXPECT_FALSE(has(log, "it ends without saving")) << log;
    EXPECT_TRUE(eventually([&] { return windowsTitled("Error") == 0; })) << "the box stayed";
    EXPECT_NE(usersFileIdentity(), before) << "not saved at the end";
    expectAnnSaved();
}

// The splash screen made to load for minutes: a fan of files, each within
// the bounds of what one load may include, that are slow to read. The
// request comes once the slow reading has begun.
TEST_F(TerminationRun, InALoadThatDoesNotEndTheRequestEndsTheProgramWithoutASave) {
    std::string splash = "<scene>";
    for (int i = 0; i < 100; ++i) splash += "<container content=\"data/scenes/fan.xml\"/>";
    const fs::path tree = dataWithScene("splash.sg.xml", splash + "</scene>");
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(tree / "data" / "scenes" / name, std::ios::binary) << text;
    };
    std::string heavy = "<container";
    for (int i = 0; i < 100000; ++i) heavy += " a" + std::to_string(i) + "=\"0\"";
    write("slow.xml", heavy + "/>");
    std::string fan = "<container>";
    for (int i = 0; i < 99; ++i) fan += "<container content=\"data/scenes/slow.xml\"/>";
    write("fan.xml", fan + "</container>");

    program_.setWorkingDirectory(tree.string());
    program_.start();
    ASSERT_TRUE(eventually([&] { return has(program_.log(), "getResource data/scenes/slow.xml"); })) << program_.log();
    const auto before = usersFileIdentity();
    EXPECT_EQ(terminate(), 1) << program_.log();
    const std::string log = program_.log();
    EXPECT_TRUE(has(log, "Termination requested")) << log;
    EXPECT_TRUE(has(log, "it ends without saving")) << log;
    EXPECT_FALSE(has(log, "first frame presented")) << "the load had ended: the test shows nothing";
    EXPECT_EQ(usersFileIdentity(), before) << "saved by a thread that is not the main one";
    expectAnnSaved();
}

} // namespace
