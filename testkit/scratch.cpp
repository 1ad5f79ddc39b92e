// Scratch directories and staged run-time files: see scratch.h.
#include "scratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace harness {

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, which then holds the
    // real directory name.
    std::string pattern = (fs::temp_directory_path() / "shaderdemo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    // Set only on success, so an empty path tells the destructor that there is nothing to remove.
    path = pattern;
}

ScratchDir::~ScratchDir() {
    if (path.empty()) {
        return;
    }
    std::error_code ec;
    // Make anything a case locked down removable again first.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string ScratchDir::copyIn(const std::string &source, const std::string &name) const {
    // With no name, "data/bg0.png" lands as "bg0.png" directly under path.
    const std::string target = file(name.empty() ? fs::path(source).filename().string() : name);
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    return ec ? "copy " + source + " -> " + target + ": " + ec.message() : "";
}

std::string ScratchDir::write(const std::string &name, const std::string &content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    // Closing flushes the buffer, so a failed flush shows in the stream state tested next, as does
    // a failed open.
    out.close();
    return out ? "" : "cannot write " + file(name);
}

void ScratchDir::remove(const std::string &name) const {
    std::error_code ec;
    // Takes folders as well as files, and a name that does not exist is no error.
    fs::remove_all(file(name), ec);
}

std::string stageDataFiles(const ScratchDir &dir, const std::string &vertexSource,
                           const std::string &fragmentSource, const std::string &folder) {
    // Without a directory path is empty, and file("bg0.png") would point at "/bg0.png" in the
    // root.
    if (!dir.error.empty()) {
        return dir.error;
    }
    const std::string data = std::string(DATA_DIR) + "/";
    const std::string to = folder.empty() ? "" : folder + "/";
    if (!folder.empty()) {
        std::error_code ec;
        // copy_file creates no parent folders, so the folder must exist first; one already there
        // is not an error.
        fs::create_directories(dir.file(folder), ec);
        if (ec) {
            return "cannot make " + dir.file(folder) + ": " + ec.message();
        }
    }
    // The first failure skips the remaining copies and is the one returned.
    std::string error = dir.copyIn(data + "bg0.png", to + "bg0.png");
    if (error.empty()) {
        error = dir.copyIn(vertexSource.empty() ? data + "myShaderVert.glsl" : vertexSource,
                           to + "myShaderVert.glsl");
    }
    if (error.empty()) {
        error = dir.copyIn(fragmentSource.empty() ? data + "myShaderFrag2.glsl" : fragmentSource,
                           to + "myShaderFrag2.glsl");
    }
    return error;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace harness
