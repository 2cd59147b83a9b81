#pragma once
// Helpers every test file may use: what a piece of code writes to standard
// output, a whole file, and a scratch folder that is gone when the test is over. Linux
// only, like the test suite.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Everything the body writes to standard output, through stdio or straight
// to the descriptor (print_line does). The output goes to a temporary file,
// so a body may print any amount.
template <class Body>
std::string capture_stdout(Body body) {
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if (!file) return "no temporary file";
    const int saved = dup(1);
    dup2(fileno(file), 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    std::rewind(file);
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) out.append(buffer, n);
    std::fclose(file);
    return out;
}

// A whole file as bytes; empty when it cannot be read.
inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under /tmp, removed with everything in it when the object
// goes; dir() is empty when it could not be made.
class ScratchFolder {
   public:
    explicit ScratchFolder(const std::string& what = "test") {
        std::string name = "/tmp/vormask-" + what + "-XXXXXX";
        if (mkdtemp(&name[0])) dir_ = name;
    }
    ~ScratchFolder() {
        if (dir_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

   private:
    std::string dir_;
};

// A test with a scratch folder of its own in `dir`.
class ScratchFolderTest : public ::testing::Test {
   protected:
    explicit ScratchFolderTest(const std::string& what) : scratch_(what), dir(scratch_.dir()) {}

   private:
    ScratchFolder scratch_;

   protected:
    const std::string dir;
};
