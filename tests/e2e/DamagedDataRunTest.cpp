// The real program on a copy of data/ with one file damaged: a splash
// file that cannot end the splash (a length that is no number, emptied,
// cut short, a byte flipped), a screen the game cannot go on without (the
// map, the game screen), a small picture that declares gigabytes, and a
// level list nested too deep. The splash leads on to the map, a missing
// screen or level list ends the run with status 1 and a line on standard
// error, and a picture bomb is refused unread.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace record = vorn::test::record;
using vorn::test::Screenshot;

// Ann, who has won the first level and seen the map's welcome: the map
// opens without a popup, and its play button leads to level 2, which
// opens without a lesson.
class DamagedDataRun : public vorn::test::ProgramRunTest {
protected:
    void SetUp() override {
        vorn::test::ProgramRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        writeAnn(record::flag("welcomeTutorialShown") + record::wonLevels(1));
        program_.setWorkingDirectory(work_.path().string());
    }

    // The game's data with one file in place of its own: every other entry
    // a link to the real one.
    void replaceInData(const std::string& file, const std::string& bytes) {
        const fs::path relative = fs::path(file).lexically_relative("data");
        fs::path from = fs::current_path() / "data";
        fs::path to = work_.path() / "data";
        fs::create_directories(to);
        for (auto part = relative.begin(); part != relative.end(); ++part) {
            for (const auto& entry : fs::directory_iterator(from)) {
                if (entry.path().filename() != *part) fs::create_symlink(entry.path(), to / entry.path().filename());
            }
            if (std::next(part) == relative.end()) {
                vorn::test::writeBytes((to / *part).string(), bytes);
            } else {
                from /= *part;
                to /= *part;
                fs::create_directories(to);
            }
        }
    }

