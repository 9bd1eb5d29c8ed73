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

namespace {

// The first screen row that holds text (its number from 0), or "" and -1.
std::string row_with(const Pane& t, const std::string& text, int* at = nullptr) {
    std::istringstream in(t.screen());
    int n = 0;
    for (std::string line; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos) {
            if (at) *at = n;
            return line;
        }
    if (at) *at = -1;
    return "";
}

// From the menu bar to the assets screen, typed by hand for these periods.
bool to_assets(const Pane& t, const std::string& periods) {
    if (!tmuxpane::to_menu(t)) return false;
    t.type("f");
    t.keys({"Enter"});
    if (!t.shows("Recall Data from a (F)ile or (I)nput Data")) return false;
    t.type("i" + periods + "a");
    return t.shows("ASSETS");
}

// Bytes as the terminal sends them, in hex.
void send_hex(const Pane& t, const std::vector<std::string>& hex) {
    std::vector<std::string> send = {"send-keys", "-t", "m", "-H"};
    send.insert(send.end(), hex.begin(), hex.end());
    t.tmux(send);
}

}  // namespace

// A figure left in its field with a text that does not read whole says on
// the message line what it is read as, while the next field is typed, and
// keeps the text as typed; a text that reads whole says nothing. The last
// field's message stays over the change question that follows it.
TEST(Terminal, AFigureThatDoesNotReadWholeSaysWhatItReadsAs) {
    SKIP_WITHOUT_TMUX();
    Pane t("kvreads");
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(to_assets(t, "1"));
    const struct {
        const char* typed;
        const char* says;  // "": no message
    } fields[] = {
        {"10,000", "10,000 reads as 10"}, {"1e3", ""},
        {"1.5.2", "1.5.2 reads as 1.5"},  {"", ""},
        {"$40", "$40 reads as 0"},        {"12 345", "12 345 reads as 12"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.typed);
        t.type(f.typed);
        t.keys({"Enter"});
        if (f.says[0]) {
            ASSERT_TRUE(t.shows(f.says)) << t.screen();
        } else {
            ASSERT_TRUE(wait_for([&] { return t.screen().find("reads as") == std::string::npos; })) << t.screen();
        }
    }
    t.keys(std::vector<std::string>(3, "Enter"));
    t.type("5 000");
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    EXPECT_TRUE(t.shows("5 000 reads as 5")) << t.screen();
    EXPECT_NE(row_with(t, "Cash").find("10,000"), std::string::npos) << t.screen();
    // The total reads each text as the message said: 10 + 1000 + 1.5 + 12.
    EXPECT_NE(row_with(t, "TOTAL CURRENT ASSETS").find(" 1024"), std::string::npos) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("LIABILITIES")) << t.screen();
    EXPECT_EQ(t.screen().find("reads as"), std::string::npos) << t.screen();
    t.keys({"M-x"});
    ASSERT_TRUE(t.shows("Do you want to terminate")) << t.screen();
    t.type("y");
    EXPECT_EQ(t.status(), 0);
}

// A minus sign or a dash pasted or typed for a figure's minus is its minus;
// a character the code page lacks (the euro sign) stays in the field as a
// square, never dropped, and the figure reads as what stands before it.
TEST(Terminal, ADashTypedInAFigureIsItsMinus) {
    SKIP_WITHOUT_TMUX();
    Pane t("kvdash");
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(to_assets(t, "1"));
    send_hex(t, {"e2", "88", "92", "35", "30", "30", "0d"});  // U+2212 minus, Cash
    send_hex(t, {"e2", "80", "93", "32", "30", "30", "0d"});  // en dash, Marketable Securities
    send_hex(t, {"e2", "82", "ac", "33", "30", "30", "0d"});  // euro sign, Accounts Receivable
    ASSERT_TRUE(t.shows("■300 reads as 0")) << t.screen();
    t.keys(std::vector<std::string>(7, "Enter"));
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    EXPECT_NE(row_with(t, "Cash").find("-500"), std::string::npos) << t.screen();
    EXPECT_NE(row_with(t, "Marketable").find("-200"), std::string::npos) << t.screen();
    EXPECT_NE(row_with(t, "TOTAL ASSETS").find("    -700"), std::string::npos) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("LIABILITIES")) << t.screen();
    t.keys({"M-x"});
    ASSERT_TRUE(t.shows("Do you want to terminate")) << t.screen();
    t.type("y");
    EXPECT_EQ(t.status(), 0);
}

// On a repeated pass of three periods, a total redrawn above a line keeps
// the line's year-3 figure whole until its field is reached.
TEST(Terminal, ATotalLeavesTheYear3FieldBelowItWhole) {
    SKIP_WITHOUT_TMUX();
    Pane t("kvbelow");
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(to_assets(t, "3"));
    // The fields before each line, in the order they are taken.
    const struct {
        const char* label;
        int before;  // fields taken before the line's first
    } lines[] = {{"Inventory", 12}, {"Other Non-Current Assets", 12}};
    auto fill = [&](const char* year3) {
        for (const auto& l : lines) {
            t.keys(std::vector<std::string>(l.before, "Enter"));
            t.type(std::string("1\r2\r") + year3 + "\r");
        }
    };
    fill("760080");
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("y");
    for (const auto& l : lines) {
        SCOPED_TRACE(l.label);
        t.keys(std::vector<std::string>(l.before, "Enter"));
        // In the line's first field now: the total above has been redrawn.
        int row;
        row_with(t, l.label, &row);
        ASSERT_TRUE(wait_for([&] { return t.cursor() == std::make_pair(row, 2 + 47 - 1); })) << t.screen();
        EXPECT_NE(row_with(t, l.label).find("760080"), std::string::npos) << row_with(t, l.label);
        t.keys(std::vector<std::string>(3, "Enter"));
    }
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    t.type("n");
    ASSERT_TRUE(t.shows("LIABILITIES")) << t.screen();
    t.keys({"M-x"});
    ASSERT_TRUE(t.shows("Do you want to terminate")) << t.screen();
    t.type("y");
    EXPECT_EQ(t.status(), 0);
}
