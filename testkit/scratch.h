// Scratch working directories for the program's runs, and its run-time files
// staged into them. Every step returns what went wrong ("" when nothing did);
// the tests assert on it.
#pragma once

#include <string>

namespace harness {

// A fresh temporary directory, removed with everything in it on destruction.
// `error` says why it could not be made (then `path` is empty).
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string path;
    std::string error;
    std::string file(const std::string &name) const {
        return path + "/" + name;
    }
    // Copies a file in, under its own name or the one given.
    std::string copyIn(const std::string &source, const std::string &name = "") const;
    std::string write(const std::string &name, const std::string &content) const;
    void remove(const std::string &name) const;
};

// Puts the program's three run-time files into dir, or into a folder of it:
// bg0.png from data/ and the two shader sources given (data/'s when empty),
// under their run-time names.
std::string stageDataFiles(const ScratchDir &dir, const std::string &vertexSource = "",
                           const std::string &fragmentSource = "", const std::string &folder = "");

// A whole file, or "" when it cannot be read.
std::string readFile(const std::string &path);

}  // namespace harness
