// The message line: messages, errors with their beep, the key legend, the
// yes/no query; and the speaker.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

TEST(KitMessage, MessageFormats) {
    start_kit();
    set_clr(2, reverse);
    struct Case {
        const char* msg;
        long number;
        std::string want;
    } cases[] = {
        {"Press any key to continue", 1, blanks(14) + "Press any key to continue"},
        {"break received and ignored", 9, blanks(6) + "break received and ignored #    9"},
        {"0123456789012345678901234567890123456789ABCDEFGHIJ", 1, "012345678901234567890123456789012345678"},
        {"Available memory (press a key)", 3000, "  Available memory (press a key) # 3000"},
        {"Available memory (press a key)", 1234567890123L, "Available memory (press  #1234567890123"},
        {"x", -7, blanks(31) + "x #   -7"},
    };
    for (const Case& c : cases) {
        disp_msg(c.msg, c.number);
        std::string want = c.want + blanks(39 - (int)c.want.size());
        EXPECT_EQ(vcon::text(25, 1, 39), want) << c.msg;
        EXPECT_EQ(vcon::attr(25, 1), 0x42);
        EXPECT_EQ(vcon::attr(25, 40), 0x02);  // column 40 is never written
        EXPECT_EQ(_D_MSG, 1);
        EXPECT_EQ(CLR_CODE, 0x30);  // the previous selection is back
    }
    EXPECT_TRUE(vcon::state().tones.empty());
}

TEST(KitMessage, KeyLegend) {
    start_kit();
    disp_msg("something", 1);
    disp_msg("", 0);
    EXPECT_EQ(vcon::text(25, 1, 39), "Alt+XQuitF10Exit            F1Help2Undo");
    EXPECT_EQ(_D_MSG, 0);
    for (int c : {1, 5, 10, 12, 17, 28, 29, 30, 35}) EXPECT_EQ(vcon::attr(25, c), 0x42) << c;
    for (int c : {6, 9, 13, 16, 31, 34, 36, 39}) EXPECT_EQ(vcon::attr(25, c), 0x4F) << c;

    // Number 0 with the legend already shown does nothing; "" with 1 forces it.
    scrn_map("zz", 25, 1);
    disp_msg("", 0);
    EXPECT_EQ(vcon::text(25, 1, 2), "zz");
    disp_msg("", 1);
    EXPECT_EQ(vcon::text(25, 1, 5), "Alt+X");
    EXPECT_EQ(_D_MSG, 0);
}

TEST(KitMessage, ErrorFormatAndBeep) {
    start_kit();
    disp_err("Invalid Window co-ordinates", 321);
    EXPECT_EQ(vcon::text(25, 41, 39), blanks(5) + "Invalid Window co-ordinates #  321");
    EXPECT_EQ(vcon::attr(25, 41), 0x4A);
    EXPECT_EQ(vcon::attr(25, 80), 0x02);
    EXPECT_EQ(_D_ERROR, 1);
    ASSERT_EQ(vcon::state().tones.size(), 1u);
    EXPECT_EQ(vcon::state().tones[0].divisor, 1284);
    EXPECT_EQ(vcon::state().tones[0].ticks, 2u);
    EXPECT_EQ(vcon::state().tone_divisor, 0);

    disp_err("", 0);
    EXPECT_EQ(vcon::text(25, 41, 39), blanks(39));
    EXPECT_EQ(vcon::attr(25, 41), 0x42);
    EXPECT_EQ(_D_ERROR, 0);

    // Cleared only while it holds an error, unless forced with "" and 1.
    scrn_map("zz", 25, 41);
    disp_err("", 0);
    EXPECT_EQ(vcon::text(25, 41, 2), "zz");
    disp_err("", 1);
    EXPECT_EQ(vcon::text(25, 41, 2), "  ");
    EXPECT_EQ(vcon::state().tones.size(), 1u);

    ERR_BEEP = 0;
    disp_err("Quiet", 260);
    EXPECT_EQ(vcon::state().tones.size(), 1u);
    ERR_BEEP = 5;
    disp_err("Loud", 260 + 256);
    EXPECT_EQ(vcon::state().tones.back().divisor, 1024 + 4 * 4);
    EXPECT_EQ(vcon::state().tones.back().ticks, 5u);
}

TEST(KitMessage, BeepConsumesAKeyTypedAhead) {
    start_kit();
    vcon::key('a');
    vcon::key('b');
    disp_err("Oops", 300);
    EXPECT_EQ(grabchar(), 'b');
}

TEST(KitQuery, AsksUntilYesOrNo) {
    for (auto [keys, answer] : {std::pair<std::string, int>{"y", 1}, {"Y", 1}, {"n", 0}, {"N", 0}}) {
        start_kit();
        disp_msg("before", 1);
        set_crsr(3, 7);
        INCHAR = 'q';
        vcon::type(keys);
        EXPECT_EQ(disp_qry(" Do you want to terminate"), answer) << keys;
        EXPECT_EQ(vcon::text(25, 1, 39), blanks(33) + "before");
        EXPECT_EQ(INCHAR, 'q');
        int r, c;
        vcon::cursor(&r, &c);
        EXPECT_EQ(r, 3);  // window 0 starts below row 1 here
        EXPECT_EQ(c, 6);
    }
}

TEST(KitQuery, OtherKeysAreInvalid) {
    start_kit();
    feed_when_quiet({{'x'}, {K_ESC}, {0, SC_F1}, {'N'}});
    std::string shown, error;
    vcon::state().on_key = [&] {
        if (shown.empty()) shown = vcon::text(25, 1, 39);
        error = vcon::text(25, 41, 39);
    };
    EXPECT_EQ(disp_qry(" Do you want to terminate"), 0);
    EXPECT_EQ(shown, blanks(9) + " Do you want to terminate? Y,N");
    EXPECT_EQ(error, blanks(18) + " Invalid entry #  260");  // still shown when N was typed
    EXPECT_EQ(vcon::attr(25, 1), 0x42);                      // the legend is back
    int beeps = 0;
    for (auto& t : vcon::state().tones) beeps += t.divisor == 1024 + 4 * (260 % 256);
    EXPECT_EQ(beeps, 3);
}

TEST(KitQuery, AnswerPositionAndLetters) {
    start_kit();
    BOOL_YES = 'J';
    BOOL_NO = 'K';
    feed_when_quiet({{'y'}, {'j'}});
    int r = -1, c = -1;
    vcon::state().on_key = [&] {
        if (r < 0) vcon::cursor(&r, &c);
        if (r >= 0 && vcon::text(25, 35, 5) != "? J,K") r = -2;
    };
    EXPECT_EQ(disp_qry("Go"), 1);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 35);
}

TEST(KitQuery, VBool) {
    fresh();
    struct Case {
        int ch, want;
        // clang-format off
    } cases[] = {{'y', 2}, {'Y', 2}, {'n', 1}, {'N', 1}, {'x', 0}, {' ', 0},
                 {'Y' + 256, 2}, {0xD9, 0}, {0xEE, 0}};
    // clang-format on
    for (auto c : cases) EXPECT_EQ(v_bool(c.ch), c.want) << c.ch;
}

TEST(KitSpeaker, Warble) {
    fresh();
    warble(5);
    EXPECT_EQ(vcon::state().tone_divisor, 16);
    warble(-3);
    EXPECT_EQ(vcon::state().tone_divisor, 16);
    warble(4000);
    EXPECT_EQ(vcon::state().tone_divisor, 4000);
    warble(0);
    EXPECT_EQ(vcon::state().tone_divisor, 0);
}
