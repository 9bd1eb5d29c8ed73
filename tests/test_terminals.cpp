// The real program on the terminals it may meet: the common terminal types,
// one without colour, one it does not know, a terminal resized below 80 x 25
// in the middle of a field and at the menu bar, and standard input that is
// not a terminal.
#include <cerrno>

#include "pane.h"

using tmuxpane::Pane;

namespace {

// Whether a captured screen (with its escape sequences) sets a colour: an
// SGR parameter 30-38, 40-48, 90-97 or 100-107.
bool coloured(const std::string& s) {
    for (size_t i = s.find("\x1b["); i != std::string::npos; i = s.find("\x1b[", i + 1)) {
        size_t end = s.find_first_not_of("0123456789;", i + 2);
        if (end == std::string::npos || s[end] != 'm') continue;
        std::string params = s.substr(i + 2, end - i - 2);
        size_t pos = 0;
        while (pos <= params.size()) {
            size_t semi = params.find(';', pos);
            if (semi == std::string::npos) semi = params.size();
            int v = std::atoi(params.substr(pos, semi - pos).c_str());
            if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 97) || (v >= 100 && v <= 107))
                return true;
            // 38;5;n and 38;2;r;g;b carry their own numbers
            pos = semi + 1;
        }
    }
    return false;
}

// The pane's text without tmux's own note on a dead pane.
std::string left_on_screen(const Pane& p) {
    std::string s = p.screen(), out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t nl = s.find('\n', pos);
        if (nl == std::string::npos) nl = s.size();
        std::string line = s.substr(pos, nl - pos);
        if (line.rfind("Pane is dead", 0) != 0) out += line + "\n";
        pos = nl + 1;
    }
    return out;
}

bool nothing_left(const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; }

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

TEST(Terminals, CommonTypesStartShowTheMenuAndEnd) {
    SKIP_WITHOUT_TMUX();
    const struct {
        const char* term;
        bool colour;
    } terms[] = {
        // clang-format off
        {"xterm-256color", true}, {"screen-256color", true}, {"tmux-256color", true},
        {"linux", true},          {"vt100", false},
        // clang-format on
    };
    for (auto& t : terms) {
        SCOPED_TRACE(t.term);
        Pane p;
        ASSERT_TRUE(p.start(t.term));
        ASSERT_TRUE(tmuxpane::to_menu(p)) << p.screen();
        std::string menu = p.screen(true);
        EXPECT_EQ(coloured(menu), t.colour);
        if (!t.colour) {
            // The monochrome look: the highlighted item in reverse video.
            EXPECT_NE(menu.find("\x1b[7mRatios"), std::string::npos) << menu;
        }
        p.keys({"F10"});
        EXPECT_EQ(p.status(), 0);
        EXPECT_TRUE(p.modes_kept());
        EXPECT_TRUE(nothing_left(left_on_screen(p))) << p.screen();
        EXPECT_EQ(p.err(), "");
    }
}

// A terminal the program cannot drive, and input that is not a terminal:
// one line on standard error, exit 202, and the terminal as it was.
TEST(Terminals, UnknownTypeAndInputNotATerminalAreRefused) {
    SKIP_WITHOUT_TMUX();
    const std::string no_files = std::strerror(EMFILE);
    const struct {
        const char* what;
        const char* term;
        std::vector<std::string> env;
        std::string says;  // the cause or the remedy the line gives
    } cases[] = {
        {"unknown terminal type", "kv-no-such-terminal", {}, "TERM=xterm-256color"},
        {"terminal that cannot place the cursor", "dumb", {}, "TERM=xterm-256color"},
        {"input not a terminal", "xterm-256color", {"KV_STDIN=/dev/null"}, "terminal"},
        // Descriptors for all but the terminal's description; then not even
        // for the terminal itself.
        {"too few open files", "xterm-256color", {"KV_FILES=6"}, no_files},
        {"fewer open files", "xterm-256color", {"KV_FILES=5"}, no_files},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pane p;
        ASSERT_TRUE(p.start(c.term, c.env));
        EXPECT_EQ(p.status(), 202);
        std::string err = p.err();
        EXPECT_EQ(lines(err), 1) << err;
        EXPECT_EQ(err.back(), '\n');
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        if (std::string(c.term) != "xterm-256color") {
            EXPECT_NE(err.find(c.term), std::string::npos) << err;
        }
        EXPECT_TRUE(p.modes_kept());
        EXPECT_TRUE(nothing_left(left_on_screen(p))) << p.screen();
    }
}

