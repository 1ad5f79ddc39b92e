// The built program on a private Xvfb: console output byte for byte and the
// exit status, for normal runs and for the ways start-up can fail: every shader
// failure and every failing step. Pictures that cannot be loaded are in
// hostile_tests.cpp, with the rest of the broken run-time files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using harness::initError;
using harness::normalRun;
using harness::pictureError;
using harness::Program;
using harness::Result;
using harness::ScratchDir;
using harness::shaderError;

namespace {

// ---------------------------------------------------------------------------
// Normal runs
// ---------------------------------------------------------------------------
struct NormalCase {
    // Becomes the end of the test's name through PrintTo and PrintToStringParamName, so it has to
    // be unique in the table and made of letters, digits and underscores.
    const char *name;
    std::vector<std::string> args;
    // What to do to the running program. It is a plain function pointer, so the lambdas in the
    // table cannot capture anything.
    void (*act)(Program &);
};
void PrintTo(const NormalCase &c, std::ostream *os) {
    *os << c.name;
}

class NormalRun : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalRun, WritesTheFiveLinesAndExitsZero) {
    ScratchDir dir;
    // Staging reports trouble as text and success as an empty string, so a failed set-up stops the
    // test here with its reason instead of showing up as wrong program output.
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    const Result r = harness::runProgram(harness::in(dir.path, GetParam().args), GetParam().act);
    EXPECT_EQ(r.error, "") << r.describe();
    EXPECT_TRUE(r.sawWindow) << r.describe();
    // The whole output is compared, so every case in the table, whatever its input or arguments,
    // has to print exactly the same text and nothing more.
    EXPECT_EQ(r.out, normalRun()) << r.describe();
    EXPECT_EQ(r.status, 0) << r.describe();
    EXPECT_EQ(r.err, "") << "nothing goes to standard error";
}

INSTANTIATE_TEST_SUITE_P(
    Console, NormalRun,
    ::testing::Values(NormalCase{"Escape",
                                 {},
                                 [](Program &p) {
                                     // The mouse is moved and clicked before the key is sent, so
                                     // the run also covers mouse input, which must add nothing to
                                     // the output.
                                     p.moveTo(400, 300);
                                     p.click(1);
                                     p.keyUntilExit("Escape");
                                 }},
                      // Sent while start-up is still going on, so it waits in the queue
                      // ahead of the first tick.
                      NormalCase{
                          "EscapeFirst", {}, [](Program &p) { p.keyUntilExit("Escape", 15); }},
                      NormalCase{"CloseRequest", {}, [](Program &p) { p.closeUntilExit(); }},
                      NormalCase{"OtherKeysThenEscape",
                                 {},
                                 [](Program &p) {
                                     // These keys come before Escape; the output must stay the
                                     // same as in a run without them.
                                     p.key("space");
                                     p.key("q");
                                     p.key("Return");
                                     p.keyUntilExit("Escape");
                                 }},
                      NormalCase{"ArgumentsIgnored",
                                 {"--help", "-v", "other.png", "myShaderFrag1.glsl"},
                                 [](Program &p) { p.keyUntilExit("Escape"); }}),
    ::testing::PrintToStringParamName());

TEST(WorkingDirectory, FilesAreReadFromThere) {
    // A directory with a blank in its name, away from the build tree.
    ScratchDir dir;
    const std::string nested = dir.file("run here");
    // The last argument stages the files into the subdirectory only, leaving the directory above
    // without them for the second run.
    ASSERT_EQ(harness::stageDataFiles(dir, "", "", "run here"), "");
    Result r =
        harness::runProgram(harness::in(nested), [](Program &p) { p.keyUntilExit("Escape"); });
    EXPECT_EQ(r.out, normalRun()) << r.describe();

    // The same program from the directory above finds none of them.
    r = harness::runProgram(harness::in(dir.path));
    EXPECT_EQ(r.out, pictureError) << r.describe();
    EXPECT_EQ(r.status, 1);
}

// ---------------------------------------------------------------------------
// The pace: what the program asks of the library, read from the call trace
// ---------------------------------------------------------------------------
std::vector<std::string> traceLines(const std::string &err, const std::string &call) {
    // Returns what follows the call's name on each matching line, in order: for the call
    // "al_start_timer" the line "al_start_timer ok" gives "ok".
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can match only at the start of the line. The blank
        // is part of the match, so a call whose name merely begins with the same letters is not
        // picked up.
        if (line.rfind(call + " ", 0) == 0) {
            lines.push_back(line.substr(call.size() + 1));
        }
    }
    return lines;
}

