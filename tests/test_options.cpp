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
    for (const char* h : {"--help", "-h", "--help --version"}) {
        Result r = run(h, "2>/dev/null");
        EXPECT_EQ(r.code, 0) << h;
        EXPECT_NE(r.out.find("Usage: korvanta"), std::string::npos) << h;
    }
    for (const char* v : {"--version", "-V"}) {
        Result r = run(v, "2>/dev/null");
        EXPECT_EQ(r.code, 0) << v;
        EXPECT_EQ(r.out, "korvanta 2.0.0\n") << v;
    }
}

// One line naming what is wrong and pointing to --help, not the whole usage.
TEST(Options, AnythingElseIsAUsageError) {
    struct Case {
        const char* args;
        const char* line;
    } cases[] = {
        {"-x", "korvanta: unknown option '-x'; see 'korvanta --help'\n"},
        {"--helpme", "korvanta: unknown option '--helpme'; see 'korvanta --help'\n"},
        {"file", "korvanta: unknown command 'file'; see 'korvanta --help'\n"},
        {"-C", "korvanta: option '-C' needs an argument; see 'korvanta --help'\n"},
        {"report x -q", "korvanta: unknown option '-q'; see 'korvanta --help'\n"},
        {"report x --format=pdf", "korvanta: unknown format 'pdf' (text, csv, json, html or xlsx); see 'korvanta --help'\n"},
        {"check", "korvanta: check: no NAME given; see 'korvanta --help'\n"},
        {"--growth g report x", "korvanta: option '--growth' goes after the command; see 'korvanta --help'\n"},
        {"list -g g", "korvanta: option '--growth' is not for this command; see 'korvanta --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result out = run(c.args, "2>/dev/null");
        EXPECT_EQ(out.code, 2);
        EXPECT_EQ(out.out, "");
        Result err = run(c.args, "2>&1 >/dev/null");
        EXPECT_EQ(err.out, c.line);
    }
}

TEST(Options, NoTerminalIsRefusedBeforeDrawing) {
    Result r = run("", "2>&1");
    EXPECT_EQ(r.code, 202);
    // One line on standard error and nothing drawn.
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}
