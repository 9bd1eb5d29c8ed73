// Whole sessions of "Financials": set-up, the three statement screens with
// their totals, the change question, recall and the save dialogue.
#include <cmath>
#include <cstring>
#include <map>

#include "support.h"

using namespace session;

namespace {

// Figures of the present year; year 2 and year 3 are twice and three times
// as much. Totals per unit are given below.
const std::map<LineItem*, int> UNIT = {
    // clang-format off
    {&cash, 100},      {&marksec, 50},    {&accrec, 1000},  {&doubtacc, 100},  {&inventory, 300},
    {&prepaidex, 20},  {&other, 30},      {&proppleq, 5000}, {&accdep, 1500},  {&invsub, 250},
    {&notes, 200},     {&curldeb, 100},   {&accountpay, 400}, {&accrued, 50},  {&liother, 25},
    {&longdebt, 2000}, {&othlong, 75},    {&commonst, 1000}, {&retained, 1300}, {&grossale, 8000},
    {&goodcost, 5000}, {&operate, 1200},  {&otherex, 300},  {&deprec, 100},    {&intexpen, 150},
    {&inctax, 450},    {&divcash, 400},
    // clang-format on
};

std::string typed(LineItem* li, int t) { return std::to_string(UNIT.at(li) * (t + 1)); }

struct Total {
    const char* name;
    YearTotals* v;
    int unit;
    int row;  // screen row of its figures (window row + the window's top)
} const TOTALS[] = {
    // clang-format off
    {"netaccrec", &netaccrec, 900, 2 + 6},   {"totcuras", &totcuras, 1400, 0},
    {"netprop", &netprop, 3500, 2 + 16},     {"totnoncur", &totnoncur, 3750, 2 + 19},
    {"totalas", &totalas, 5150, 2 + 21},     {"totalculi", &totalculi, 775, 0},
    {"totstockeq", &totstockeq, 2300, 2 + 17}, {"totliabeq", &totliabeq, 5150, 2 + 19},
    {"margross", &margross, 3000, 1 + 5},    {"beforein", &beforein, 1600, 0},
    {"earnbef", &earnbef, 1450, 1 + 14},     {"earnaft", &earnaft, 1000, 1 + 17},
    // clang-format on
    {"ernafdiv", &ernafdiv, 600, 1 + 20},
};

// The figures of the totals shown on the screen now, for rows that the
// change question's window does not cover.
void figures_shown(std::initializer_list<const char*> names, int periods) {
    for (const Total& t : TOTALS) {
        if (std::find_if(names.begin(), names.end(), [&](const char* n) { return !std::strcmp(n, t.name); }) ==
            names.end())
            continue;
        for (int p = 0; p < 3; ++p) {
            char want[16];
            if (p < periods) std::snprintf(want, sizeof want, "%8d", t.unit * (p + 1));
            else std::snprintf(want, sizeof want, "%8s", "");
            EXPECT_EQ(vcon::text(t.row, 2 + 47 + 11 * p, 8), want) << t.name << " period " << p;
        }
    }
}

void headings_shown(int top, int periods) {
    EXPECT_EQ(vcon::text(top + 1, 2 + 43, 12), "Present Year");
    EXPECT_EQ(vcon::text(top + 1, 2 + 59, 6), periods > 1 ? "Year 2" : "      ");
    EXPECT_EQ(vcon::text(top + 1, 2 + 70, 6), periods > 2 ? "Year 3" : "      ");
}

// The save dialogue's question is up: answer it, then the key after
// "Press any key to continue".
std::string save(const std::string& answer) { return answer + " "; }

}  // namespace

