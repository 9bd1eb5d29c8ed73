// The status line, the low-memory warning, and dates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support.h"

namespace {

std::string out(const DateRec& d) {
    char text[9];
    std::memset(text, '!', sizeof text);
    date_out(text, &d);
    return text;
}

}  // namespace

TEST(KitStatus, WholeLine) {
    start_kit();
    const std::string row = vcon::row(1);
    EXPECT_EQ(row.substr(0, 13), "Memory =100% ");
    EXPECT_EQ(row.substr(14, 9), " Ins:ON  ");
    EXPECT_EQ(row.substr(24, 32), blanks(32));
    EXPECT_EQ(row.substr(57, 10), " 12/22/26 ");
    EXPECT_EQ(row.substr(69, 11), " Disc = 40%");
    for (int c : {1, 13, 15, 23, 58, 67, 70, 80}) EXPECT_EQ(vcon::attr(1, c), 0x56) << c;
    for (int c : {25, 56}) EXPECT_EQ(vcon::attr(1, c), 0x5E) << c;
    for (int c : {14, 24, 57, 68, 69}) EXPECT_EQ(vcon::attr(1, c), 0x02) << c;  // the clear's blanks
}

TEST(KitStatus, OneItemAtATime) {
    start_kit();
    set_clr(2, reverse);
    const std::string before = vcon::dump();
    _SIZMEM = 40000;
    vcon::state().memory = 18000;
    top_spot(1);
    EXPECT_EQ(vcon::text(1, 1, 13), "Memory = 45% ");
    INS_FLAG = 0;
    top_spot(2);
    EXPECT_EQ(vcon::text(1, 15, 9), " Ins:OFF ");
    top_spot(5);
    top_spot(-1);
    std::string after = vcon::dump();
    after.replace(0, 23, before.substr(0, 23));
    EXPECT_EQ(after, before);  // nothing else changed
    EXPECT_EQ(CLR_CODE, 0x30);

    vcon::state().disk_avail = 1;
    vcon::state().disk_total = 3;
    vcon::state().day = 5;
    top_spot(3);
    EXPECT_EQ(vcon::text(1, 70, 11), " Disc = 33%");
    EXPECT_EQ(vcon::text(1, 58, 10), " 12/22/26 ");  // the date waits for mode 4
    top_spot(4);
    EXPECT_EQ(vcon::text(1, 58, 10), " 12/05/26 ");
}

TEST(KitStatus, DiscFigures) {
    struct Case {
        bool ok;
        uint64_t avail, total;
        int col;
        std::string want;
    } cases[] = {
        {false, 1, 2, 66, "Disc not found"},
        {true, 0, 0, 66, "Disc not found"},
        {true, ~0ull / 2, ~0ull, 70, " Disc = 49%"},
        {true, 5, 5, 70, " Disc =100%"},
        {true, 0, 7, 70, " Disc =  0%"},
    };
    for (const Case& c : cases) {
        start_kit();
        vcon::state().disk_ok = c.ok;
        vcon::state().disk_avail = c.avail;
        vcon::state().disk_total = c.total;
        top_spot(3);
        EXPECT_EQ(vcon::text(1, c.col, (int)c.want.size()), c.want);
    }
}

TEST(KitStatus, TitleIsPaintedEvenWhenEmpty) {
    start_kit();
    EXPECT_EQ(vcon::text(1, 25, 32), blanks(32));
    EXPECT_EQ(vcon::attr(1, 25), 0x5E);
    EXPECT_EQ(vcon::attr(1, 56), 0x5E);
}

// Free memory measured against the start-up figure: held to 100 % when the
// host frees more than there was at start-up.
TEST(KitStatus, MemoryGaugeStaysWithin100) {
    start_kit();
    const struct {
        int64_t start, now;
        const char* gauge;
    } cases[] = {
        {40000, 39999, "Memory = 99% "},         {40000, 40000, "Memory =100% "},
        {40000, 43600, "Memory =100% "},         {40000, 40000ll * 1000000, "Memory =100% "},
        {1ll << 40, 1ll << 62, "Memory =100% "},
    };
    for (auto& c : cases) {
        _SIZMEM = c.start;
        vcon::state().memory = c.now;
        top_spot(1);
        EXPECT_EQ(vcon::text(1, 1, 13), c.gauge) << c.start << " " << c.now;
    }
}

