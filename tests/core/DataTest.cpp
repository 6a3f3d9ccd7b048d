#include "core/Data.h"

#include "support/Fifo.h"
#include "support/LogCapture.h"
#include "support/ProcessLimits.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

using vorn::test::captureLog;

namespace {

std::string bytesOf(const vorn::Data& data) {
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

vorn::Data dataOf(const std::string& text) {
    return vorn::Data(text.data(), static_cast<std::uint32_t>(text.size()));
}

// windowBits 31 gives a gzip stream, 15 a zlib-wrapped one.
std::string compress(const std::string& input, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, input.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Compressible but not trivially so: 1 MiB of words from a small alphabet.
std::string sampleText(size_t size) {
    std::mt19937 random(7);
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += static_cast<char>('a' + random() % 12);
    return text;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(Data, AppendGrowsByDoublingFrom256) {
    struct Case {
        std::uint32_t start, extra, capacity;
    };
    // start bytes appended first (to an empty buffer), then extra bytes.
    const std::vector<Case> cases = {
        {0, 1, 256}, {0, 300, 512}, {200, 100, 512}, {200, 56, 256}, {200, 57, 512}, {0, 0, 0}, {256, 2000, 4096},
    };
    for (const auto& c : cases) {
        vorn::Data data;
        const std::string first(c.start, 'a');
        const std::string second(c.extra, 'b');
        data.append(first.data(), c.start);
        data.append(second.data(), c.extra);
        EXPECT_EQ(data.capacity(), c.capacity) << c.start << " + " << c.extra;
        EXPECT_EQ(bytesOf(data), first + second);
    }
}

TEST(Data, AppendOfItsOwnBytesSurvivesReallocation) {
    vorn::Data data;
    const std::string text(256, 'x');
    data.append(text.data(), 256);
    ASSERT_EQ(data.capacity(), 256u);
    data.append(data.data(), data.size()); // grows: the source block is replaced
    EXPECT_EQ(bytesOf(data), std::string(512, 'x'));
}

// A zeroed block is zeros, and a large one takes memory only in the pages
// written to (the glyph page relies on it: 4 or 16 MB of which a few rows
// are used).
TEST(Data, ZeroedBlocksAreZerosAndTakeMemoryOnlyWhereWritten) {
    const auto residentBytes = [] {
        std::ifstream statm("/proc/self/statm");
        long long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * static_cast<long long>(sysconf(_SC_PAGESIZE));
    };
    EXPECT_TRUE(vorn::Data::zeroed(0).empty());
    constexpr std::uint32_t size = 64u << 20;
    const long long before = residentBytes();
    vorn::Data data = vorn::Data::zeroed(size);
    ASSERT_EQ(data.size(), size);
    data.data()[size / 2] = 7;
    EXPECT_LT(residentBytes() - before, 16ll << 20);
    const auto* bytes = data.data();
    EXPECT_EQ(std::count(bytes, bytes + size, 0), size - 1);
    EXPECT_EQ(bytes[size / 2], 7);
}

// A decoder's block becomes the data as it is, not a copy beside it.
TEST(Data, AnAdoptedBlockIsTheDataItselfAndFreedWithIt) {
    auto* block = static_cast<std::uint8_t*>(std::malloc(4));
    std::memcpy(block, "abcd", 4);
    vorn::Data data = vorn::Data::adopt(block, 4);
    EXPECT_EQ(data.data(), block);
    EXPECT_EQ(bytesOf(data), "abcd");
    vorn::Data grown(data);
    grown.append("e", 1);
    EXPECT_EQ(bytesOf(grown), "abcde");
    // Nothing to keep: the block still goes (LeakSanitizer would see it).
    EXPECT_TRUE(vorn::Data::adopt(std::malloc(8), 0).empty());
    EXPECT_TRUE(vorn::Data::adopt(nullptr, 8).empty());
}

TEST(Data, CopiesAreIndependentAndMovesEmptyTheSource) {
    vorn::Data original = dataOf("abc");
    vorn::Data copy(original);
    copy.data()[0] = 'X';
    EXPECT_EQ(bytesOf(original), "abc");
    EXPECT_EQ(copy.capacity(), 3u);

    vorn::Data assigned;
    assigned = original;
    assigned = assigned;
    EXPECT_EQ(bytesOf(assigned), "abc");

    vorn::Data moved(std::move(original));
    EXPECT_EQ(bytesOf(moved), "abc");
    EXPECT_EQ(original.size(), 0u);
    EXPECT_EQ(original.data(), nullptr);
    original = std::move(moved);
    EXPECT_EQ(bytesOf(original), "abc");
    EXPECT_EQ(moved.size(), 0u);
}

TEST(Data, ToStringEndsAtTheFirstNul) {
    EXPECT_EQ(dataOf(std::string("ab\0cd", 5)).toString(), "ab");
    EXPECT_EQ(dataOf("abcd").toString(), "abcd");
    EXPECT_EQ(vorn::Data().toString(), "");
}

TEST(Data, ReaderHandsOutTheBytesInOrder) {
    const vorn::Data data = dataOf("0123456789");
    vorn::DataReader reader(data);
    char out[4];
    std::vector<std::uint32_t> counts;
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t n = reader.read(out, 4);
        counts.push_back(n);
        seen.append(out, n);
        EXPECT_EQ(reader.atEnd(), i >= 2) << "after read " << i + 1;
    }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{4, 4, 2, 0}));
    EXPECT_EQ(seen, "0123456789");
}

TEST(Data, WriteThenReadGivesTheSameBytes) {
    vorn::test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
    ASSERT_TRUE(dataOf(bytes).writeFile(dir.file("bin")));
    const vorn::Data read = vorn::Data::readFile(dir.file("bin"));
    EXPECT_EQ(bytesOf(read), bytes);
    // Sized exactly to the file; the first append reallocates.
    EXPECT_EQ(read.capacity(), 0u);
}

TEST(Data, WriteReplacesTheWholeFileAndLeavesNoTemporaryFiles) {
    vorn::test::TempDir dir;
    const std::string path = dir.file("users.xml");
    vorn::test::writeBytes(path, std::string(5000, 'o'));
    ASSERT_TRUE(dataOf("new").writeFile(path));
    EXPECT_EQ(vorn::test::readBytes(path), "new");
    ASSERT_TRUE(vorn::Data().writeFile(path));
    EXPECT_EQ(vorn::test::readBytes(path), "");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"users.xml"});
}

