// The set-up script: it finds what is there by itself, and where it cannot
// install (no apt) it names what is missing in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support.h"

namespace {

// Runs the script with `path` as PATH (empty: the caller's).
Ran setup(const std::string& path, const std::string& groups) {
    return shell((path.empty() ? "" : "PATH=" + shell_word(path) + " ") + "/bin/bash " +
                 shell_word(KV_SOURCE_DIR "/scripts/setup.sh") + " " + groups);
}

}  // namespace

TEST(Setup, WithoutAptItNamesWhatIsMissingInOneLineAndInstallsNothing) {
    // An empty PATH: no compiler, no CMake, no pkg-config, no apt-get, no dpkg.
    TempDir empty("kvempty");
    Ran r = setup(empty.dir.string(), "test");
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
    Ran r = setup("", "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "");
}
