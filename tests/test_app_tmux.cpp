// The real program on a terminal: started in tmux, a statement typed in,
// saved, and the file checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string sh(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct Tmux {
    std::string sock = "kvtest-" + std::to_string(getpid());
    std::string tmux = "tmux -L " + sock + " -f /dev/null ";

    ~Tmux() { sh(tmux + "kill-server 2>/dev/null"); }

    void start(const std::string& dir, const std::string& program) {
        sh(tmux + "new-session -d -s kv -x 80 -y 25 \"cd '" + dir + "' && TERM=xterm-256color '" + program +
           "'; echo \\$? > rc\"");
    }
    std::string screen() { return sh(tmux + "capture-pane -p -t kv 2>/dev/null"); }
    bool running() { return std::system((tmux + "has-session -t kv 2>/dev/null").c_str()) == 0; }

    // Waits until the screen shows text (at most a few seconds).
    bool shows(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void type(const std::string& text) { sh(tmux + "send-keys -t kv -l '" + text + "'"); }
    void key(const std::string& name) { sh(tmux + "send-keys -t kv " + name); }
    void enter(int times = 1) {
        for (int i = 0; i < times; ++i) key("Enter");
    }
};

}  // namespace

TEST(Terminal, EnterAStatementAndSaveIt) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    std::string tmpl = (fs::temp_directory_path() / "kvtmuxXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;

    {
        Tmux t;
        t.start(dir.string(), KV_BINARY);
        ASSERT_TRUE(t.shows("Press any key to continue")) << t.screen();
        ASSERT_TRUE(t.shows("KORVANTA 2.0"));
        t.type(" ");
        ASSERT_TRUE(t.shows("Financials")) << t.screen();
        t.type("f");
        t.enter();
        ASSERT_TRUE(t.shows("Recall Data from a (F)ile or (I)nput Data")) << t.screen();
        t.type("i1a");
        ASSERT_TRUE(t.shows("ASSETS")) << t.screen();
        t.type("1500");  // Cash
        t.enter(10);
        ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
        ASSERT_TRUE(t.shows("    1500")) << t.screen();  // the total current assets
        t.type("n");
        ASSERT_TRUE(t.shows("LIABILITIES")) << t.screen();
        t.enter(9);
        ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
        t.type("n");
        ASSERT_TRUE(t.shows("Short-Term Interest Rate")) << t.screen();
        t.type("9000");  // Sales
        t.enter(8);
        t.type("8.5");
        t.enter(2);
        ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
        t.type("n");
        ASSERT_TRUE(t.shows("Save to (C)urrent or (N)ew File or (D)isregard")) << t.screen();
        t.type("n");
        ASSERT_TRUE(t.shows("File Name")) << t.screen();
        t.type("tm");
        t.enter();
        ASSERT_TRUE(t.shows("Press any key to continue")) << t.screen();
        t.type(" ");
        ASSERT_TRUE(t.shows("Financials")) << t.screen();
        t.key("F10");
        for (int i = 0; i < 200 && t.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_FALSE(t.running());
    }

    auto slurp = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    std::string want = "TM   FILE \r\n1|A|1500    |";
    for (int k = 1; k < 18; ++k) want += "0       |";
    want += "9000    |";
    for (int k = 19; k < 27; ++k) want += "0       |";
    want += "8.5     |0       |\r\n";
    EXPECT_EQ(slurp(dir / "TM  61"), want);
    EXPECT_EQ(slurp(dir / "rc"), "0\n");
    fs::remove_all(dir);
}