// A file kept elsewhere through a symbolic link (a synced folder, say) is
// written where the link leads: the link stays and its target is replaced,
// through a chain of links, relative or absolute, and a dangling link gets
// its target.
TEST(Data, WritingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    namespace fs = std::filesystem;
    vorn::test::TempDir dir;
    fs::create_directories(dir.path() / "synced");
    fs::create_directories(dir.path() / "data");
    const fs::path target = dir.path() / "synced" / "users.xml";
    struct Case {
        const char* label;
        std::vector<std::pair<fs::path, fs::path>> links; // link -> what it holds, the first one written
        bool targetExists;
    };
    const Case cases[] = {
        {"relative", {{"data/users.xml", "../synced/users.xml"}}, true},
        {"absolute", {{"data/users.xml", target}}, true},
        {"chain", {{"data/users.xml", "users.link"}, {"data/users.link", target}}, true},
        {"dangling", {{"data/users.xml", "../synced/users.xml"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(target);
        for (const auto& entry : fs::directory_iterator(dir.path() / "data")) fs::remove(entry.path());
        if (c.targetExists) vorn::test::writeBytes(target.string(), "old");
        for (const auto& [link, to] : c.links) fs::create_symlink(to, dir.path() / link);
        const std::string written = (dir.path() / c.links.front().first).string();
        ASSERT_TRUE(dataOf("new").writeFile(written));
        EXPECT_EQ(vorn::test::readBytes(target.string()), "new");
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir.path() / link.first));
        EXPECT_EQ(vorn::test::readBytes(written), "new");
        EXPECT_EQ(folderEntries(dir.path() / "synced"), std::vector<std::string>{"users.xml"});
    }
}

// What a save killed halfway leaves (its temporary file) goes; nothing
// else does, whatever its name looks like, nor anything below the folder.
TEST(Data, LeftoversOfSavesCutShortAreRemovedAndNothingElse) {
    namespace fs = std::filesystem;
    vorn::test::TempDir dir;
    const std::vector<std::string> leftovers = {"users.xml.4242.2.tmp", "users.xml.7.0.tmp", "level.plist.1.12.tmp"};
    const std::vector<std::string> kept = {"users.xml",          "users.xml.bad",       "users.xml.tmp",
                                           "users.xml.12.tmp",   "users.xml.a.2.tmp",   ".1.2.tmp",
                                           "users.xml.1.2.tmp.x", "users.xml..2.tmp",   "users.xml.1..tmp"};
    for (const std::string& name : leftovers) vorn::test::writeBytes(dir.file(name), std::string(2000, 'x'));
    for (const std::string& name : kept) vorn::test::writeBytes(dir.file(name), "keep");
    fs::create_directories(dir.path() / "folder.1.2.tmp");
    fs::create_directories(dir.path() / "below");
    vorn::test::writeBytes(dir.file("below/users.xml.5.5.tmp"), "keep");
    vorn::test::writeBytes(dir.file("below/target"), "keep");
    fs::create_symlink(dir.path() / "below" / "target", dir.path() / "link.3.4.tmp");

    int removed = 0;
    const std::string log = captureLog([&] { removed = vorn::Data::removeLeftovers(dir.path().string()); });
    EXPECT_EQ(removed, 3);
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
        EXPECT_NE(log.find("Removed " + dir.file(name) + ", left by a save that was cut short"), std::string::npos)
            << log;
    }
    for (const std::string& name : kept) EXPECT_EQ(vorn::test::readBytes(dir.file(name)), "keep") << name;
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.1.2.tmp"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.3.4.tmp"));
    EXPECT_EQ(vorn::test::readBytes(dir.file("below/users.xml.5.5.tmp")), "keep");
    EXPECT_EQ(vorn::test::readBytes(dir.file("below/target")), "keep");
    // A folder that is not there has nothing to remove.
    EXPECT_EQ(vorn::Data::removeLeftovers(dir.file("none")), 0);
}

