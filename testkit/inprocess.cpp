// See inprocess.h.
#include "inprocess.h"

#include <unistd.h>

#include <memory>

#include "demo.h"
#include "display.h"
#include "scratch.h"

namespace inprocess {

namespace {
// Brings up the program's own init() inside the test process. start() works in a fixed order:
// display, scratch directory, staged files, chdir, then init(); the first step that fails returns
// its message. workDir() and buildShader() use the directory start() made, so start() has to come
// first.
std::unique_ptr<harness::ScratchDir> scratch;
int counter = 0;
}  // namespace

std::string fixture(const std::string &name) {
    return std::string(FIXTURE_DIR) + "/" + name;
}

std::string dataFile(const std::string &name) {
    return std::string(DATA_DIR) + "/" + name;
}

const std::string &workDir() {
    return scratch->path;
}

std::string start(const std::string &vertexSource, const std::string &fragmentSource) {
    std::string error = harness::startDisplay();
    if (!error.empty()) {
        return error;
    }
    scratch = std::make_unique<harness::ScratchDir>();
    error = harness::stageDataFiles(*scratch, vertexSource, fragmentSource);
    if (!error.empty()) {
        return error;
    }
    if (chdir(scratch->path.c_str()) != 0) {
        return "cannot change into " + scratch->path;
    }
    // Exit handlers run in reverse order of registration, so the directory goes before the display
    // is stopped.
    std::atexit([] { scratch.reset(); });
    const int status = init();
    return status == 0 ? "" : "init() returned " + std::to_string(status);
}

std::string startWithData() {
    return start(dataFile("myShaderVert.glsl"), dataFile("myShaderFrag2.glsl"));
}

ALLEGRO_SHADER *buildShader(const std::string &vertexText, const std::string &fragmentText) {
    // The counter names each pair anew, v1.glsl with f1.glsl, then v2.glsl with f2.glsl, so no
    // earlier source is overwritten.
    const std::string n = std::to_string(++counter);
    scratch->write("v" + n + ".glsl", vertexText);
    scratch->write("f" + n + ".glsl", fragmentText);
    return create_shader(scratch->file("v" + n + ".glsl").c_str(),
                         scratch->file("f" + n + ".glsl").c_str());
}

}  // namespace inprocess
