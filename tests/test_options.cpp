// The command-line options of the real binary, and its refusal to run
// without a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace {

struct Result {
    int code;
    std::string out;
};

// Runs the binary with `args` through the shell; `redirect` picks which
// stream is captured.
Result run(const std::string& args, const std::string& redirect) {
    std::string cmd = std::string("'") + KV_BINARY + "' " + args + " " + redirect + " </dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    Result r{-1, ""};
    if (!p) return r;
    std::array<char, 512> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(Options, HelpAndVersionGoToStandardOutput) {
    Result h = run("--help", "2>/dev/null");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("Usage: korvanta"), std::string::npos);

    Result v = run("--version", "2>/dev/null");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "korvanta 2.0.0\n");
}

TEST(Options, AnythingElseIsAUsageError) {
    for (const char* args : {"-x", "--helpme", "file", "--help --version"}) {
        SCOPED_TRACE(args);
        Result out = run(args, "2>/dev/null");
        EXPECT_EQ(out.code, 2);
        EXPECT_EQ(out.out, "");
        Result err = run(args, "2>&1 >/dev/null");
        EXPECT_NE(err.out.find("Usage: korvanta"), std::string::npos);
    }
}

TEST(Options, NoTerminalIsRefusedBeforeDrawing) {
    Result r = run("", "2>&1");
    EXPECT_EQ(r.code, 202);
    // One line on standard error and nothing drawn.
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}
