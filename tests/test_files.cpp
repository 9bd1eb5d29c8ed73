// The data files, byte for byte, and the string, name and number helpers
// under them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support.h"

using namespace std::string_literals;

namespace {

// Runs fn with the kit started, so that errors can reach the screen.
void withkit(const std::function<void()>& fn) {
    vcon::run([&] {
        CLR_TONE = 0;
        clr_scrn("");
        fn();
    });
}

// The texts of the three-year fixture, built the way it was written.
std::string trio_text(int y, int k) {
    if (y == 0 && k == 3) return "-75     ";
    if (y == 1 && k == 10) return "12 5    ";
    if (y == 1 && k == 25) return "1e3     ";
    if (y == 2 && k == 0) return "n/a     ";
    if (y == 2 && k == 26) return "0";
    std::string s = std::to_string((y + 1) * 1000 + k * 10);
    s.resize(8, ' ');
    return s;
}

void set_trio() {
    std::strcpy(re, "3");
    std::strcpy(report, "Q");
    for (int y = 0; y < 3; ++y)
        for (int k = 0; k < 27; ++k) std::strcpy(fileorder[k]->t[y], trio_text(y, k).c_str());
    std::strcpy(sint, "8.5     ");
    std::strcpy(lint, "10      ");
    std::strcpy(fnamee, "trio");
}

}  // namespace

TEST(Strings, UpperCaseAppendAndFields) {
    char s[] = "ab1 ?z\x81\xe4";
    strup(s);
    EXPECT_STREQ(s, "AB1 ?Z\x81\xe4");

    char d[10] = "NAME";
    appndstr("61", d);
    EXPECT_STREQ(d, "NAME61");
    char e[10] = "";
    appndstr("61", e);
    EXPECT_STREQ(e, "61");

    struct Case {
        const char* rec;
        int num;
        const char* want;
    } cases[] = {
        // clang-format off
        {"3|A|100|\n", 1, "3"}, {"3|A|100|\n", 2, "A"},  {"3|A|100|\n", 3, "100"},
        {"3|A|100|\n", 4, "\n"}, {"3|A|100|\n", 5, ""},  {"3|A|100|\n", 9, ""},
        {"3|A|100|\n", 0, ""},  {"3|A|100|\n", -3, ""}, {"x||y", 2, ""},
        {"x||y", 3, "y"},       {"", 1, ""},            {"", 4, ""},
        // clang-format on
        {" a |b", 1, " a "},
    };
    for (const Case& c : cases) {
        char out[32] = "junk";
        EXPECT_STREQ(strfld(c.rec, c.num, out), c.want) << c.rec << " field " << c.num;
    }
}

TEST(Names, BuiltFromTheTypedStem) {
    app_reset();
    filenam();
    cfilenam();
    EXPECT_STREQ(vfile, "NAME61");
    EXPECT_STREQ(gfile, "NAME62");

    std::strcpy(fnamee, "ab  ");
    filenam();
    EXPECT_STREQ(fnamee, "AB  ");
    EXPECT_STREQ(vfile, "AB  61");
    std::strcpy(gnamee, "q7x ");
    cfilenam();
    EXPECT_STREQ(gfile, "Q7X 62");

    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        // clang-format off
        {"NAME61", true}, {"AB  61", true}, {"A-B.61", true}, {"", false},
        {"A/B 61", false}, {"A\\B 61", false}, {"A\tB 61", false}, {"A\x7f" "B 61", false},
        {"\xc4" "BC 61", false},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(fileok(c.name), c.ok) << c.name;
}

