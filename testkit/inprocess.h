// Runs the program's own start-up inside a test process, on a private Xvfb,
// in a scratch working directory holding the chosen shader pair.
#pragma once

#include <string>

#include <allegro5/allegro.h>

namespace inprocess {

// Starts Xvfb, stages bg0.png from data/ and the given shader sources (paths)
// under the run-time names, changes into that directory and runs init().
// Returns "" when init() succeeded, else what failed.
std::string start(const std::string &vertexSource, const std::string &fragmentSource);

// start() with the repository's own pair from data/.
std::string startWithData();

// The scratch working directory of start().
const std::string &workDir();

// Builds another pair from source text, for swapping in as myShader.
ALLEGRO_SHADER *buildShader(const std::string &vertexText, const std::string &fragmentText);

std::string fixture(const std::string &name);   // path of tests/fixtures/NAME
std::string dataFile(const std::string &name);  // path of data/NAME

}  // namespace inprocess