TEST(Pace, OneTimerWithAPeriodOfExactlyOneSixtiethIsStartedOnce) {
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    // The preloaded library writes the trace to standard error, so standard output can still be
    // compared with that of a normal run.
    const Result r = harness::runProgram(
        harness::in(dir.path, {}, {"LD_PRELOAD=" FAIL_DOUBLE_LIB, "SHADERDEMO_TEST_TRACE=1"}),
        [](Program &p) { p.keyUntilExit("Escape"); });
    EXPECT_EQ(r.out, normalRun()) << r.describe();

    const std::vector<std::string> created = traceLines(r.err, "al_create_timer");
    // An assertion rather than an expectation, because the lines below index the first entry.
    ASSERT_EQ(created.size(), 1U) << r.err;
    // "%a ok": the period bit for bit, in double precision.
    const std::string period = created[0].substr(0, created[0].find(' '));
    // strtod reads the hexadecimal form that %a writes without rounding, so exact equality is
    // right here; a period that had passed through a float would differ from 1.0 / 60.
    EXPECT_EQ(std::strtod(period.c_str(), nullptr), 1.0 / 60) << "period " << period;
    EXPECT_EQ(created[0].substr(period.size()), " ok");
    // Comparing the whole list checks two things at once: there is one start only, and it
    // succeeded.
    EXPECT_EQ(traceLines(r.err, "al_start_timer"), std::vector<std::string>{"ok"}) << r.err;
}

// ---------------------------------------------------------------------------
// Shader build failures
// ---------------------------------------------------------------------------
const char *const goodVertex =
    "#version 120\n"
    "varying vec2 v;\n"
    "void main() {\n"
    "    v = gl_MultiTexCoord0.st;\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "}\n";

// One pair of shader sources and what the build log must look like. A null source leaves that file
// out, while a null logLacks skips that check.
struct ShaderCase {
    const char *name;
    const char *vertex;    // nullptr: file absent
    const char *fragment;  // nullptr: file absent
    const char *logStart;  // what the build log begins with ("" for any compiler text)
    const char *logLacks;  // a text the log must not contain
};
void PrintTo(const ShaderCase &c, std::ostream *os) {
    *os << c.name;
}

class ShaderFailure : public ::testing::TestWithParam<ShaderCase> {};

TEST_P(ShaderFailure, WritesLogThenErrorLinesAndExitsOne) {
    const ShaderCase &c = GetParam();
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    // Staging has put working shaders in place, so both are removed first; a file is then there
    // only if the case supplies its text.
    dir.remove("myShaderVert.glsl");
    dir.remove("myShaderFrag2.glsl");
    if (c.vertex != nullptr) {
        ASSERT_EQ(dir.write("myShaderVert.glsl", c.vertex), "");
    }
    if (c.fragment != nullptr) {
        ASSERT_EQ(dir.write("myShaderFrag2.glsl", c.fragment), "");
    }
    // The trace of the library calls shows the window was made before the build.
    const Result r = harness::runProgram(
        harness::in(dir.path, {}, {"LD_PRELOAD=" FAIL_DOUBLE_LIB, "SHADERDEMO_TEST_TRACE=1"}));

    EXPECT_EQ(r.status, 1) << r.describe();
    // Output is expected as the log, one newline, then these fixed lines. The log's text depends
    // on the compiler, so the test works backwards from the end.
    const std::string tail = shaderError + initError;
    // Guards the unsigned subtractions below, which would wrap round on shorter output. Strictly
    // greater, because the newline before the tail needs a character of its own.
    ASSERT_GT(r.out.size(), tail.size()) << r.describe();
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.describe();
    // The further 1 leaves out the newline that follows the log. If "abc", a newline and the tail
    // were printed, log would be "abc" and the character at index 3 the newline checked next.
    const std::string log = r.out.substr(0, r.out.size() - tail.size() - 1);
    EXPECT_EQ(r.out[log.size()], '\n') << "the log is followed by a newline";
    // An empty logStart matches any log, so the check below that the log is not empty is what
    // still holds for the compiler and linker cases.
    EXPECT_EQ(log.rfind(c.logStart, 0), 0U) << "log: " << log;
    EXPECT_FALSE(log.empty());
    if (c.logLacks != nullptr) {
        EXPECT_EQ(log.find(c.logLacks), std::string::npos) << "log: " << log;
    }
    // Neither of these texts may turn up anywhere in the output of a failed start.
    EXPECT_EQ(r.out.find("--- done OK"), std::string::npos);
    EXPECT_EQ(r.out.find(" >>> "), std::string::npos);
    // Both lines come from one trace, so their positions in it give the order of the calls. The
    // display is checked for presence first, as a missing one would have no meaningful position to
    // compare.
    const size_t display = r.err.find("al_create_display ok");
    const size_t shader = r.err.find("al_create_shader ok");
    EXPECT_NE(display, std::string::npos) << r.err;
    EXPECT_LT(display, shader) << r.err;
}