TEST(Statements, InputByHandForOneTwoAndThreePeriods) {
    struct Case {
        const char* re;
        const char* kind;
        const char* report;
        int periods, mult;
    } cases[] = {{"1", "a", "A", 1, 1}, {"2", "m", "M", 2, 12}, {"3", "q", "Q", 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.re);
        fresh();
        Scratch sc;
        int n = c.periods;
        std::string keys = START + FINANCIALS + "i" + c.re + c.kind;
        int code = play(keys + pass(assets_order(), n, typed),
                        {[&] {
                             EXPECT_EQ(vcon::text(2, 38, 6), "ASSETS");
                             headings_shown(2, n);
                             EXPECT_EQ(vcon::text(12, 30, 18), "Any changes (Y/N)?");
                             figures_shown({"netaccrec", "netprop", "totnoncur", "totalas"}, n);
                             if (n == 1) {
                                 EXPECT_EQ(vcon::text(2 + 2, 2 + 58, 19), std::string(19, ' '));
                             }
                             vcon::type("n" + pass(liabilities_order(), n, typed));
                         },
                         [&] {
                             EXPECT_EQ(W_NUM, 2);
                             headings_shown(2, n);
                             figures_shown({"totstockeq", "totliabeq"}, n);
                             vcon::type("n" + pass(income_order(), n, typed) + fld("8.5") + fld("10"));
                         },
                         [&] {
                             headings_shown(1, n);
                             figures_shown({"margross", "earnbef", "earnaft", "ernafdiv"}, n);
                             vcon::type("n");
                         },
                         [&] {
                             EXPECT_EQ(vcon::text(12, 14, 46), "Save to (C)urrent or (N)ew File or (D)isregard");
                             EXPECT_EQ(W_NUM, 1);  // the statement windows are closed
                             vcon::type(save("d"));
                         }});
        EXPECT_EQ(code, CON_EXIT_EOF);
        EXPECT_EQ(rep, n);
        EXPECT_EQ(mult, c.mult);
        EXPECT_STREQ(re, c.re);
        EXPECT_STREQ(report, c.report);
        for (const Total& t : TOTALS)
            for (int p = 0; p < 3; ++p) EXPECT_EQ(t.v->v[p], p < n ? t.unit * (p + 1) : 0) << t.name << p;
        EXPECT_STREQ(sint, "8.5     ");
        EXPECT_STREQ(lint, "10      ");
        EXPECT_STREQ(cash.t[0], "100     ");
        EXPECT_STREQ(cash.t[2], n > 2 ? "300     " : "0");
        EXPECT_TRUE(sc.files().empty());
        EXPECT_EQ(vcon::text(1, 1, 10), "Financials");  // back at the menu bar
    }
}