TEST(Data, FailedWriteReturnsFalseLogsAndKeepsWhatWasThere) {
    vorn::test::TempDir dir;
    const std::string inMissingFolder = dir.file("no/such/folder/file");
    std::string log = captureLog([&] { EXPECT_FALSE(dataOf("x").writeFile(inMissingFolder)); });
    EXPECT_NE(log.find("Can't write: " + inMissingFolder), std::string::npos) << log;

    // The target is a folder with something in it: the rename over it fails.
    const std::string folder = dir.file("profile");
    std::filesystem::create_directories(folder);
    vorn::test::writeBytes(folder + "/keep", "kept");
    log = captureLog([&] { EXPECT_FALSE(dataOf("x").writeFile(folder)); });
    EXPECT_NE(log.find("Can't write: " + folder), std::string::npos) << log;
    EXPECT_EQ(vorn::test::readBytes(folder + "/keep"), "kept");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"profile"});

    log = captureLog([&] { EXPECT_FALSE(dataOf("x").writeFile("")); });
    EXPECT_NE(log.find("Can't write"), std::string::npos);
}

// A disk that fills up halfway through a save: the limit on file size makes
// the write fail after some bytes went out.
TEST(Data, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    vorn::test::TempDir dir;
    const std::string path = dir.file("users.xml");
    vorn::test::writeBytes(path, "old profiles");

    bool written = true;
    std::string log;
    ASSERT_TRUE(vorn::test::withFilesUpTo(4096, [&] {
        log = captureLog([&] { written = dataOf(std::string(100000, 'n')).writeFile(path); });
    }));

    EXPECT_FALSE(written);
    EXPECT_NE(log.find("Can't write: " + path), std::string::npos) << log;
    EXPECT_EQ(vorn::test::readBytes(path), "old profiles");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"users.xml"});
}

// The name of the temporary file the next write to path makes beside it,
// learnt from the names a write just made there: each write's takes the next number.
std::string nextTemporaryName(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return {};
    const bool written = dataOf("learn").writeFile(path);
    std::string made;
    alignas(inotify_event) char events[4096];
    const ssize_t n = written ? read(watch, events, sizeof events) : -1;
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0) made = event->name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    close(watch);
    // "<name>.<process>.<n>.tmp"
    const std::string suffix = ".tmp";
    const std::size_t dot = made.rfind('.', made.size() - suffix.size() - 1);
    if (made.size() <= suffix.size() || dot == std::string::npos) return {};
    const std::string number = made.substr(dot + 1, made.size() - suffix.size() - dot - 1);
    return folder + "/" + made.substr(0, dot + 1) + std::to_string(std::stoul(number) + 1) + suffix;
}

