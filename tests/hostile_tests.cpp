// Hostile run-time files: every one gives a clear error or a normal run,
// never a crash, a hang or a sanitizer report (those would show as a signal,
// a time-out, another exit status or text on standard error).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

using harness::Program;
using harness::Result;
using harness::ScratchDir;

namespace {

namespace fs = std::filesystem;

using harness::pictureError;
// The build log printed before this text depends on the graphics driver, so the shader tests
// compare only this fixed ending of standard output.
const std::string shaderTail = harness::shaderError + harness::initError;

// Runs the program in dir; Escape ends it if it gets as far as its loop.
Result run(const ScratchDir &dir) {
    return harness::runProgram(harness::in(dir.path), [](Program &p) { p.keyUntilExit("Escape"); });
}

// Standard error may hold libpng's own warnings about a damaged file, which
// the image library prints; anything else there (a sanitizer report, say) is
// a failure.
std::string withoutLibpngWarnings(const std::string &err) {
    // Works line by line and keeps whatever isn't a libpng warning: "libpng warning: x\nboom"
    // gives "boom\n". A blank line is kept too, so even a stray newline counts as a failure.
    std::string rest;
    size_t start = 0;
    while (start < err.size()) {
        // For a last line with no newline, find returns npos, the largest size_t, and min turns
        // that into the end of the text.
        const size_t end = std::min(err.find('\n', start), err.size());
        const std::string line = err.substr(start, end - start);
        // Searching backwards from position 0 can match only at the start of the line, so a
        // warning quoted in the middle of another message isn't dropped.
        if (line.rfind("libpng warning: ", 0) != 0) {
            rest += line + "\n";
        }
        // Steps over the newline. After an unterminated last line this is err.size() + 1, which
        // still ends the loop.
        start = end + 1;
    }
    return rest;
}

// Writes a run-time file for a case.
void put(const ScratchDir &d, const std::string &name, const std::string &content) {
    // A failed ASSERT leaves only this function: the failure is recorded, but the calling test
    // runs on.
    ASSERT_EQ(d.write(name, content), "");
}

// Checks only what must hold for each case, whatever its outcome. Exit status and standard output
// are left to the caller, since they differ between a normal run and a reported error.
void expectCleanEnd(const Result &r) {
    EXPECT_EQ(r.error, "") << r.describe();
    EXPECT_FALSE(r.timedOut) << r.describe();
    EXPECT_EQ(r.signal, 0) << r.describe();
    EXPECT_EQ(withoutLibpngWarnings(r.err), "") << r.describe();
}

// ---------------------------------------------------------------------------
// The PNG corpus beside the project, when it is there
// ---------------------------------------------------------------------------
std::vector<std::string> corpus() {
    // Runs while the test cases are being registered, before any test body, so it can't report a
    // problem with an assertion; an empty list has to carry that news.
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a directory that can't be opened gives the end iterator instead of an
    // exception, and the loop body never runs.
    for (fs::recursive_directory_iterator it(PNG_CORPUS_DIR, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".png") {
            // The relative path serves twice: the test appends it to the corpus directory, and the
            // case name is made from it.
            files.push_back(fs::relative(it->path(), PNG_CORPUS_DIR).string());
        }
    }
    // Directory order is unspecified; sorting keeps the order of the cases the same from run to
    // run.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        // With no values at all there would be no case to show as skipped, so one empty path
        // stands for the absent corpus.
        files.emplace_back();  // one case that skips
    }
    return files;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

// No expected result is kept per file, so either outcome passes, but output and status must belong
// together: the normal text with status 1 matches neither.
TEST_P(Corpus, PictureRunsNormallyOrIsReported) {
    if (GetParam().empty()) {
        GTEST_SKIP() << "no PNG corpus at " << PNG_CORPUS_DIR;
    }
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    ASSERT_EQ(dir.copyIn(std::string(PNG_CORPUS_DIR) + "/" + GetParam(), "bg0.png"), "");
    const Result r = run(dir);
    expectCleanEnd(r);
    const bool normal = r.out == harness::normalRun() && r.status == 0;
    const bool reported = r.out == pictureError && r.status == 1;
    EXPECT_TRUE(normal || reported) << r.describe();
}

// GoogleTest wants unique names of letters, digits and underscores, so "a/b-1.png" becomes
// "a_b_1_png". Two paths that differ only in replaced characters would clash.
INSTANTIATE_TEST_SUITE_P(Pngs, Corpus, ::testing::ValuesIn(corpus()), [](const auto &info) {
    std::string name = info.param.empty() ? "absent" : info.param;
    for (char &c : name) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127; hence the cast.
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
});

// ---------------------------------------------------------------------------
// Pictures made here
// ---------------------------------------------------------------------------
struct MadePicture {
    const char *name;
    // Called after the data files are staged, so it starts from a good bg0.png. It is a plain
    // function pointer, so a lambda used here can't capture anything.
    void (*make)(const ScratchDir &);
};
void PrintTo(const MadePicture &c, std::ostream *os) {
    *os << c.name;
}

// Keeps the first offset bytes of the staged picture. The cap always drops the last 12 bytes, the
// size of a closing IEND chunk (4 length, 4 type, 4 CRC), so SIZE_MAX cuts just before it. The
// picture must be at least 12 bytes long, or the subtraction wraps.
void cutAt(const ScratchDir &d, size_t offset) {
    const std::string png = harness::readFile(d.file("bg0.png"));
    put(d, "bg0.png", png.substr(0, std::min(offset, png.size() - 12)));
}

// PNG stores its integers with the high byte first: 100000 is 0x000186A0 and gives the bytes 00 01
// 86 A0.
std::string be32(unsigned v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string &type, const std::string &data);

// A valid PNG header that claims 100000 x 100000 pixels, with a token IDAT.
void hugeHeader(const ScratchDir &d) {
    // At 3 bytes a pixel plus a filter byte, one row needs 300001 bytes, while the stream below
    // unpacks to 5.
    std::string ihdr = be32(100000) + be32(100000);
    ihdr += std::string{8, 2, 0, 0, 0};  // 8-bit RGB
    // zlib stream of one stored block of zeros: a row that can't be complete.
    const std::string idat = std::string("\x78\x01\x01\x05\x00\xfa\xff", 7) + std::string(5, '\0') +
                             std::string("\x00\x05\x00\x01", 4);
    // The stream's pieces are built with explicit lengths because they contain zero bytes, which
    // would end a plain C string early.
    put(d, "bg0.png",
        std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
            chunk("IEND", ""));
}

std::string chunk(const std::string &type, const std::string &data) {
    // The CRC covers the type and the data but not the length field, and the length counts the
    // data alone. An empty IEND therefore has length 0 and takes 12 bytes.
    const std::string covered = type + data;
    const auto crc = static_cast<unsigned>(crc32(
        0L, reinterpret_cast<const Bytef *>(covered.data()), static_cast<uInt>(covered.size())));
    return be32(static_cast<unsigned>(data.size())) + type + data + be32(crc);
}

class MadePictures : public ::testing::TestWithParam<MadePicture> {};

// Every picture that can't be loaded, missing or broken in any way: the
// picture's message and status 1, cleanly.
TEST_P(MadePictures, GiveThePictureMessage) {
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    GetParam().make(dir);
    const Result r = run(dir);
    expectCleanEnd(r);
    EXPECT_EQ(r.out, pictureError) << r.describe();
    EXPECT_EQ(r.status, 1) << r.describe();
}

// The small cuts follow the PNG layout: 8 bytes of signature, then a 25-byte IHDR chunk (4 length,
// 4 type, 13 data, 4 CRC), which ends at byte 33.
INSTANTIATE_TEST_SUITE_P(
    Table, MadePictures,
    ::testing::Values(MadePicture{"Missing", [](const ScratchDir &d) { d.remove("bg0.png"); }},
                      MadePicture{"Empty", [](const ScratchDir &d) { put(d, "bg0.png", ""); }},
                      MadePicture{"NotAPicture",
                                  [](const ScratchDir &d) {
                                      put(d, "bg0.png", "this is not a PNG file\n");
                                  }},
                      MadePicture{"CutInSignature", [](const ScratchDir &d) { cutAt(d, 5); }},
                      MadePicture{"CutAfterSignature", [](const ScratchDir &d) { cutAt(d, 8); }},
                      MadePicture{"CutInHeader", [](const ScratchDir &d) { cutAt(d, 20); }},
                      MadePicture{"CutAfterHeader", [](const ScratchDir &d) { cutAt(d, 33); }},
                      MadePicture{"CutAt1000", [](const ScratchDir &d) { cutAt(d, 1000); }},
                      MadePicture{"CutEarlyInData", [](const ScratchDir &d) { cutAt(d, 4096); }},
                      MadePicture{"CutHalfway", [](const ScratchDir &d) { cutAt(d, 110000); }},
                      MadePicture{"CutBeforeEnd", [](const ScratchDir &d) { cutAt(d, SIZE_MAX); }},
                      MadePicture{"HeaderClaims100000Squared", hugeHeader},
                      MadePicture{"Directory",
                                  [](const ScratchDir &d) {
                                      // The staged file has to go first, since a directory can't
                                      // be created under a name already in use.
                                      d.remove("bg0.png");
                                      fs::create_directory(d.file("bg0.png"));
                                  }},
                      MadePicture{"Unreadable",
                                  [](const ScratchDir &d) {
                                      d.remove("bg0.png");
                                      // A link to a missing target: the name exists but opening it
                                      // fails. Unlike removed read permission, this works for root
                                      // as well.
                                      fs::create_symlink(d.file("nowhere.png"), d.file("bg0.png"));
                                  }}),
    ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Shader sources
// ---------------------------------------------------------------------------
struct BadSource {
    const char *name;
    // Only this shader is replaced; the other stays as staged, so the outcome comes from this one.
    const char *file;
    void (*make)(const ScratchDir &, const std::string &file);
    bool builds;  // a source that is still valid GLSL: a normal run
};
void PrintTo(const BadSource &c, std::ostream *os) {
    *os << c.name;
}

class BadSources : public ::testing::TestWithParam<BadSource> {};

TEST_P(BadSources, GiveTheBuildLogAndTheFailureLinesOrANormalRun) {
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    // Frees the name before the maker runs, which the directory cases depend on.
    dir.remove(GetParam().file);
    GetParam().make(dir, GetParam().file);
    const Result r = run(dir);
    expectCleanEnd(r);
    if (GetParam().builds) {
        EXPECT_EQ(r.out, harness::normalRun()) << r.describe();
        EXPECT_EQ(r.status, 0) << r.describe();
        return;
    }
    EXPECT_EQ(r.status, 1) << r.describe();
    // Something, the build log, must come before the fixed ending. The check also keeps the
    // subtraction below from wrapping on short output.
    ASSERT_GT(r.out.size(), shaderTail.size()) << r.describe();
    EXPECT_EQ(r.out.substr(r.out.size() - shaderTail.size()), shaderTail) << r.describe();
    EXPECT_EQ(r.out.find("--- done OK"), std::string::npos);
}

void emptyFile(const ScratchDir &d, const std::string &f) {
    put(d, f, "");
}
void binaryJunk(const ScratchDir &d, const std::string &f) {
    // The seed is fixed and the standard defines this engine's sequence, so every run writes the
    // same junk and a failure can be repeated.
    std::mt19937 random(12345);
    std::string junk(64 * 1024, '\0');
    for (char &c : junk) {
        c = static_cast<char>(random() & 0xffU);
    }
    put(d, f, junk);
}
void tenMiBOfComments(const ScratchDir &d, const std::string &f) {
    std::string text = "#version 120\n";
    const std::string line = "// " + std::string(76, 'x') + "\n";
    // Each line is 80 bytes, so the loop adds 131072 of them to the 13-byte version line and stops
    // at 10485773 bytes.
    while (text.size() < 10U * 1024 * 1024) {
        text += line;
    }
    // Drops the source's own first 13 bytes, the length of "#version 120\n", which is already at
    // the top of the text. The shader must begin with exactly that line. It is read from DATA_DIR
    // because the staged copy has been removed.
    put(d, f, text + harness::readFile(std::string(DATA_DIR) + "/" + f).substr(13));
}
void directory(const ScratchDir &d, const std::string &f) {
    fs::create_directory(d.file(f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadSources,
    ::testing::Values(BadSource{"EmptyVertex", "myShaderVert.glsl", emptyFile, false},
                      BadSource{"EmptyFragment", "myShaderFrag2.glsl", emptyFile, false},
                      BadSource{"JunkVertex", "myShaderVert.glsl", binaryJunk, false},
                      BadSource{"JunkFragment", "myShaderFrag2.glsl", binaryJunk, false},
                      // Ten MiB of comments before the real source: still valid.
                      BadSource{"CommentsVertex", "myShaderVert.glsl", tenMiBOfComments, true},
                      BadSource{"CommentsFragment", "myShaderFrag2.glsl", tenMiBOfComments, true},
                      BadSource{"DirectoryVertex", "myShaderVert.glsl", directory, false},
                      BadSource{"DirectoryFragment", "myShaderFrag2.glsl", directory, false}),
    ::testing::PrintToStringParamName());

}  // namespace