    // The most the program has held in memory so far, in megabytes; -1
    // once it has ended.
    long peakMegabytes() const {
        std::ifstream status("/proc/" + std::to_string(program_.pid()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
        }
        return -1;
    }

    // Something other than black fills most of the screen.
    static bool showsAScreen(const Screenshot& shot) {
        int lit = 0, all = 0;
        for (int y = 0; y < shot.height; y += 16) {
            for (int x = 0; x < shot.width; x += 16, ++all) lit += (shot.at(x, y) & 0xF0F0F0) != 0;
        }
        return lit * 2 > all;
    }

    vorn::test::TempDir work_;
};

std::string flipped(std::string text, std::size_t at) {
    text[at] = static_cast<char>(text[at] ^ 0xFF);
    return text;
}

struct SplashDamage {
    const char* name;
    std::function<std::string(const std::string&)> damage;
    // The one line that says what became of the splash.
    const char* logged;
};

void PrintTo(const SplashDamage& c, std::ostream* os) { *os << c.name; }

class DamagedSplash : public DamagedDataRun, public ::testing::WithParamInterface<SplashDamage> {};

// Each of these left a black window for ever, keys and clicks doing
// nothing: nothing but the splash's file ever ends the splash.
TEST_P(DamagedSplash, StillLeadsToTheMap) {
    const std::string file = "data/scenes/splash.sg.xml";
    const std::string damaged = GetParam().damage(vorn::test::readBytes(file));
    ASSERT_NE(damaged, vorn::test::readBytes(file));
    replaceInData(file, damaged);
    program_.start();
    ASSERT_NE(waitForWindow(), 0u);
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    expectScreen("map", showsAScreen);
    EXPECT_EQ(vorn::test::countLines(log(), GetParam().logged), 1u) << log();
    EXPECT_EQ(closeProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedData, DamagedSplash,
    ::testing::Values(
        SplashDamage{"AShowLengthOfNaN",
                     [](const std::string& text) {
                         std::string out = text;
                         out.replace(out.find("show_len=\"0.4\""), 14, "show_len=\"nan\"");
                         return out;
                     },
                     "Slideshow splashSlides: show_len nan is no length, 2.000000 used"},
        SplashDamage{"Emptied", [](const std::string&) { return std::string(); },
                     "data/scenes/splash.sg.xml: cannot be read; the loading screen follows"},
        SplashDamage{"CutShort", [](const std::string& text) { return text.substr(0, text.size() / 2); },
                     "data/scenes/splash.sg.xml: cannot be read; the loading screen follows"},
        SplashDamage{"AByteOfTheRootFlipped",
                     [](const std::string& text) { return flipped(text, text.find("<scene") + 1); },
                     "data/scenes/splash.sg.xml: cannot be read; the loading screen follows"},
        SplashDamage{"AByteOfTheEndScriptFlipped",
                     [](const std::string& text) { return flipped(text, text.find("startPreload()") + 3); },
                     "data/scenes/splash.sg.xml: the splash's show ended without going on; the loading screen "
                     "follows"}),
    [](const ::testing::TestParamInfo<SplashDamage>& param) { return std::string(param.param.name); });

struct MissingScreen {
    const char* name;
    const char* file;
    // What the player does to reach the screen, after the map appeared.
    bool fromTheMap;
    const char* reason;
};

void PrintTo(const MissingScreen& c, std::ostream* os) { *os << c.name; }

class UnreadableScreen : public DamagedDataRun, public ::testing::WithParamInterface<MissingScreen> {};

// Without the map or the game screen nothing can be played: the run ends
// with status 1, saying why in the log and on standard error, for whoever
// started the program without looking at the log.
TEST_P(UnreadableScreen, EndsTheRunSayingWhy) {
    const MissingScreen& c = GetParam();
    replaceInData(c.file, "");
    program_.setStreams(vorn::test::ProgramRun::Streams::Apart);
    program_.start();
    ASSERT_NE(waitForWindow(), 0u) << program_.output();
    if (c.fromTheMap) {
        const auto map = waitTree("MapScene", "after entry");
        ASSERT_FALSE(map.empty()) << log();
        ASSERT_TRUE(click(vorn::test::centreOf(vorn::test::node(map, "bottomRight/playButton"))));
    }
    EXPECT_EQ(program_.waitForExit(), 1) << log();
    const std::string reason = std::string(c.reason) + "; the game cannot run without it";
    EXPECT_EQ(vorn::test::countLines(log(), "Error: " + reason), 1u) << log();
    EXPECT_TRUE(vorn::test::has(program_.errorOutput(), "Error: " + reason + ".\n")) << program_.errorOutput();
}

INSTANTIATE_TEST_SUITE_P(
    DamagedData, UnreadableScreen,
    ::testing::Values(MissingScreen{"Map", "data/scenes/map.sg.xml", false, "data/scenes/map.sg.xml cannot be read"},
                      MissingScreen{"Game", "data/scenes/game.sg.xml", true,
                                    "data/scenes/game.sg.xml has no node \"board\""}),
    [](const ::testing::TestParamInfo<MissingScreen>& param) { return std::string(param.param.name); });

// Deflate data for copies runs of unit zero bytes, from one compression of
// the unit: after a full flush the compressor starts afresh, so the same
// bytes stand for every run. Ends with the final block.
std::string deflatedZeros(std::size_t unit, std::size_t copies) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(unit, '\0');
    std::string run(deflateBound(&z, static_cast<uLong>(unit)) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(unit);
    z.next_out = reinterpret_cast<Bytef*>(run.data());
    z.avail_out = static_cast<uInt>(run.size());
    deflate(&z, Z_FULL_FLUSH);
    run.resize(run.size() - z.avail_out);
    std::string last(64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(last.data());
    z.avail_out = static_cast<uInt>(last.size());
    deflate(&z, Z_FINISH);
    last.resize(last.size() - z.avail_out);
    deflateEnd(&z);
    std::string out;
    out.reserve(run.size() * copies + last.size());
    for (std::size_t i = 0; i < copies; ++i) out += run;
    return out + last;
}

void bigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void littleEndian(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
    bigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    bigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                    static_cast<uInt>(typed.size()))));
}

// About 1 MB of PNG: 16000 x 16000 transparent pixels, 1 GB of them.
std::string pngBomb() {
    constexpr std::uint32_t side = 16000;
    constexpr std::size_t row = 1 + 4 * side;
    std::string header;
    bigEndian(header, side);
    bigEndian(header, side);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string data = "\x78\xDA" + deflatedZeros(row * 100, side / 100);
    // Over zeros the first sum of the checksum stays 1 and the second grows
    // by 1 a byte.
    bigEndian(data, static_cast<std::uint32_t>((row * side) % 65521) << 16 | 1u);
    std::string png = "\x89PNG\r\n\x1A\n";
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", data);
    pngChunk(png, "IEND", "");
    return png;
}