TEST(Statements, AnyChangesYesNoAndOther) {
    fresh();
    int code = play(START + FINANCIALS + "i1\r" + keep(assets_order(), 1),
                    {[] { vcon::type("y"); },  // lower case: another pass
                     [] {
                         EXPECT_STREQ(repeater, "Y");
                         EXPECT_EQ(vcon::text(4, 49, 8), "0       ");  // the field shows its text
                         vcon::type(fld("500") + keep(assets_order(), 1).substr(1));
                     },
                     [] {
                         EXPECT_EQ(totalas.v[0], 500);
                         vcon::type("x");
                     },
                     [] {
                         EXPECT_EQ(W_NUM, 2);  // "x": ASSETS stays open beneath LIABILITIES
                         vcon::type(keep(liabilities_order(), 1));
                     },
                     [] {
                         EXPECT_EQ(W_NUM, 3);
                         vcon::type("\r");  // Enter alone answers N
                     },
                     [] {
                         EXPECT_EQ(W_NUM, 2);  // LIABILITIES closed, ASSETS beneath INCOME STATEMENT
                         vcon::type(keep(income_order(), 1) + "\r\r");
                     },
                     [] { vcon::type("N"); },
                     [] {
                         EXPECT_EQ(W_NUM, 2);  // ASSETS and the save window
                         vcon::type(save("d"));
                     }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_STREQ(cash.t[0], "500     ");
    EXPECT_EQ(W_NUM, 0);
}

TEST(Statements, TypedTextsReadAsNumbersAndWideFiguresFit) {
    fresh();
    std::map<LineItem*, std::string> t = {
        {&cash, "1,500"}, {&marksec, "1e3"}, {&accrec, "abc"}, {&doubtacc, "-50"}, {&proppleq, "9e9"}};
    auto text = [&](LineItem* li, int) { return t.count(li) ? t[li] : std::string(); };
    int code = play(START + FINANCIALS + "i1\r" + pass(assets_order(), 1, text),
                    {[] {
                         EXPECT_EQ(vcon::text(2 + 6, 49, 8), "      50");
                         EXPECT_EQ(vcon::text(2 + 21, 49, 9), "9.000e+09");
                         vcon::type("y");
                     },
                     [] {
                         vcon::type("\r\r");  // cash, marksec kept
                     },
                     [] {
                         EXPECT_EQ(vcon::text(2 + 4, 49, 8), "abc     ");  // letters stay as typed
                     }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_EQ(netaccrec.v[0], 50);
    EXPECT_EQ(totcuras.v[0], 1 + 1000 + 50);
    EXPECT_EQ(totalas.v[0], tofloat((long double)tofloat(9e9L) + 1051));  // totals taken as stored
}

TEST(Statements, SaveToANewFileThenToTheCurrentOne) {
    fresh();
    Scratch sc;
    int code = play(START + FINANCIALS + "i1\r" + keep(assets_order(), 1) + "n" + keep(liabilities_order(), 1) + "n" +
                        keep(income_order(), 1) + "\r\rn" + "n",
                    {[] {
                         EXPECT_EQ(vcon::text(13, 33, 9), "File Name");
                         EXPECT_EQ(vcon::text(13, 43, 4), "NAME");
                         vcon::type("ab\r ");
                     },
                     [] {
                         // A second run: one figure changed, saved to the current file.
                         vcon::type(FINANCIALS + "i1\r" + fld("42") + keep(assets_order(), 1).substr(1) + "n" +
                                    keep(liabilities_order(), 1) + "n" + keep(income_order(), 1) + "\r\rn" + save("c"));
                     }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_STREQ(fnamee, "AB  ");
    EXPECT_STREQ(vfile, "AB  61");
    EXPECT_EQ(sc.files(), std::vector<std::string>{"AB  61"});
    std::string want = "AB   FILE \r\n1|A|42      |";
    for (int k = 1; k < 27; ++k) want += "0       |";
    want += "0       |0       |\r\n";
    EXPECT_EQ(slurp("AB  61"), want);
}

TEST(Statements, SaveAnswersThatWriteNothing) {
    for (const char* answer : {"d", "D", "x", " ", "\r"}) {
        SCOPED_TRACE(answer);
        fresh();
        Scratch sc;
        int code = play(START + FINANCIALS + "i1\r" + keep(assets_order(), 1) + "n" + keep(liabilities_order(), 1) +
                            "n" + keep(income_order(), 1) + "\r\rn" + answer,
                        {[] {
                            EXPECT_EQ(vcon::text(25, 1, 39), "              Press any key to continue");
                            EXPECT_EQ(W_NUM, 1);
                            vcon::type(" ");
                        }});
        EXPECT_EQ(code, CON_EXIT_EOF);
        EXPECT_TRUE(sc.files().empty());
        EXPECT_EQ(vcon::text(1, 1, 10), "Financials");
    }
}

TEST(Statements, SaveToCurrentBeforeAnyNameIsRefused) {
    fresh();
    Scratch sc;
    int code = play(START + FINANCIALS + "i1\r" + keep(assets_order(), 1) + "n" + keep(liabilities_order(), 1) + "n" +
                        keep(income_order(), 1) + "\r\rnc",
                    {[] {
                        EXPECT_TRUE(shows_error(350));
                        EXPECT_EQ(vcon::text(25, 1, 39), "              Press any key to continue");
                        vcon::type(" ");
                    }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_TRUE(sc.files().empty());
}

TEST(Statements, UnusableNamesAreRefused) {
    fresh();
    Scratch sc;
    fs::create_directory("A");
    spit("A/B 61", "x\r\n1|A|77|");
    int code = play(START + FINANCIALS + "\ra/b\r", {[] {
                                                         EXPECT_EQ(vcon::text(7, 11, 16), "No data in file.");
                                                         vcon::type("i\r\r" + keep(assets_order(), 3) + "n" +
                                                                    keep(liabilities_order(), 3) + "n" +
                                                                    keep(income_order(), 3) + "\r\rnn" + "a\\b\r");
                                                     },
                                                     [] {
                                                         EXPECT_TRUE(shows_error(351));
                                                         vcon::type(" ");
                                                     }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_STREQ(cash.t[0], "0       ");
    EXPECT_EQ(sc.files(), std::vector<std::string>{"A"});
    EXPECT_EQ(slurp("A/B 61"), "x\r\n1|A|77|");
}

TEST(Statements, RecallTheDefaultNameWithEnterOnly) {
    fresh();
    Scratch sc;
    spit("NAME61", fixture("default1.61"));
    std::strcpy(cash.t[1], "kept");
    int code = play(START + FINANCIALS + "\r\r",
                    {[] {
                         EXPECT_EQ(vcon::text(6, 30, 15), "Enter File Name");
                         EXPECT_EQ(vcon::text(7, 11, 57), "Enter the number of years that will be computed (up to 3)");
                         EXPECT_EQ(vcon::text(7, 68, 1), "1");  // from the file
                         vcon::type("\r");
                     },
                     [] { EXPECT_EQ(vcon::text(8, 60, 1), "A"); }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_STREQ(nodat, "Y");
    EXPECT_STREQ(vfile, "NAME61");
    EXPECT_STREQ(re, "1");
    EXPECT_STREQ(cash.t[1], "kept");
}

TEST(Statements, RecallAMissingFileThenRetryOrInput) {
    // "f": the name is asked again in a cleared window; then a file is found.
    {
        fresh();
        Scratch sc;
        spit("TRIO61", fixture("trio3.61"));
        int code = play(START + FINANCIALS + "\rnone",
                        {[] {
                             EXPECT_EQ(vcon::text(7, 11, 54), "No data in file. Select another (F)ile or (I)nput data");
                             EXPECT_EQ(vcon::text(7, 67, 1), "F");
                             EXPECT_STREQ(nodat, "N");
                             vcon::type("f");
                         },
                         [] {
                             EXPECT_EQ(vcon::text(7, 11, 58), std::string(58, ' '));
                             EXPECT_EQ(vcon::text(6, 46, 4), "NONE");
                             vcon::type("trio");
                         },
                         [] {
                             EXPECT_EQ(vcon::text(7, 68, 1), "3");
                             vcon::type("\r");
                         },
                         [] {
                             EXPECT_EQ(vcon::text(8, 60, 1), "Q");
                             vcon::type("\r");
                         },
                         [] {
                             EXPECT_EQ(vcon::text(2 + 2, 49, 8), "1000    ");  // recalled texts offered
                         }});
        EXPECT_EQ(code, CON_EXIT_EOF);
        EXPECT_STREQ(sint, "8.5     ");
        EXPECT_EQ(rep, 3);
        EXPECT_EQ(mult, 4);
    }
    // "i": input by hand from "3" and "A"; the name stays the current file.
    {
        fresh();
        Scratch sc;
        int code = play(START + FINANCIALS + "\rnonei", {[] {
                                                             EXPECT_EQ(vcon::text(7, 68, 1), "3");
                                                             vcon::type("1");
                                                         },
                                                         [] {
                                                             EXPECT_EQ(vcon::text(8, 60, 1), "A");
                                                             vcon::type("\r" + keep(assets_order(), 1) + "n" +
                                                                        keep(liabilities_order(), 1) + "n" +
                                                                        keep(income_order(), 1) + "\r\rn" + save("c"));
                                                         }});
        EXPECT_EQ(code, CON_EXIT_EOF);
        EXPECT_STREQ(vfile, "NONE61");
        EXPECT_EQ(sc.files(), std::vector<std::string>{"NONE61"});
    }
}

TEST(Statements, SaveToCurrentAfterARecallWritesItBack) {
    fresh();
    Scratch sc;
    spit("TRIO61", fixture("trio3.61"));
    // Recall, change Cash of year 2 on the first screen, save to the current file.
    std::string assets = keep(assets_order(), 3);
    assets = "\r" + fld("777") + assets.substr(2);
    int code = play(START + FINANCIALS + "\rtrio\r\r" + assets + "n" + keep(liabilities_order(), 3) + "n" +
                    keep(income_order(), 3) + "\r\rn" + save("c"));
    EXPECT_EQ(code, CON_EXIT_EOF);
    std::string want = fixture("trio3.61");
    want.replace(want.find("|2000    |"), 10, "|777     |");
    // The one text never edited since it was written ("0") comes back padded.
    want.replace(want.rfind("|0|"), 3, "|0       |");
    EXPECT_EQ(slurp("TRIO61"), want);
    EXPECT_EQ(sc.files(), std::vector<std::string>{"TRIO61"});
}

TEST(Statements, ThreePeriodSaveAndRecallRestoreEveryText) {
    Scratch sc;
    // Texts with blanks, a sign, letters, a decimal point; a '|' is written
    // as a blank.
    auto text = [](LineItem* li, int t) {
        int k = int(std::find(fileorder, fileorder + 27, li) - fileorder);
        const char* odd[] = {"1 000", "-7.25", "n/a", "x|y", "12345678"};
        if ((k + t) % 7 == 0) return std::string(odd[(k + t) % 5]);
        return std::to_string(k * 10 + t);
    };
    fresh();
    int code =
        play(START + FINANCIALS + "i3q" + pass(assets_order(), 3, text) + "n" + pass(liabilities_order(), 3, text) +
             "n" + pass(income_order(), 3, text) + fld("6.75") + fld("9 1/2") + "n" + "n" + "tr\r ");
    EXPECT_EQ(code, CON_EXIT_EOF);
    std::string first = slurp("TR  61");
    ASSERT_FALSE(first.empty());
    LineItem saved[27];
    for (int k = 0; k < 27; ++k) saved[k] = *fileorder[k];
    EXPECT_EQ(std::count(first.begin(), first.end(), '|'), 27 * 3 + 4);

    fresh();
    code = play(START + FINANCIALS + "\rtr\r", {[] {
                    EXPECT_STREQ(nodat, "Y");
                    vcon::type("\r\r" + keep(assets_order(), 3) + "n" + keep(liabilities_order(), 3) + "n" +
                               keep(income_order(), 3) + "\r\rn" + save("c"));
                }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    for (int k = 0; k < 27; ++k)
        for (int t = 0; t < 3; ++t) {
            std::string want = saved[k].t[t];
            std::replace(want.begin(), want.end(), '|', ' ');
            EXPECT_EQ(fileorder[k]->t[t], want) << k << "/" << t;
        }
    EXPECT_STREQ(re, "3");
    EXPECT_STREQ(report, "Q");
    EXPECT_STREQ(sint, "6.75    ");
    EXPECT_STREQ(lint, "9 1/2   ");
    EXPECT_EQ(slurp("TR  61"), first);  // the same bytes written again
}

TEST(Statements, OnePeriodSaveAfterAThreePeriodRecall) {
    fresh();
    Scratch sc;
    spit("TRIO61", fixture("trio3.61"));
    int code = play(START + FINANCIALS + "\rtrio1\r" + keep(assets_order(), 1) + "n" + keep(liabilities_order(), 1) +
                    "n" + keep(income_order(), 1) + "\r\rn" + save("c"));
    EXPECT_EQ(code, CON_EXIT_EOF);
    std::string data = slurp("TRIO61");
    EXPECT_EQ(std::count(data.begin(), data.end(), '|'), 27 + 4);
    EXPECT_EQ(data.substr(0, 24), "TRIO FILE \r\n1|Q|1000    ");
    EXPECT_EQ(data.substr(data.size() - 20), "8.5     |10      |\r\n");
    EXPECT_STREQ(cash.t[1], "2000    ");  // years 2 and 3 stay in memory
    EXPECT_STREQ(otherex.t[2], "0");
}

// A total of 9 cells, whole digits or an exponent form, that shrinks on
// the next pass leaves nothing of itself behind.
TEST(Statements, AShrinkingTotalLeavesNoOldDigit) {
    struct Form {
        const char* name;
        const char* big;    // typed where one line makes a total 9 cells wide
        const char* half;   // typed where two lines make one
        const char* shown;  // the total of one big line
        const char* twice;  // of two
    } const forms[] = {
        {"digits", "99999999", "99999999", "100000000", "200000000"},
        {"exponent", "3.4e38", "1.7e38", "3.400e+38", "3.400e+38"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // Pass 1 makes every total 9 cells wide, pass 2 makes it small.
        const std::map<LineItem*, std::pair<const char*, const char*>> typed = {
            {&cash, {"1", ""}},          {&inventory, {f.big, "12"}},
            {&notes, {"1", ""}},         {&accountpay, {f.half, "12"}},
            {&commonst, {f.half, "12"}}, {&retained, {"1", ""}},
            {&grossale, {f.big, "12"}},  {&goodcost, {"-1", ""}},
        };
        auto first = [&](LineItem* li, int) { return typed.count(li) ? std::string(typed.at(li).first) : ""; };
        auto second = [&](LineItem* li, int) { return typed.count(li) ? std::string(typed.at(li).second) : ""; };
        struct Shown {
            YearTotals* v;
            int top, row;     // the window's top screen row, the figure's window row
            bool free_below;  // no year-3 field on the row its 9th cell wraps to
        };
        // Each row of figures shows its total: 9 cells, blank-padded, and for
        // year 3 the 9th cell on the next window row (the first after the last).
        auto check = [](std::initializer_list<Shown> rows, int last) {
            for (const Shown& s : rows)
                for (int p = 0; p < 3; ++p) {
                    int r = s.top + s.row;
                    if (p == 0 && r >= 10 && r <= 14) continue;  // under the change question
                    char want[16];
                    std::snprintf(want, sizeof want, "%8.0f ", (double)s.v->v[p]);
                    int col = 2 + 47 + 11 * p;
                    if (p < 2) {
                        EXPECT_EQ(vcon::text(r, col, 9), want) << "row " << s.row << " period " << p;
                    } else {
                        EXPECT_EQ(vcon::text(r, col, 8), std::string(want, 8)) << "row " << s.row;
                        int below = s.top + (s.row == last ? 1 : s.row + 1);
                        if (s.free_below) {
                            EXPECT_EQ(vcon::ch(below, col), ' ') << "row " << s.row;
                        }
                    }
                }
        };
        // Year 3's figure of 9 cells, its last one wrapped to the row below.
        auto wide = [](int r, int below, const std::string& shown) {
            EXPECT_EQ(vcon::text(r, 2 + 47, 9), shown);
            EXPECT_EQ(vcon::text(r, 2 + 47 + 22, 8), shown.substr(0, 8));
            EXPECT_EQ(vcon::ch(below, 2 + 47 + 22), (uint8_t)shown[8]);
        };
        fresh();
        int code =
            play(START + FINANCIALS + "i3a" + pass(assets_order(), 3, first),
                 {[&] {
                      wide(2 + 21, 2 + 1, f.shown);
                      vcon::type("y" + pass(assets_order(), 3, second));
                  },
                  [&] {
                      EXPECT_EQ(totalas.v[2], 13);
                      check({{&totcuras, 2, 11, true}, {&totalas, 2, 21, true}}, 21);
                      vcon::type("n" + pass(liabilities_order(), 3, first));
                  },
                  [&] {
                      wide(2 + 19, 2 + 20, f.twice);
                      vcon::type("y" + pass(liabilities_order(), 3, second));
                  },
                  [&] {
                      EXPECT_EQ(totliabeq.v[2], 26);
                      check({{&totalculi, 2, 9, true}, {&totstockeq, 2, 17, true}, {&totliabeq, 2, 19, true}}, 21);
                      vcon::type("n" + pass(income_order(), 3, first) + "\r\r");
                  },
                  [&] {
                      wide(1 + 5, 1 + 6, f.shown);
                      vcon::type("y" + pass(income_order(), 3, second) + "\r\r");
                  },
                  [&] {
                      EXPECT_EQ(ernafdiv.v[2], 13);
                      check({{&margross, 1, 5, true},
                             {&beforein, 1, 11, false},
                             {&earnbef, 1, 14, false},
                             {&earnaft, 1, 17, false},
                             {&ernafdiv, 1, 20, true}},
                            22);
                      vcon::type("n" + save("d"));
                  }});
        EXPECT_EQ(code, CON_EXIT_EOF);
    }
}

TEST(Statements, AFieldPassedUnchangedKeepsATextTooLongForIt) {
    fresh();
    Scratch sc;
    // Texts of 9 characters, as another program may write them: a figure,
    // letters, a decimal; accounts receivable is typed over.
    std::string file = "WIDE FILE \r\n1|A|123456789|abcdefghi|987654321|1.2345678|";
    for (int k = 4; k < 27; ++k) file += "0|";
    spit("WIDE61", file + "0|0|\r\n");
    std::string assets = keep(assets_order(), 1);
    assets = "\r\r" + fld("5") + assets.substr(3);
    int code =
        play(START + FINANCIALS + "\rwide\r\r",
             {[] {
                  // The nearest figure that fits; the letters cut as they read the same.
                  EXPECT_EQ(vcon::text(2 + 2, 49, 8), "123457e3");
                  vcon::type("\r");
              },
              [] {
                  EXPECT_EQ(vcon::text(2 + 2, 49, 8), "123457e3");
                  EXPECT_EQ(vcon::text(2 + 3, 49, 8), "abcdefgh");
                  vcon::type("\r");
              },
              [&] { vcon::type(assets.substr(2)); },
              [] {
                  EXPECT_EQ(vcon::text(2 + 5, 49, 8), "1.234568");
                  EXPECT_EQ(vcon::text(2 + 21, 49, 9), "123456792");  // the held figure counts
                  vcon::type("n" + keep(liabilities_order(), 1) + "n" + keep(income_order(), 1) + "\r\rn" + save("c"));
              }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_STREQ(cash.t[0], "123456789");
    EXPECT_STREQ(marksec.t[0], "abcdefghi");
    EXPECT_STREQ(accrec.t[0], "5       ");
    EXPECT_STREQ(doubtacc.t[0], "1.2345678");
    EXPECT_EQ(slurp("WIDE61").substr(0, 55), "WIDE FILE \r\n1|A|123456789|abcdefghi|5       |1.2345678|");
}

TEST(Statements, AFieldLeftWithAKeyWithoutCodeShowsTheHeldText) {
    fresh();
    const std::string F11{'\0', (char)SC_F11};
    int code = play(START + FINANCIALS + "i1\r" + "42" + F11,
                    {[] {
                         EXPECT_EQ(vcon::text(2 + 2, 49, 8), "0       ");  // not the 42 typed
                         EXPECT_EQ(vcon::attr(2 + 2, 49), vcon::attr(2 + 3, 49));
                         vcon::type(keep(assets_order(), 1).substr(1));
                     },
                     [] { EXPECT_EQ(totalas.v[0], 0); }});
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_STREQ(cash.t[0], "0");
}
