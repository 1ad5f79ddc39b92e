// See inprocess.h.
#include "inprocess.h"

#include <unistd.h>

#include <memory>

#include "demo.h"
#include "harness.h"

namespace inprocess {

namespace {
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

int start(const std::string &vertexSource, const std::string &fragmentSource) {
    harness::startDisplay();
    scratch = std::make_unique<harness::ScratchDir>();
    harness::stageDataFiles(*scratch, vertexSource, fragmentSource);
    if (chdir(scratch->path.c_str()) != 0) {
        return 1;
    }
    std::atexit([] { scratch.reset(); });
    return init();
}

int startWithData() {
    return start(dataFile("myShaderVert.glsl"), dataFile("myShaderFrag2.glsl"));
}

ALLEGRO_SHADER *buildShader(const std::string &vertexText, const std::string &fragmentText) {
    const std::string n = std::to_string(++counter);
    scratch->write("v" + n + ".glsl", vertexText);
    scratch->write("f" + n + ".glsl", fragmentText);
    return create_shader(scratch->file("v" + n + ".glsl").c_str(),
                         scratch->file("f" + n + ".glsl").c_str());
}

}  // namespace inprocess