// About 0.5 MB of gzip: 512 MB of raw zero pixels, 11585 to a side.
std::string gzipBomb() {
    constexpr std::size_t unit = 8u << 20;
    constexpr std::size_t copies = 64;
    std::string gz("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    gz += deflatedZeros(unit, copies);
    const std::string zeros(unit, '\0');
    const uLong unitCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(unit));
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t i = 0; i < copies; ++i) crc = crc32_combine(crc, unitCrc, static_cast<z_off_t>(unit));
    littleEndian(gz, static_cast<std::uint32_t>(crc));
    littleEndian(gz, static_cast<std::uint32_t>(unit * copies));
    return gz;
}

struct Bomb {
    const char* name;
    std::function<std::string()> make;
    const char* declared;
};

void PrintTo(const Bomb& c, std::ostream* os) { *os << c.name; }

class PictureBomb : public DamagedDataRun, public ::testing::WithParamInterface<Bomb> {};

// In place of the splash's glow, each kept the window black for half a
// minute or more and took 1 to 2 GB, saying nothing. The picture is refused
// on the size it declares, with one line, and the splash leads on at once.
TEST_P(PictureBomb, IsRefusedUnreadAndTheGameGoesOn) {
    const std::string bomb = GetParam().make();
    ASSERT_LT(bomb.size(), 2u << 20);
    replaceInData("data/gfx/ui/glow.png", bomb);
    program_.start();
    ASSERT_NE(waitForWindow(), 0u);
    ASSERT_FALSE(waitTree("MapScene", "after entry").empty()) << log();
    const long peak = peakMegabytes();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 400) << "megabytes at the peak";
    std::printf("peak %ld MB\n", peak);
    // The largest texture is the device's own, whatever it is here.
    const std::string said =
        std::string("Bitmap: data/gfx/ui/glow.png declares ") + GetParam().declared + " pixels, more than a texture holds (";
    std::size_t lines = 0;
    for (const std::string& line : vorn::test::lines(log())) lines += line.rfind(said, 0) == 0;
    EXPECT_EQ(lines, 1u) << log();
    expectScreen("map", showsAScreen);
    EXPECT_EQ(closeProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(DamagedData, PictureBomb,
                         ::testing::Values(Bomb{"Png", pngBomb, "16000 x 16000"},
                                           Bomb{"GzipOfRawPixels", gzipBomb, "11585 x 11585"}),
                         [](const ::testing::TestParamInfo<Bomb>& param) { return std::string(param.param.name); });

// A value 100,000 deep under a key the game never reads: copying the level's
// entry overflowed the stack as the loading screen read the list. The list
// is refused whole, as any list that cannot be read is: the run ends with
// status 1, saying why.
TEST_F(DamagedDataRun, ALevelListNestedTooDeepEndsTheRunSayingWhy) {
    std::string levels = vorn::test::readBytes("data/levels.json");
    const std::size_t first = levels.find("\"filename\"");
    ASSERT_NE(first, std::string::npos);
    levels.insert(first, "\"unread\": " + std::string(100000, '[') + std::string(100000, ']') + ", ");
    replaceInData("data/levels.json", levels);
    program_.setStreams(vorn::test::ProgramRun::Streams::Apart);
    program_.start();
    ASSERT_NE(waitForWindow(), 0u) << program_.output();
    EXPECT_EQ(program_.waitForExit(), 1) << log();
    EXPECT_EQ(vorn::test::countLines(log(), "Can't open or parse: data/levels.json [values nested too deep]"), 1u)
        << log();
    const std::string reason = "data/levels.json holds no playable level; the game cannot run without it";
    EXPECT_EQ(vorn::test::countLines(log(), "Error: " + reason), 1u) << log();
    EXPECT_TRUE(vorn::test::has(program_.errorOutput(), "Error: " + reason + ".\n")) << program_.errorOutput();
}

} // namespace
