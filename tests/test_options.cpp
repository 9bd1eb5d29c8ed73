// The command-line options of the real binary, and its refusal to run
// without a terminal.
#include <algorithm>
#include <string>

#include "support.h"

TEST(Options, HelpAndVersionGoToStandardOutput) {
    for (const char* h : {"--help", "-h", "--help --version"}) {
        Ran r = korvanta(h);
        EXPECT_EQ(r.code, 0) << h;
        EXPECT_NE(r.out.find("Usage: korvanta"), std::string::npos) << h;
    }
    for (const char* v : {"--version", "-V"}) {
        Ran r = korvanta(v);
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
        {"report x --format=pdf",
         "korvanta: unknown format 'pdf' (text, csv, json, html or xlsx); see 'korvanta --help'\n"},
        {"check", "korvanta: check: no NAME given; see 'korvanta --help'\n"},
        {"--growth g report x", "korvanta: option '--growth' goes after the command; see 'korvanta --help'\n"},
        {"list -g g", "korvanta: option '--growth' is not for this command; see 'korvanta --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = korvanta(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.line);
    }
}

TEST(Options, NoTerminalIsRefusedBeforeDrawing) {
    Ran r = korvanta("");
    EXPECT_EQ(r.code, 202);
    // One line on standard error and nothing drawn.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}
