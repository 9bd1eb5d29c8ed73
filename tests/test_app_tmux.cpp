// The real program on a terminal: started in tmux, a statement typed in,
// saved, and the file checked.
#include "pane.h"

using tmuxpane::Pane;

TEST(Terminal, EnterAStatementAndSaveIt) {
    SKIP_WITHOUT_TMUX();
    Pane t("kvtmux");
    auto enter = [&](int times) { t.keys(std::vector<std::string>(times, "Enter")); };
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(t.shows("Press any key to continue")) << t.screen();
    ASSERT_TRUE(t.shows("KORVANTA 2.0"));
    t.type(" ");
    ASSERT_TRUE(t.shows("Financials")) << t.screen();
    t.type("f");
    enter(1);
    ASSERT_TRUE(t.shows("Recall Data from a (F)ile or (I)nput Data")) << t.screen();
    t.type("i1a");
    ASSERT_TRUE(t.shows("ASSETS")) << t.screen();
    t.type("1500");  // Cash
    enter(10);
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    ASSERT_TRUE(t.shows("    1500")) << t.screen();  // the total current assets
    t.type("n");
    ASSERT_TRUE(t.shows("LIABILITIES")) << t.screen();
    enter(9);
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("Short-Term Interest Rate")) << t.screen();
    t.type("9000");  // Sales
    enter(8);
    t.type("8.5");
    enter(2);
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("Save to (C)urrent or (N)ew File or (D)isregard")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("File Name")) << t.screen();
    t.type("tm");
    enter(1);
    ASSERT_TRUE(t.shows("Press any key to continue")) << t.screen();
    t.type(" ");
    ASSERT_TRUE(t.shows("Financials")) << t.screen();
    t.keys({"F10"});
    EXPECT_EQ(t.status(), 0);

    std::string want = "TM   FILE \r\n1|A|1500    |";
    for (int k = 1; k < 18; ++k) want += "0       |";
    want += "9000    |";
    for (int k = 19; k < 27; ++k) want += "0       |";
    want += "8.5     |0       |\r\n";
    EXPECT_EQ(slurp(t.dir / "TM  61"), want);
}