// A named pipe where a save's temporary file goes would hold the save (and
// the game with it) until something read the pipe; a folder there takes
// nothing. Either fails the save at once, and the file stays as it was.
TEST(Data, SomethingElseWhereTheTemporaryFileGoesFailsTheWriteAtOnce) {
    vorn::test::TempDir dir;
    const std::string path = dir.file("users.xml");
    const std::string fifoAt = nextTemporaryName(path);
    ASSERT_FALSE(fifoAt.empty());
    const vorn::test::Fifo fifo(fifoAt);
    ASSERT_TRUE(fifo.made());
    bool written = true;
    std::string log;
    EXPECT_TRUE(fifo.runsWithoutWaiting([&] { log = captureLog([&] { written = dataOf("new").writeFile(path); }); }));
    EXPECT_FALSE(written);
    EXPECT_NE(log.find("Can't write: " + path + " [not a regular file]"), std::string::npos) << log;
    EXPECT_EQ(vorn::test::readBytes(path), "learn");

    const std::string folderAt = nextTemporaryName(path);
    ASSERT_FALSE(folderAt.empty());
    std::filesystem::create_directory(folderAt);
    log = captureLog([&] { written = dataOf("new").writeFile(path); });
    EXPECT_FALSE(written);
    EXPECT_NE(log.find("Can't write: " + path), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_directory(folderAt));
    EXPECT_EQ(vorn::test::readBytes(path), "learn");
}

// Whether a save could be written now, found by a file of its own kind
// that is written whole and removed again.
TEST(Data, CanWriteTriesATemporaryFileAndLeavesNothing) {
    vorn::test::TempDir dir;
    const std::string path = dir.file("users.xml");
    vorn::test::writeBytes(path, "old profiles");
    std::string log = captureLog([&] { EXPECT_TRUE(vorn::Data::canWrite(path)); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"users.xml"});

    // Through a link into a folder that is gone, as a write would go.
    std::filesystem::create_symlink(dir.file("gone/users.xml"), dir.file("linked.xml"));
    log = captureLog([&] { EXPECT_FALSE(vorn::Data::canWrite(dir.file("linked.xml"))); });
    EXPECT_NE(log.find("Can't write: " + dir.file("linked.xml") + " [No such file or directory]"), std::string::npos)
        << log;

    // A file is made, but no byte goes into it: a full disk, as far as a save can tell.
    // (The log's line could not be caught in a file either.)
    bool can = true;
    ASSERT_TRUE(vorn::test::withFilesUpTo(0, [&] { can = vorn::Data::canWrite(path); }));
    EXPECT_FALSE(can);
    EXPECT_EQ(vorn::test::readBytes(path), "old profiles");
    std::vector<std::string> entries = folderEntries(dir.path());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"linked.xml", "users.xml"}));
}

TEST(Data, ReadFileOfMissingEmptyOrFolderPaths) {
    vorn::test::TempDir dir;
    const std::string missing = dir.file("missing.png");
    std::string log = captureLog([&] { EXPECT_EQ(vorn::Data::readFile(missing).size(), 0u); });
    EXPECT_NE(log.find("File not found: " + missing), std::string::npos) << log;

    vorn::test::writeBytes(dir.file("empty"), "");
    log = captureLog([&] { EXPECT_EQ(vorn::Data::readFile(dir.file("empty")).size(), 0u); });
    EXPECT_EQ(log, "");

    const std::string folder = dir.path().string();
    log = captureLog([&] { EXPECT_EQ(vorn::Data::readFile(folder).size(), 0u); });
    EXPECT_NE(log.find("File not found: " + folder), std::string::npos) << log;
}

// Read or copied, a named pipe would hold the caller until something wrote
// to it: it counts as no file, at once.
TEST(Data, ANamedPipeIsNeitherReadNorCopiedAndNobodyWaits) {
    vorn::test::TempDir dir;
    const vorn::test::Fifo fifo(dir.file("users.xml"));
    ASSERT_TRUE(fifo.made());
    std::string log;
    EXPECT_TRUE(fifo.runsWithoutWaiting([&] {
        log = captureLog([&] { EXPECT_EQ(vorn::Data::readFile(fifo.path()).size(), 0u); });
    }));
    EXPECT_NE(log.find("File not found: " + fifo.path()), std::string::npos) << log;

    vorn::Data::NewCopy copy = vorn::Data::NewCopy::Made;
    EXPECT_TRUE(fifo.runsWithoutWaiting([&] {
        log = captureLog([&] { copy = vorn::Data::copyToNewFile(fifo.path(), dir.file("users.xml.bad")); });
    }));
    EXPECT_EQ(copy, vorn::Data::NewCopy::Failed);
    EXPECT_NE(log.find("Can't copy: " + fifo.path()), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir.file("users.xml.bad")));
}