TEST(KitStatus, LowMemoryWarning) {
    for (int top : {1, 0}) {
        start_kit();
        TOP_LINE = (uint8_t)top;
        vcon::state().memory = 3000;
        const std::string row1 = vcon::row(1);
        std::string error, message, gauge;
        vcon::state().on_key = [&] {
            if (!error.empty()) return;
            error = vcon::text(25, 41, 39);
            message = vcon::text(25, 1, 39);
            gauge = vcon::text(1, 1, 13);
        };
        feed_when_quiet({{'k'}, {'l'}});
        top_spot(1);
        EXPECT_EQ(grabchar(), 'l');  // one key was read for the warning
        std::string number = top ? "270" : "269";
        EXPECT_EQ(error, blanks(4) + " About to run out of memory! #  " + number);
        EXPECT_EQ(message, blanks(2) + "Available memory (press a key) # 3000");
        if (top) EXPECT_EQ(gauge, "Memory =  0% ");  // drawn before the warning
        else EXPECT_EQ(vcon::row(1), row1);          // no status line: nothing drawn
    }
}

TEST(KitStatus, SmallPercentageAlsoWarns) {
    start_kit();
    _SIZMEM = 1000000;
    vcon::state().memory = 9000;  // above MEM_WARN, under 1 %
    feed_when_quiet({{'k'}});
    top_spot(1);
    EXPECT_FALSE(con_kbhit());
    EXPECT_EQ(vcon::text(25, 1, 39), blanks(2) + "Available memory (press a key) # 9000");
}

TEST(KitDate, Formats) {
    fresh();
    struct Case {
        DateRec rec;
        const char *u, *e, *i;
    } cases[] = {
        // clang-format off
        {{15, 12, 31}, "12/31/95", "31/12/95", "95/12/31"},
        {{15, 1, 5}, " 1/05/95", " 5/01/95", "95/01/05"},
        {{-80, 0, 0}, " 0/00/00", " 0/00/00", "00/00/00"},
        {{20, 10, 10}, "10/10/00", "10/10/00", "00/10/10"},
        {{-81, 2, 9}, " 2/09/99", " 9/02/99", "99/02/09"},
        {{127, 7, 4}, " 7/04/07", " 4/07/07", "07/07/04"},
        // clang-format on
        {{-128, 11, 30}, "11/30/52", "30/11/52", "52/11/30"},
    };
    for (const Case& c : cases) {
        D_FORMAT = 'U';
        EXPECT_EQ(out(c.rec), c.u);
        D_FORMAT = 'E';
        EXPECT_EQ(out(c.rec), c.e);
        D_FORMAT = 'I';
        EXPECT_EQ(out(c.rec), c.i);
    }
    D_FORMAT = 'U';
    D_PUNCT = '-';
    EXPECT_EQ(out({15, 12, 31}), "12-31-95");
}

TEST(KitDate, Reading) {
    fresh();
    struct Case {
        char format;
        int d20xx;
        const char* text;
        int year, month, day;
    } cases[] = {
        {'U', 10, " 0/00/00", -80, 0, 0},
        {'U', 10, "01/01/05", 25, 1, 1},
        {'U', 10, "01/01/10", -70, 1, 1},
        {'U', 10, "12/31/95", 15, 12, 31},
        {'U', 10, "00/00/00", 20, 0, 0},
        {'U', 0, "01/01/05", -75, 1, 1},
        {'U', 10, "12/31/95 and more", 15, 12, 31},
        {'E', 10, " 0/00/00", -80, 0, 0},
        {'E', 10, "31/12/95", 15, 12, 31},
        {'I', 10, "00/00/00", -80, 0, 0},
        {'I', 10, "95/12/31", 15, 12, 31},
        {'I', 10, "03-04-05", 23, 4, 5},  // the separators are not looked at
    };
    for (const Case& c : cases) {
        D_FORMAT = (uint8_t)c.format;
        D_20XX = (uint8_t)c.d20xx;
        DateRec r{1, 1, 1};
        date_in(&r, c.text);
        EXPECT_EQ(r.year, c.year) << c.format << " " << c.text;
        EXPECT_EQ(r.month, c.month) << c.format << " " << c.text;
        EXPECT_EQ(r.day, c.day) << c.format << " " << c.text;
    }
}

TEST(KitDate, ShortTextIsReadNoFurtherThanItsEnd) {
    fresh();
    const char* text = new char[6]{'1', '2', '/', '3', '1', 0};
    DateRec r{};
    date_in(&r, text);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 31);
    EXPECT_EQ(r.year, 20);  // "00": the 2000s with D_20XX 10
    delete[] text;
}

TEST(KitDate, Today) {
    fresh();
    vcon::state().year = 1996;
    vcon::state().month = 3;
    vcon::state().day = 15;
    DateRec r{};
    dateread(&r);
    EXPECT_EQ(r.year, 16);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 15);
}