TEST(Numbers, AmountReadsDecimalTextOnly) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {
        // clang-format off
        {"0", 0},          {"8.5", 8.5},      {"  -12", -12},     {"+3.e2", 300},
        {".5", 0.5},       {"-.5e1", -5},     {"1,500", 1},       {"12 34", 12},
        {"5-", 5},         {"1e", 1},         {"1e+", 1},         {"2E3x", 2000},
        {"", 0},           {" ", 0},          {"abc", 0},         {".", 0},
        {"-", 0},          {"0x10", 0},       {"inf", 0},         {"-INF", 0},
        {"nan", 0},        {"infinity", 0},   {"1e-999", 0},      {"\t7", 7},
        {"123456789", 123456789},             {"00000000000000000000001e-5", 1e-5},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(amount(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(amount("1e999"), HUGE_VAL);
    EXPECT_EQ(amount("-1e999"), -HUGE_VAL);
    EXPECT_EQ(amount("0.0000001e400"), HUGE_VAL);
    EXPECT_EQ(amount("1000000e-1000"), 0);
}

TEST(Numbers, SinglePrecisionAndPeriods) {
    EXPECT_EQ(tofloat(123456789.0L), 123456792.0f);
    EXPECT_EQ(tofloat(1e39L), INFINITY);
    EXPECT_EQ(tofloat(-1e300L), -INFINITY);
    EXPECT_EQ(tofloat((long double)FLT_MAX * 1.00000001L), FLT_MAX);
    EXPECT_TRUE(std::isnan(tofloat(NAN)));
    EXPECT_EQ(tofloat(0.1L), 0.1f);

    struct Case {
        const char* text;
        int want;
    } cases[] = {
        // clang-format off
        {"1", 1}, {"2", 2}, {"3", 3}, {"5", 3}, {"9", 3}, {"0", 1}, {" ", 1}, {"", 1},
        {"x", 1}, {"-4", 1}, {" 2", 2}, {"2x", 2}, {"99999999999999", 3},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(repof(c.text), c.want) << '"' << c.text << '"';
}

TEST(FinancialFile, DefaultOneYearFileMatchesFixture) {
    Scratch sc;
    app_reset();
    std::strcpy(re, "1");
    rep = 1;
    filenam();
    finsav();
    EXPECT_EQ(slurp("NAME61"), fixture("default1.61"));
    EXPECT_EQ(sc.files(), std::vector<std::string>{"NAME61"});
}

TEST(FinancialFile, ThreeYearFileWrittenAndReadBack) {
    Scratch sc;
    app_reset();
    set_trio();
    rep = 3;
    filenam();
    finsav();
    EXPECT_EQ(slurp("TRIO61"), fixture("trio3.61"));

    app_reset();
    std::strcpy(fnamee, "trio");
    filenam();
    opneeds();
    EXPECT_STREQ(nodat, "Y");
    EXPECT_STREQ(re, "3");
    EXPECT_STREQ(report, "Q");
    for (int y = 0; y < 3; ++y)
        for (int k = 0; k < 27; ++k) EXPECT_EQ(fileorder[k]->t[y], trio_text(y, k)) << y << "/" << k;
    EXPECT_STREQ(sint, "8.5     ");
    EXPECT_STREQ(lint, "10      ");
}

TEST(FinancialFile, OneYearSaveAfterThreeYearRecall) {
    Scratch sc;
    spit("TRIO61", fixture("trio3.61"));
    app_reset();
    std::strcpy(fnamee, "TRIO");
    filenam();
    opneeds();
    std::strcpy(re, "1");
    rep = 1;
    finsav();
    std::string want = "TRIO FILE \r\n1|Q|";
    for (int k = 0; k < 27; ++k) want += trio_text(0, k) + "|";
    want += "8.5     |10      |\r\n";
    EXPECT_EQ(slurp("TRIO61"), want);

    // Reading it back leaves years 2 and 3 as they are in memory.
    std::strcpy(cash.t[1], "keep");
    std::strcpy(cash.t[0], "gone");
    opneeds();
    EXPECT_STREQ(cash.t[0], trio_text(0, 0).c_str());
    EXPECT_STREQ(cash.t[1], "keep");
    EXPECT_STREQ(otherex.t[2], "0");
}

TEST(FinancialFile, YearCountAgreesBetweenWriterAndReader) {
    Scratch sc;
    struct Case {
        const char* re;
        int blocks;
    } cases[] = {{"0", 1}, {" ", 1}, {"x", 1}, {"2", 2}, {"4", 3}, {"9", 3}};
    for (const Case& c : cases) {
        app_reset();
        std::strcpy(re, c.re);
        rep = repof(re);
        for (int y = 0; y < 3; ++y) std::snprintf(otherex.t[y], 10, "y%d", y);
        std::strcpy(lint, "L");
        filenam();
        finsav();
        std::string data = slurp("NAME61");
        size_t bars = std::count(data.begin(), data.end(), '|');
        EXPECT_EQ(bars, 27u * c.blocks + 4) << c.re;

        app_reset();
        filenam();
        opneeds();
        EXPECT_STREQ(re, c.re);
        for (int y = 0; y < 3; ++y)
            EXPECT_STREQ(otherex.t[y], y < c.blocks ? ("y" + std::to_string(y)).c_str() : "0") << c.re;
        EXPECT_STREQ(lint, "L");
    }
}

TEST(FinancialFile, BarInATextIsWrittenAsABlank) {
    Scratch sc;
    app_reset();
    std::strcpy(re, "1");
    rep = 1;
    std::strcpy(cash.t[0], "1|5");
    std::strcpy(sint, "7");
    filenam();
    finsav();
    std::string data = slurp("NAME61");
    EXPECT_EQ(data.substr(12, 10), "1|A|1 5|0|");
    app_reset();
    filenam();
    opneeds();
    EXPECT_STREQ(cash.t[0], "1 5");
    EXPECT_STREQ(marksec.t[0], "0");
    EXPECT_STREQ(sint, "7");
    EXPECT_EQ(amount(cash.t[0]), 1);
}

TEST(FinancialFile, MalformedFilesReadSafely) {
    std::string longtitle(5000, 'T');
    std::string longfield(3000, '7');
    struct Case {
        const char* what;
        std::string bytes;
        bool data;
        const char *re, *report, *cash0, *sint, *lint;
    } cases[] = {
        {"empty file", "", false, "3", "A", "0", "0", "0"},
        {"title only", "NAME FILE \r\n", false, "3", "A", "0", "0", "0"},
        {"title without line end", "NAME FILE ", false, "3", "A", "0", "0", "0"},
        {"empty data line", "NAME FILE \r\n\r\n", false, "3", "A", "0", "0", "0"},
        {"lone line feeds", "NAME FILE \n1|M|42|\n", true, "1", "M", "42", "", ""},
        {"hand-made title line", std::string(200, 'T') + "\r\n1|A|5|", true, "1", "A", "5", "", ""},
        {"title line too long", longtitle + "\r\n1|A|5|", false, "3", "A", "0", "0", "0"},
        {"data line too long", "x\r\n1|A|5|" + std::string(10000, '0') + "|", false, "3", "A", "0", "0", "0"},
        {"file too large", "x\r\n1|A|5|\r\n" + std::string(20000, '\n'), false, "3", "A", "0", "0", "0"},
        {"short line", "x\r\n2|Q|9", true, "2", "Q", "9", "", ""},
        {"no bars", "x\r\nhello", true, "he", "", "", "", ""},
        {"fields too long", "x\r\n1234|ABCD|" + longfield + "|", true, "12", "AB", "777777777", "", ""},
        // A control byte stays, to end the number as the standard
        // conversion does; a NUL stays as DEL, which ends it too.
        {"control bytes", "x\r\n1|A|4\t2\r|", true, "1", "A", "4\t2\r", "", ""},
        {"NUL in a field", "x\n1|A|6\0006|"s, true, "1", "A", "6\1776", "", ""},
        {"CR before the line end", "x\n1|A|5|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|6|7\r\n", true, "1",
         "A", "5", "6", "7"},
    };
    for (const Case& c : cases) {
        Scratch sc;
        app_reset();
        spit("NAME61", c.bytes);
        filenam();
        opneeds();
        EXPECT_STREQ(nodat, c.data ? "Y" : "N") << c.what;
        EXPECT_STREQ(re, c.re) << c.what;
        EXPECT_STREQ(report, c.report) << c.what;
        EXPECT_STREQ(cash.t[0], c.cash0) << c.what;
        EXPECT_STREQ(sint, c.sint) << c.what;
        EXPECT_STREQ(lint, c.lint) << c.what;
    }
}

TEST(FinancialFile, MissingFifoDirectoryAndUnusableNamesHoldNoData) {
    Scratch sc;
    mkfifo("FIFO61", 0600);
    fs::create_directory("DIRE61");
    spit("A\\B 61", "x\r\n1|A|5|");
    for (const char* stem : {"none", "fifo", "dire", "a\\b ", "a/b "}) {
        app_reset();
        std::strcpy(fnamee, stem);
        filenam();
        opneeds();
        EXPECT_STREQ(nodat, "N") << stem;
        EXPECT_STREQ(cash.t[0], "0") << stem;
        EXPECT_STREQ(re, "3") << stem;
    }
}

TEST(FinancialFile, FailedSavesWriteNothingAndKeepTheOldFile) {
    fresh();
    Scratch sc;
    spit("OLD 61", "old contents");
    std::strcpy(re, "1");
    rep = 1;

    // No name built yet in the run: the error comes with its beep.
    withkit([] { finsav(); });
    EXPECT_TRUE(shows_error(350)) << vcon::row(25);
    const auto& tones = vcon::state().tones;
    EXPECT_TRUE(std::any_of(tones.begin(), tones.end(),
                            [](const vcon::Tone& t) { return t.divisor == 1024 + 4 * (350 % 256); }));

    // An unusable name.
    std::strcpy(fnamee, "a/b");
    filenam();
    withkit([] { finsav(); });
    EXPECT_TRUE(shows_error(351)) << vcon::row(25);

    // A directory in the way: the rename fails.
    fs::create_directory("DIRE61");
    std::strcpy(fnamee, "dire");
    filenam();
    withkit([] { finsav(); });
    EXPECT_TRUE(shows_error(354)) << vcon::row(25);
    EXPECT_TRUE(fs::is_directory("DIRE61"));

    // The writes fail: the old file stays as it was.
    std::strcpy(fnamee, "old");
    filenam();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old, small{8, 8};
    getrlimit(RLIMIT_FSIZE, &old);
    small.rlim_max = old.rlim_max;
    setrlimit(RLIMIT_FSIZE, &small);
    withkit([] { finsav(); });
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(shows_error(353)) << vcon::row(25);
    EXPECT_EQ(slurp("OLD 61"), "old contents");

    EXPECT_EQ(sc.files(), (std::vector<std::string>{"DIRE61", "OLD 61"}));
}

TEST(FinancialFile, NoDirectoryToWriteIn) {
    fresh();
    Scratch sc;
    fs::path gone = sc.dir / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    std::strcpy(re, "1");
    rep = 1;
    filenam();
    withkit([] { finsav(); });
    EXPECT_TRUE(shows_error(352)) << vcon::row(25);
}

TEST(GrowthFile, WrittenAndReadBack) {
    Scratch sc;
    app_reset();
    const float ne[5] = {0, 100, 200, 300, 400}, sr[5] = {8, 8, 8.5f, 9.5f, 8};
    for (int c = 0; c < 5; ++c) {
        grow[GR_NEW_EQUITY][c] = ne[c];
        grow[GR_SHORT_DEBT][c] = 5000;
        grow[GR_SHORT_RATE][c] = sr[c];
        grow[GR_LONG_DEBT][c] = (float)(20000 + 1000 * c);
        grow[GR_LONG_RATE][c] = 10;
    }
    grow[GR_EQUITY][0] = 1000;
    grow[GR_CUR_LIAB][0] = -250;
    grow[GR_GROSS_PROFIT][0] = 240;
    grow[GR_TAX][0] = 50;
    grow[GR_DIVIDENDS][0] = 30;
    grow[GR_DEBT_EQUITY][2] = 0.6f;  // a computed row: neither written nor read
    std::strcpy(gnamee, "gro ");
    cfilenam();
    growsav();
    // The rates with a fraction keep it; every whole figure is as it was.
    std::string want = fixture("gro.62");
    want.replace(12 + 9 * 12, 18, "     8.5|     9.5|");
    EXPECT_EQ(slurp("GRO 62"), want);

    // The file's first field is not 0: New Equity of Year1 still reads 0.
    std::string data = fixture("gro.62");
    data.replace(12, 8, "     777");
    spit("GRO 62", data);
    std::memset(grow, 0, sizeof grow);
    grow[GR_DEBT_EQUITY][2] = 1.5f;
    gopneeds();
    EXPECT_STREQ(nodat, "Y");
    const float want_sr[5] = {8, 8, 8, 10, 8};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grow[GR_NEW_EQUITY][c], ne[c]);
        EXPECT_EQ(grow[GR_SHORT_DEBT][c], 5000);
        EXPECT_EQ(grow[GR_SHORT_RATE][c], want_sr[c]);
        EXPECT_EQ(grow[GR_LONG_DEBT][c], 20000 + 1000 * c);
        EXPECT_EQ(grow[GR_LONG_RATE][c], 10);
    }
    EXPECT_EQ(grow[GR_EQUITY][0], 1000);
    EXPECT_EQ(grow[GR_CUR_LIAB][0], -250);
    EXPECT_EQ(grow[GR_GROSS_PROFIT][0], 240);
    EXPECT_EQ(grow[GR_TAX][0], 50);
    EXPECT_EQ(grow[GR_DIVIDENDS][0], 30);
    EXPECT_EQ(grow[GR_DEBT_EQUITY][2], 1.5f);
    EXPECT_EQ(grow[GR_EQUITY][1], 0);
}

TEST(GrowthFile, InfinitiesReadBackAsInfinities) {
    Scratch sc;
    app_reset();
    grow[GR_SHORT_DEBT][0] = INFINITY;
    grow[GR_LONG_DEBT][4] = -INFINITY;
    grow[GR_EQUITY][0] = 12345;
    std::strcpy(gnamee, "INF ");
    cfilenam();
    growsav();
    std::string data = slurp("INF 62");
    EXPECT_EQ(data.find("inf"), std::string::npos) << data;
    std::memset(grow, 0, sizeof grow);
    gopneeds();
    EXPECT_EQ(grow[GR_SHORT_DEBT][0], INFINITY);
    EXPECT_EQ(grow[GR_LONG_DEBT][4], -INFINITY);
    EXPECT_EQ(grow[GR_EQUITY][0], 12345);
}

// A figure with a fraction is written with the decimals it needs to read
// back the same, as many as its 8 characters hold where it needs more; a
// whole one as before.
TEST(GrowthFile, FractionsTakeTheDecimalsTheyNeed) {
    Scratch sc;
    const struct {
        float v;
        const char* text;
        bool exact;  // reads back as the same float
    } cases[] = {
        {7.5f, "     7.5", true},      {6.25f, "    6.25", true},       {0.075f, "   0.075", true},
        {-0.4f, "    -0.4", true},     {100, "     100", true},         {12345.678f, "12345.68", false},
        {1.0f / 3, "0.333333", false}, {1234567.5f, " 1234568", false}, {-1234.5f, " -1234.5", true},
        {-0.0f, "      -0", true},     {1e-39f, "       0", false},     {-4e-8f, "      -0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        app_reset();
        grow[GR_SHORT_DEBT][1] = c.v;
        std::strcpy(gnamee, "frac");
        cfilenam();
        ASSERT_EQ(growsav(), 0);
        std::string data = slurp("FRAC62");
        // Field 7: the short-term debt of Year2.
        EXPECT_EQ(data.substr(12 + 6 * 9, 9), std::string(c.text) + "|");
        grow[GR_SHORT_DEBT][1] = 99;
        gopneeds();
        if (c.exact) EXPECT_EQ(grow[GR_SHORT_DEBT][1], c.v);
        else EXPECT_NEAR(grow[GR_SHORT_DEBT][1], c.v, 0.5);
        // A recalled file saves to the same bytes.
        ASSERT_EQ(growsav(), 0);
        EXPECT_EQ(slurp("FRAC62"), data);
    }
}

// A growth data line with the given fields, the rest empty.
static std::string gline(std::initializer_list<std::pair<int, const char*>> set) {
    std::string f[30];
    for (auto& [num, text] : set) f[num - 1] = text;
    std::string s = "x\r\n";
    for (auto& t : f) s += t + "|";
    return s;
}

TEST(GrowthFile, MalformedFilesReadSafely) {
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += std::string(200, ' ') + std::to_string(i + 1) + "|";
    struct Case {
        const char* what;
        std::string bytes;
        bool data;
        float f6, f26, f30;
    } cases[] = {
        {"title only", "GRO  FILE \r\n", false, -1, -1, -1},
        {"no line end at all", "GRO  FILE ", false, -1, -1, -1},
        {"short line", "x\n0|1|2|3|4|55|", true, 55, 0, 0},
        {"not numbers", gline({{6, "abc"}, {26, "1e3"}, {30, "-"}}), true, 0, 1000, 0},
        {"inf and hex", gline({{6, "inf"}, {26, "0x1F"}, {30, "nan"}}), true, 0, 0, 0},
        {"wide fields", "x\r\n" + wide + "\r\n", true, 6, 26, 30},
        {"fields beyond 30", "x\r\n" + wide + "99|98|97|\r\n", true, 6, 26, 30},
        // A control byte ends the number, as the standard conversion stops there.
        {"control bytes",
         gline({{6, "  12\t5"},
                {26, "  7\r3"},
                {30,
                 "\x01"
                 "9"}}),
         true, 12, 7, 0},
        {"blanks and tabs before",
         gline({{6, " \t 12"},
                {26, "\t7"},
                {30,
                 "9\x7f"
                 "1"}}),
         true, 12, 7, 9},
        {"data line too long", "x\r\n" + wide + std::string(4000, ' ') + "\r\n", false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        Scratch sc;
        app_reset();
        for (auto& row : grow)
            for (float& v : row) v = -1;
        spit("NAME62", c.bytes);
        cfilenam();
        gopneeds();
        EXPECT_STREQ(nodat, c.data ? "Y" : "N") << c.what;
        EXPECT_EQ(grow[GR_SHORT_DEBT][0], c.f6) << c.what;
        EXPECT_EQ(grow[GR_EQUITY][0], c.f26) << c.what;
        EXPECT_EQ(grow[GR_DIVIDENDS][0], c.f30) << c.what;
        EXPECT_EQ(grow[GR_NEW_EQUITY][0], c.data ? 0 : -1) << c.what;
        EXPECT_EQ(grow[GR_NEW_DEBT][0], -1) << c.what;
    }
}

TEST(GrowthFile, FailedSavesWriteNothing) {
    fresh();
    Scratch sc;
    withkit([] { growsav(); });
    EXPECT_TRUE(shows_error(360)) << vcon::row(25);
    std::strcpy(gnamee, "a\\b");
    cfilenam();
    withkit([] { growsav(); });
    EXPECT_TRUE(shows_error(361)) << vcon::row(25);
    mkfifo("FIFO62", 0600);
    std::strcpy(gnamee, "fifo");
    cfilenam();
    gopneeds();
    EXPECT_STREQ(nodat, "N");
    EXPECT_EQ(sc.files(), std::vector<std::string>{"FIFO62"});
}

// A file larger than any data file, a sparse one of 20 GB among them, is
// refused at once, and a termination asked for ends the read.
TEST(DataFiles, HugeFilesAndAnEndSignal) {
    Scratch sc;
    for (const char* name : {"HUGE61", "HUGE62"}) {
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 20LL << 30), 0);
        close(fd);
    }
    app_reset();
    std::strcpy(fnamee, "huge");
    std::strcpy(gnamee, "huge");
    filenam();
    cfilenam();
    auto t0 = std::chrono::steady_clock::now();
    opneeds();
    EXPECT_STREQ(nodat, "N");
    gopneeds();
    EXPECT_STREQ(nodat, "N");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

    fresh();
    spit("TRIO61", fixture("trio3.61"));
    std::strcpy(fnamee, "trio");
    filenam();
    vcon::state().end_signal = SIGTERM;
    EXPECT_EQ(vcon::run([] { opneeds(); }), 128 + SIGTERM);
    vcon::state().end_signal = 0;
    EXPECT_STREQ(re, "3");
    EXPECT_STREQ(cash.t[0], "0");
}

namespace {

mode_t mode_of(const char* name) {
    struct stat sb;
    return lstat(name, &sb) == 0 ? sb.st_mode : 0;
}

// A one-year financial save to "<stem>61" with the kit started.
void save_as(const char* stem) {
    std::strcpy(re, "1");
    rep = 1;
    std::strcpy(fnamee, stem);
    filenam();
    withkit([] { finsav(); });
}

}  // namespace

TEST(FinancialFile, SaveKeepsModeAndOwnerAndReplacesALink) {
    fresh();
    Scratch sc;
    struct Case {
        int old;  // -1: no file before
        mode_t mask, want;
    } cases[] = {{0600, 022, 0600}, {0640, 022, 0640}, {0604, 0, 0604}, {0751, 077, 0751},
                 {-1, 022, 0644},   {-1, 027, 0640},   {-1, 0, 0666}};
    for (const Case& c : cases) {
        std::remove("MODE61");
        if (c.old >= 0) {
            spit("MODE61", "old");
            chmod("MODE61", (mode_t)c.old);
        }
        mode_t was = umask(c.mask);
        save_as("mode");
        umask(was);
        EXPECT_EQ(mode_of("MODE61") & 07777, c.want) << std::oct << c.old << " " << c.mask;
        EXPECT_NE(slurp("MODE61"), "old");
    }

    // Where the process may set them, owner and group stay.
    if (geteuid() == 0) {
        spit("OWNS61", "old");
        ASSERT_EQ(chown("OWNS61", 65534, 65534), 0);
        save_as("owns");
        struct stat sb;
        ASSERT_EQ(stat("OWNS61", &sb), 0);
        EXPECT_EQ(sb.st_uid, 65534u);
        EXPECT_EQ(sb.st_gid, 65534u);
    }

    // A link becomes a plain file; what it points to is not written, even
    // where that is write-protected.
    fs::create_directory("else");
    spit("else/T", "target");
    chmod("else/T", 0444);
    fs::create_symlink("else/T", "LINK61");
    save_as("link");
    EXPECT_TRUE(S_ISREG(mode_of("LINK61")));
    EXPECT_EQ(
        mode_of("LINK61") & 07777, 0666 & ~[] {
            mode_t m = umask(0);
            umask(m);
            return m;
        }());
    EXPECT_EQ(slurp("else/T"), "target");
    EXPECT_EQ(slurp("LINK61").substr(0, 11), "LINK FILE \r");
}

TEST(DataFiles, WriteProtectedFilesAreKept) {
    fresh();
    Scratch sc;
    for (mode_t mode : {0444, 0400, 0555, 0044}) {
        for (bool growth : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (growth ? " growth" : " financial"));
            const char* name = growth ? "LOCK62" : "LOCK61";
            spit(name, "old");
            chmod(name, mode);
            if (growth) {
                std::strcpy(gnamee, "lock");
                cfilenam();
                withkit([] { growsav(); });
            } else {
                save_as("lock");
            }
            EXPECT_TRUE(shows_error(growth ? 365 : 355)) << vcon::row(25);
            EXPECT_NE(vcon::row(25).find("file is write-protected"), std::string::npos) << vcon::row(25);
            EXPECT_EQ(slurp(name), "old");
            EXPECT_EQ(mode_of(name) & 07777, mode);
            chmod(name, 0600);
        }
    }
    EXPECT_EQ(sc.files(), (std::vector<std::string>{"LOCK61", "LOCK62"}));

    // A file of another user that this one may not write, in a directory
    // that lets anyone rename: tried as an ordinary user under root.
    if (geteuid() != 0) return;
    spit("ROOT61", "old");
    chmod("ROOT61", 0644);
    chmod(".", 0777);
    pid_t pid = fork();
    if (pid == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
        save_as("root");
        _exit(shows_error(355) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(slurp("ROOT61"), "old");
}

// What a save cut off left behind goes with the next save of that file;
// the temporary file of a save still running, and files of other names, stay.
TEST(DataFiles, LeftoversOfACutOffSaveAreRemoved) {
    fresh();
    Scratch sc;
    for (const char* n : {"KEEP61.4711-0.tmp", "KEEP61.1-12.tmp", "KEEP61.99999-3.tmp"}) spit(n, "part");
    const std::vector<std::string> stay = {"KEEP61.tmp",     "KEEP61.x-0.tmp", "KEEP61.1-0.tmpx",
                                           "KEEP62.1-0.tmp", "OTHE61.1-0.tmp", "KEEP61.5-0.tmp"};
    for (auto& n : stay) spit(n, "other");
    // A save in another process holds its file's lock.
    int held = open("KEEP61.5-0.tmp", O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);

    save_as("keep");
    close(held);
    std::vector<std::string> want = stay;
    want.push_back("KEEP61");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sc.files(), want);
}