// Too little address space to start in, on terminals with and without a
// second screen: exit 204 and the shortage said once on the normal screen,
// nothing else left there, and the terminal's modes as they were. The limit
// is a quarter of a megabyte below what a run without it takes to start,
// so that it falls while the terminal is set up, well above what loading
// the program takes.
TEST(Terminals, TooLittleMemoryToStartIsSaidOnce) {
    SKIP_WITHOUT_TMUX();
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitized program needs more address space than any limit leaves";
    for (const char* term : {"xterm-256color", "linux", "vt100"}) {
        SCOPED_TRACE(term);
        long peak;
        {
            Pane q;
            ASSERT_TRUE(q.start(term));
            ASSERT_TRUE(q.shows("Press any key to continue"));
            peak = q.peak_kb();
            ASSERT_GT(peak, 1024);
            kill(q.pid, SIGTERM);
            EXPECT_EQ(q.status(), 128 + SIGTERM);
        }
        Pane p;
        ASSERT_TRUE(p.start(term, {"KV_MEMORY=" + std::to_string(peak - 256), "KV_ERR_SHOWN=1", "KV_HOLD=10"}));
        EXPECT_EQ(p.status(), 204);
        EXPECT_TRUE(p.shows("korvanta: ")) << p.screen();
        std::string left = left_on_screen(p);
        size_t at = left.find("korvanta: ");
        ASSERT_NE(at, std::string::npos) << left;
        std::string line = left.substr(at, left.find('\n', at) - at);
        EXPECT_NE(line.find(" memory"), std::string::npos) << line;  // the system's text, or the program's
        EXPECT_TRUE(nothing_left(left.erase(at, line.size()))) << p.screen();
        EXPECT_TRUE(p.modes_kept());
    }
}

TEST(Terminals, ResizedBelowTheScreenAndBackDuringAField) {
    SKIP_WITHOUT_TMUX();
    Pane p;
    ASSERT_TRUE(p.start("xterm-256color"));
    ASSERT_TRUE(tmuxpane::to_menu(p));
    p.type("f");
    p.keys({"Enter"});
    ASSERT_TRUE(p.shows("Recall Data from a (F)ile"));
    p.type("i");
    ASSERT_TRUE(p.shows("Enter the number of years"));
    p.keys({"Enter", "Enter"});
    ASSERT_TRUE(p.shows("ASSETS"));
    p.type("12");
    ASSERT_TRUE(p.shows("12      "));
    std::string before = p.screen();

    p.resize(60, 20);
    EXPECT_TRUE(p.shows("needs 80 x 25,")) << p.screen();
    p.resize(80, 25);
    EXPECT_TRUE(wait_for([&] { return p.screen() == before; })) << p.screen();

    // The field goes on where it was: 3 more, then Enter stores 123.
    p.type("3");
    p.keys({"Enter"});
    EXPECT_TRUE(wait_for([&] {
        std::string s = p.screen();
        size_t at = s.find("Cash");
        return at != std::string::npos && s.compare(at + 44, 8, "123     ") == 0;
    })) << p.screen();
    EXPECT_TRUE(p.quits());
}

