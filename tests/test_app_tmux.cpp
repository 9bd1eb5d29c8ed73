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

// Reviewing a recalled file with the cursor and end keys changes nothing:
// every field passed keeps its figure, the file saved again is the same to
// the byte, and with nothing left unsaved F10 ends at once.
TEST(Terminal, WalkingARecalledFileKeepsEveryFigure) {
    SKIP_WITHOUT_TMUX();
    Pane t("kvwalk");
    // Every text as its field stores it, eight characters.
    std::string file = fixture("trio3.61");
    size_t short_text = file.find("|0|8.5");
    ASSERT_NE(short_text, std::string::npos);
    file.replace(short_text, 3, "|0       |");
    spit(t.dir / "TRIO61", file);
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(tmuxpane::to_menu(t));
    t.type("f");
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Recall Data from a (F)ile")) << t.screen();
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Enter File Name")) << t.screen();
    t.type("trio");
    ASSERT_TRUE(t.shows("Enter the number of years")) << t.screen();
    t.keys({"Enter", "Enter"});
    // Each key first in its field; Tab stays in the field, Down then leaves.
    const std::vector<std::vector<std::string>> moves = {{"Down"}, {"Up"},  {"PageDown"},
                                                         {"Home"}, {"End"}, {"Tab", "Down"}};
    size_t turn = 0;
    auto walk = [&](int fields) {
        for (int i = 0; i < fields; ++i) t.keys(moves[turn++ % moves.size()]);
    };
    const struct {
        const char* title;
        int fields;  // three periods of its lines, and the two rates
    } screens[] = {{"ASSETS", 30}, {"LIABILITIES", 27}, {"Interest Expense", 26}};
    for (const auto& s : screens) {
        ASSERT_TRUE(t.shows(s.title)) << t.screen();
        walk(s.fields);
        ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
        t.keys({"Enter"});
    }
    ASSERT_TRUE(t.shows("Save to (C)urrent or (N)ew File or (D)isregard")) << t.screen();
    t.type("c");
    ASSERT_TRUE(t.shows("Press any key to continue")) << t.screen();
    t.type(" ");
    ASSERT_TRUE(t.shows("Financials")) << t.screen();
    t.keys({"F10"});
    EXPECT_EQ(t.status(), 0) << t.screen();
    EXPECT_EQ(slurp(t.dir / "TRIO61"), file);
}

// F10 with figures typed and not saved asks the terminate question, as
// Alt-X does; no keeps the menu bar as it was, yes ends the program.
TEST(Terminal, F10WithFiguresUnsavedAsksFirst) {
    SKIP_WITHOUT_TMUX();
    Pane t("kvquit");
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(tmuxpane::to_menu(t));
    t.type("f");
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Recall Data from a (F)ile or (I)nput Data")) << t.screen();
    t.type("i1a");
    ASSERT_TRUE(t.shows("ASSETS")) << t.screen();
    t.type("1500");
    t.keys(std::vector<std::string>(10, "Enter"));
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("LIABILITIES")) << t.screen();
    t.keys(std::vector<std::string>(9, "Enter"));
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("Short-Term Interest Rate")) << t.screen();
    t.keys(std::vector<std::string>(10, "Enter"));
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("Save to (C)urrent or (N)ew File or (D)isregard")) << t.screen();
    t.type("d");
    ASSERT_TRUE(t.shows("Press any key to continue")) << t.screen();
    t.type(" ");
    ASSERT_TRUE(t.shows("Menu selection:")) << t.screen();
    t.keys({"Left", "F10"});
    ASSERT_TRUE(t.shows("Do you want to terminate? Y,N")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("Menu selection:")) << t.screen();
    EXPECT_EQ(t.status(0.5), -1) << "ended without asking";
    // Growth now highlighted, as before the question.
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Display")) << t.screen();
    t.keys({"F10"});
    ASSERT_TRUE(t.shows("Menu selection:")) << t.screen();
    t.keys({"F10"});
    ASSERT_TRUE(t.shows("Do you want to terminate? Y,N")) << t.screen();
    t.type("y");
    EXPECT_EQ(t.status(), 0);
    EXPECT_TRUE(t.modes_kept());
    EXPECT_EQ(t.err(), "");
}
