// The set-up script: it finds what is there by itself, and where it cannot
// install (no apt) it names what is missing in one line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::string s;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// Runs the script with `path` as PATH (empty: the caller's).
Outcome setup(const std::string& path, const std::string& groups) {
    std::string t = (fs::temp_directory_path() / "kvsetupXXXXXX").string();
    EXPECT_NE(mkdtemp(t.data()), nullptr);
    fs::path dir = t;
    std::string cmd = (path.empty() ? "" : "PATH='" + path + "' ") + "/bin/bash '" KV_SOURCE_DIR "/scripts/setup.sh' " +
                      groups + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int status = std::system(cmd.c_str());
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
    fs::remove_all(dir);
    return r;
}

}  // namespace

TEST(Setup, WithoutAptItNamesWhatIsMissingInOneLineAndInstallsNothing) {
    // An empty PATH: no compiler, no CMake, no pkg-config, no apt-get, no dpkg.
    std::string t = (fs::temp_directory_path() / "kvemptyXXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    Outcome r = setup(t, "test");
    fs::remove_all(t);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // One line, the build's needs first, then the tests'.
    const std::string head =
        "setup: missing: a C++20 compiler (Debian: g++), CMake (Debian: cmake), ncursesw (Debian: "
        "libncurses-dev), ";
    const std::string tail = "; install them with the system's package manager\n";
    EXPECT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const char* need : {"GoogleTest (Debian: libgtest-dev)", "tmux (Debian: tmux)"})
        EXPECT_NE(r.err.find(need), std::string::npos) << need << "\n" << r.err;
}

TEST(Setup, WhenTheBuildHasWhatItNeedsItSaysAndDoesNothing) {
    // This machine built the tests, so everything the build needs is here.
    Outcome r = setup("", "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "");
}