namespace {

std::vector<std::string> rows_of(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

}  // namespace

// A terminal without a second screen keeps the program's last screen: the
// outcome once, on its bottom row, and the shell's line below it, which on
// a terminal of just 25 rows takes the top row away.
TEST(Terminals, WithoutASecondScreenTheLastScreenStays) {
    SKIP_WITHOUT_TMUX();
    const std::string outcome = " Normal end to this program.           ";
    for (const char* term : {"linux", "vt100"}) {
        for (int rows : {25, 26}) {
            SCOPED_TRACE(std::string(term) + ", " + std::to_string(rows) + " rows");
            Pane p;
            ASSERT_TRUE(p.start(term, {"KV_HOLD=20"}));
            ASSERT_TRUE(tmuxpane::to_menu(p));
            if (rows != 25) {
                p.resize(80, rows);
                ASSERT_TRUE(wait_for([&] { return rows_of(p.screen()).size() == (size_t)rows; }));
            }
            p.keys({"M-x"});
            ASSERT_TRUE(p.shows("Do you want to terminate"));
            std::vector<std::string> last = rows_of(p.screen());
            last.resize(25);
            last[24] = outcome + last[24].substr(std::min<size_t>(39, last[24].size()));
            while (!last[24].empty() && last[24].back() == ' ') last[24].pop_back();
            p.type("y");
            ASSERT_EQ(p.status(), 0);
            std::string left = p.screen();
            std::vector<std::string> now = rows_of(left);
            now.resize((size_t)rows);
            int shift = rows == 25 ? 1 : 0;
            for (int r = shift; r < 25; ++r) EXPECT_EQ(now[r - shift], last[r]) << "row " << r + 1 << "\n" << left;
            EXPECT_EQ(occurrences(left, "Normal end"), 1) << left;
            EXPECT_EQ(now[25 - shift], "") << left;
            EXPECT_EQ(p.cursor(), std::make_pair(25 - shift, 0));
            EXPECT_TRUE(p.modes_kept());
        }
    }
}

// At 80 x 24, as many terminals open: the notice names both sizes and the
// way out, keys typed behind it are dropped, and Alt-X or an interrupt ends
// the program as a normal end.
TEST(Terminals, BehindTheSmallNoticeKeysAreDroppedAndAltXEnds) {
    SKIP_WITHOUT_TMUX();
    for (const char* way : {"M-x", "interrupt"}) {
        SCOPED_TRACE(way);
        Pane p;
        // The pane stays a while after the program, so that the normal
        // screen it went back to can be read.
        ASSERT_TRUE(p.start("xterm-256color", {}, {"sh", "-c", "\"$@\"; r=$?; sleep 2; exit $r", "sh"}));
        ASSERT_TRUE(tmuxpane::to_menu(p));
        std::string menu = p.screen();
        p.resize(80, 24);
        ASSERT_TRUE(p.shows("KORVANTA needs 80 x 25,\nthis terminal is 80 x 24.")) << p.screen();
        EXPECT_TRUE(p.shows("or press Alt-X to end.")) << p.screen();
        // Enter would open Financials. The notice follows the size; keys
        // still unread when it changes are dropped all the same.
        p.keys({"Enter", "Down"});
        p.resize(80, 23);
        ASSERT_TRUE(p.shows("this terminal is 80 x 23.")) << p.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        p.resize(80, 25);
        EXPECT_TRUE(wait_for([&] { return p.screen() == menu; })) << p.screen();
        p.resize(80, 24);
        ASSERT_TRUE(p.shows("this terminal is 80 x 24."));
        if (std::string(way) == "interrupt") kill(p.pid, SIGINT);
        else p.keys({way});
        EXPECT_TRUE(p.shows(" Normal end to this program.\n")) << p.screen();
        EXPECT_EQ(p.screen().find("this terminal is"), std::string::npos) << p.screen();
        EXPECT_EQ(p.status(), 0);
        EXPECT_TRUE(p.modes_kept());
        EXPECT_EQ(p.err(), "");
    }
}
