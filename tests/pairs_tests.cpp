// Small edits of the repository's pair (tests/fixtures/pairs.txt), each built
// by the program's own shader loader: the ones the table says build in the
// program do, the others are refused, and every edit that builds in both
// places draws the reference pictures (tests/reference/), as the page must
// too (tests/web/pairs.test.js reads the same table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "demo.h"
#include "inprocess.h"
#include "pixels.h"
#include "scratch.h"

namespace {

struct Edit {
    std::string stage;
    std::string from;
    std::vector<std::string> to;
};

struct Case {
    std::string name;
    std::string builds;  // "both", "program" or "neither"
    std::vector<Edit> edits;
};
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// The table's cases in order; a line it cannot read ends the run loudly.
std::vector<Case> readCases() {
    std::ifstream in(std::string(FIXTURE_DIR) + "/pairs.txt");
    std::vector<Case> cases;
    std::string line;
    std::string stage;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "case") {
            cases.push_back(Case{rest, "", {}});
        } else if (key == "in") {
            stage = rest;
        } else if (key == "from" && !cases.empty()) {
            cases.back().edits.push_back(Edit{stage, rest, {}});
        } else if (key == "to" && !cases.empty() && !cases.back().edits.empty()) {
            cases.back().edits.back().to.push_back(rest);
        } else if (key == "builds" && !cases.empty()) {
            cases.back().builds = rest;
        } else if (key != "says" && key != "at") {
            cases.push_back(Case{"unreadable line: " + line, "", {}});
        }
    }
    return cases;
}

// The source with the case's edits for that stage made; "" and a failure
// when an edit's text is not in it exactly once.
std::string edited(const Case &c, const std::string &stage, std::string source) {
    for (const Edit &e : c.edits) {
        if (e.stage != stage) {
            continue;
        }
        const std::size_t at = source.find(e.from);
        if (at == std::string::npos || source.find(e.from, at + 1) != std::string::npos) {
            ADD_FAILURE() << "\"" << e.from << "\" is not in the " << stage
                          << " source exactly once";
            return "";
        }
        std::string to;
        for (std::size_t i = 0; i < e.to.size(); ++i) {
            to += (i ? "\n" : "") + e.to[i];
        }
        source.replace(at, e.from.size(), to);
    }
    return source;
}

struct State {
    const char *name;
    bool warp;
    float radius;
};
const State states[] = {{"idle", false, 0.0f},
                        {"small-ring", true, 25.0f},
                        {"mid-ring", true, 150.0f},
                        {"near-peak", true, 260.0f},
                        {"shrinking", true, 80.0f}};

class Pairs : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        static const std::string started = inprocess::startWithData();
        ASSERT_EQ(started, "");
    }
};

TEST(PairsTable, IsReadWhole) {
    const std::vector<Case> cases = readCases();
    ASSERT_FALSE(cases.empty());
    for (const Case &c : cases) {
        EXPECT_TRUE(c.builds == "both" || c.builds == "program" || c.builds == "neither")
            << c.name << ": builds \"" << c.builds << "\"";
        EXPECT_FALSE(c.edits.empty()) << c.name;
    }
}

TEST_P(Pairs, BuildsWhereTheTableSaysAndDrawsTheReferencesWhereBothDo) {
    const Case &c = GetParam();
    const std::string vertex =
        edited(c, "vertex", harness::readFile(inprocess::dataFile("myShaderVert.glsl")));
    const std::string fragment =
        edited(c, "fragment", harness::readFile(inprocess::dataFile("myShaderFrag2.glsl")));
    ASSERT_FALSE(vertex.empty() || fragment.empty());
    ALLEGRO_SHADER *shader = inprocess::buildShader(vertex, fragment);
    if (c.builds == "neither") {
        EXPECT_EQ(shader, nullptr) << c.name << " built in the program";
        return;
    }
    ASSERT_NE(shader, nullptr) << c.name << " did not build in the program";
    if (c.builds != "both") {
        return;
    }
    // Every edit that builds in both places keeps the look: frame for frame,
    // within half the page's and the program's shared tolerance of 1 (the
    // page holds its half against the same pictures).
    double largest = 0.0;
    for (const State &s : states) {
        myShader = shader;
        drawFrame(s.warp, s.radius, phaseOf(s.radius), 430, 280);
        const pixels::Image got = pixels::read(windowBuffer);
        const pixels::Image want = pixels::load(std::string(REFERENCE_DIR) + "/" + s.name + ".png");
        ASSERT_EQ(want.width, 800) << "missing reference " << s.name;
        const double rms = pixels::rms(got, want);
        largest = std::max(largest, rms);
        EXPECT_LE(rms, 0.5) << c.name << " at " << s.name;
    }
    std::cout << c.name << ": largest rms against the references " << largest << "\n";
}

// Random valid GLSL 1.20 fragment sources (testkit/programs.js, seeded:
// SHADERDEMO_PROGRAM_SEED, SHADERDEMO_PROGRAM_COUNT) with the repository's
// vertex source: the program builds every one. With SHADERDEMO_PROGRAMS_OUT
// the sources and their frames at two ring states (NAME.STATE.png) are left
// there, for the page's suite to hold its own frames to
// (tests/web/programs.test.js).
TEST(Generated, ProgramsAllBuildInTheProgram) {
    const char *seed = std::getenv("SHADERDEMO_PROGRAM_SEED");
    const char *count = std::getenv("SHADERDEMO_PROGRAM_COUNT");
    const char *out = std::getenv("SHADERDEMO_PROGRAMS_OUT");
    if (std::system("command -v node >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "node not found: the programs are made by testkit/programs.js";
    }
    harness::ScratchDir scratch;
    ASSERT_EQ(scratch.error, "");
    const std::string dir = out ? out : scratch.path;
    const std::string command = std::string("node '") + PROGRAMS_SCRIPT + "' " +
                                (seed ? seed : "20261231") + " " + (count ? count : "24") + " '" +
                                dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    static const std::string started = inprocess::startWithData();
    ASSERT_EQ(started, "");
    const std::string vertex = harness::readFile(inprocess::dataFile("myShaderVert.glsl"));
    int built = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".frag") {
            continue;
        }
        const std::string fragment = harness::readFile(entry.path().string());
        ALLEGRO_SHADER *shader = inprocess::buildShader(vertex, fragment);
        ASSERT_NE(shader, nullptr) << entry.path() << " did not build in the program:\n"
                                   << fragment;
        ++built;
        for (const State &s : {states[1], states[2]}) {
            myShader = shader;
            drawFrame(s.warp, s.radius, phaseOf(s.radius), 430, 280);
            if (out) {
                pixels::save(pixels::read(windowBuffer),
                             dir + "/" + entry.path().stem().string() + "." + s.name + ".png");
            }
        }
    }
    EXPECT_GT(built, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Pairs, ::testing::ValuesIn(readCases()), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

}  // namespace