// The cases also fix where the build stops. With both files missing only the vertex shader may be
// named, and in VertexCompileError the fragment file is absent yet the log must not say "Failed to
// open", so a vertex error has to end the build before that file is tried.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderFailure,
    ::testing::Values(ShaderCase{"VertexMissing", nullptr,
                                 "void main() { gl_FragColor = vec4(1.0); }\n",
                                 "Failed to open myShaderVert.glsl", "myShaderFrag2"},
                      ShaderCase{"FragmentMissing", goodVertex, nullptr,
                                 "Failed to open myShaderFrag2.glsl", nullptr},
                      ShaderCase{"BothMissing", nullptr, nullptr,
                                 "Failed to open myShaderVert.glsl", "myShaderFrag2"},
                      ShaderCase{"VertexCompileError",
                                 "#version 120\nvoid main() { gl_Position = 1.0 +; }\n", nullptr,
                                 "", "Failed to open"},
                      ShaderCase{"FragmentCompileError", goodVertex,
                                 "#version 120\nvoid main() { gl_FragColor = vec4(undeclared); }\n",
                                 "", "Failed to open"},
                      // Both compile; the varying's types disagree, which only the linker sees.
                      ShaderCase{"LinkError", goodVertex,
                                 "#version 120\nvarying vec3 v;\n"
                                 "void main() { gl_FragColor = vec4(v, 1.0); }\n",
                                 "", "Failed to open"}),
    ::testing::PrintToStringParamName());

// A plain test, not one of the table's: its full name has no "Table/" in front, so it can share
// the suite name with the parameterised cases.
TEST(ShaderFailure, LogEndingInNewlineIsFollowedByAnEmptyLine) {
    // Mesa ends every compiler message with a newline of its own.
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    // Only the fragment shader is replaced; the staged vertex shader stays, so the error comes
    // from the undeclared name here.
    ASSERT_EQ(dir.write("myShaderFrag2.glsl", "#version 120\nvoid main() { nonsense; }\n"), "");
    const Result r = harness::runProgram(harness::in(dir.path));
    // The first newline ends the compiler's message and the second is the one the program adds
    // after any log, which leaves an empty line before the error lines.
    EXPECT_NE(r.out.find("\n\n" + shaderError + initError), std::string::npos) << r.describe();
    EXPECT_EQ(r.status, 1);
}

// ---------------------------------------------------------------------------
// Library steps made to fail through the test doubles
// ---------------------------------------------------------------------------
struct StepCase {
    const char *call;  // SHADERDEMO_TEST_FAIL value
    // The complete standard output expected, not just a part of it, so a step that fails must not
    // be preceded or followed by any other text.
    std::string out;
};
void PrintTo(const StepCase &c, std::ostream *os) {
    *os << c.call;
}

class FailingStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(FailingStep, WritesItsLineAndExitsOne) {
    ScratchDir dir;
    ASSERT_EQ(harness::stageDataFiles(dir), "");
    // Names the call to fail through the environment. No action is passed, because the program has
    // to give up and exit without any input.
    const Result r = harness::runProgram(harness::in(
        dir.path, {},
        {"LD_PRELOAD=" FAIL_DOUBLE_LIB, std::string("SHADERDEMO_TEST_FAIL=") + GetParam().call}));
    EXPECT_EQ(r.out, GetParam().out) << r.describe();
    EXPECT_EQ(r.status, 1) << r.describe();
}

// The texts are the program's output to the letter, including the blank before each newline and
// the keyboard line that the mouse step shares. When al_create_shader itself fails there is no
// build log, so the error lines stand alone, unlike in the ShaderFailure cases.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingStep,
    ::testing::Values(
        StepCase{"al_install_system", "Unable to Init ALLEGRO_5 ! \n" + initError},
        StepCase{"al_install_keyboard", "Unable to Install Keyboard ! \n" + initError},
        StepCase{"al_install_mouse", "Unable to Install Keyboard ! \n" + initError},
        StepCase{"al_init_image_addon", "Unable to Init Image addon ! \n" + initError},
        StepCase{"al_init_primitives_addon", "Unable to Init Primitives addon ! \n" + initError},
        StepCase{"al_create_display", "Unable to Create display ! \n" + initError},
        StepCase{"al_create_bitmap#1", "Unable to Create Buffer ! \n" + initError},
        StepCase{"al_create_bitmap#2", "Unable to Create Buffer ! \n" + initError},
        StepCase{"al_create_event_queue", "Unable to Create Event queue ! \n" + initError},
        StepCase{"al_create_timer", "Unable to Create Timer ! \n" + initError},
        StepCase{"al_create_shader", shaderError + initError}),
    [](const auto &info) {
        // Test names may not contain '#', so "al_create_bitmap#1" becomes "al_create_bitmap_1".
        // That is why this table has its own naming function in place of PrintToStringParamName.
        std::string name = info.param.call;
        for (char &c : name) {
            if (c == '#') {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