TEST(Data, InflatesALargeGzipStreamInSeveralPasses) {
    const std::string original = sampleText(1 << 20); // four passes of output
    const std::string gzip = compress(original, 31);
    vorn::Data out = dataOf("head");
    EXPECT_EQ(out.inflate(dataOf(gzip)), 1);
    EXPECT_EQ(bytesOf(out), "head" + original);
}

TEST(Data, TruncatedGzipKeepsItsDecodablePrefixAndReportsFailure) {
    const std::string original = sampleText(1 << 20);
    const std::string gzip = compress(original, 31);
    vorn::Data out;
    std::string log;
    log = captureLog([&] { EXPECT_EQ(out.inflate(dataOf(gzip.substr(0, gzip.size() / 2))), 0); });
    EXPECT_NE(log.find("Can't inflate"), std::string::npos);
    ASSERT_GT(out.size(), 0u);
    ASSERT_LT(out.size(), original.size());
    EXPECT_EQ(bytesOf(out), original.substr(0, out.size()));

    // Cut within the trailer: every byte decodes, the checksum is missing.
    vorn::Data almost;
    captureLog([&] { EXPECT_EQ(almost.inflate(dataOf(gzip.substr(0, gzip.size() - 4))), 0); });
    EXPECT_EQ(bytesOf(almost), original);
}

// A stream may inflate to far more than its caller can take: it is stopped
// at the limit, whatever its trailer says, and counts as a failure.
TEST(Data, InflationStopsAtTheLimitGiven) {
    const std::string original = sampleText(1 << 20);
    const std::string gzip = compress(original, 31);
    vorn::Data exact;
    EXPECT_EQ(exact.inflate(dataOf(gzip), static_cast<std::uint32_t>(original.size())), 1);
    EXPECT_EQ(bytesOf(exact), original);

    vorn::Data out = dataOf("head");
    const std::string log = captureLog([&] { EXPECT_EQ(out.inflate(dataOf(gzip), 300000), 0); });
    EXPECT_NE(log.find("Can't inflate gzip data [output exceeds 300000 bytes]"), std::string::npos) << log;
    EXPECT_LE(out.size(), 4u + 300000u);
    EXPECT_EQ(bytesOf(out), "head" + original.substr(0, out.size() - 4));
}

TEST(Data, InflateRejectsWhatIsNotGzip) {
    const std::string original = sampleText(5000);
    std::string corrupt = compress(original, 31);
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    struct Case {
        const char* name;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"zlib wrapper", compress(original, 15)},
        {"raw deflate", compress(original, -15)},
        {"empty", ""},
        {"text", "not compressed at all"},
        {"corrupt", corrupt},
    };
    for (const auto& c : cases) {
        vorn::Data out = dataOf("keep");
        const std::string log = captureLog([&] { EXPECT_EQ(out.inflate(dataOf(c.input)), 0) << c.name; });
        EXPECT_NE(log.find("Can't inflate"), std::string::npos) << c.name;
        const std::string got = bytesOf(out);
        EXPECT_EQ(got.substr(0, 4), "keep") << c.name;
        EXPECT_EQ(got.substr(4), original.substr(0, got.size() - 4)) << c.name;
        if (c.name != std::string("corrupt")) {
            EXPECT_EQ(got, "keep") << c.name;
        }
    }
}

TEST(Data, AsynchronousReadCompletion) {
    std::string received = "unset";
    auto request = std::make_unique<vorn::Data::ReadRequest>();
    request->fileName = "a.bin";
    request->completion = [&](vorn::Data& data) { received = bytesOf(data); };
    vorn::Data::readLoaded(std::move(request), "bytes", 5);
    EXPECT_EQ(received, "bytes");

    request = std::make_unique<vorn::Data::ReadRequest>();
    request->completion = [&](vorn::Data& data) { received = bytesOf(data); };
    vorn::Data::readFailed(std::move(request));
    EXPECT_EQ(received, "");

    // The request is freed even when its completion is empty.
    EXPECT_THROW(vorn::Data::readLoaded(std::make_unique<vorn::Data::ReadRequest>(), "x", 1),
                 std::bad_function_call);
}
