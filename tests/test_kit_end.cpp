// Termination, the exit check, Ctrl-Break and critical errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "support.h"

TEST(KitEnd, NormalEnd) {
    fresh();
    vcon::state().mode = 2;
    vcon::state().brk = 1;
    CLR_TONE = 0;
    clr_scrn("");
    EXPECT_EQ(vcon::state().mode, 3);
    vcon::state().tones.clear();
    uint32_t t0 = vcon::state().now;
    testing::internal::CaptureStdout();
    int code = vcon::run([] { goodbye(0); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vcon::text(25, 1, 39), " Normal end to this program.           ");
    EXPECT_EQ(vcon::attr(25, 1), 0x4A);
    EXPECT_EQ(vcon::state().now, t0);
    EXPECT_TRUE(vcon::state().tones.empty());
    EXPECT_EQ(vcon::state().brk, 1);
    EXPECT_EQ(vcon::state().mode, 2);
    EXPECT_NE(xgoodbye, 0);
    EXPECT_EQ(vcon::row(24), std::string(80, ' '));  // the exit check stayed quiet
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 40);
}

TEST(KitEnd, FatalEnd200) {
    start_kit();
    uint32_t t0 = vcon::state().now;
    testing::internal::CaptureStdout();
    int code = vcon::run([] { goodbye(200); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(code, 200);
    EXPECT_EQ(vcon::text(25, 1, 39), "FATAL ERROR - Record this code - #0200 ");
    EXPECT_EQ(vcon::attr(25, 1), 0xCA);
    EXPECT_STREQ(con_outcome_text(), "FATAL ERROR - Record this code - #0200 ");
    auto& tones = vcon::state().tones;
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].divisor, 4000);
    EXPECT_EQ(tones[0].ticks, 40u);
    EXPECT_EQ(tones[1].divisor, 2500);
    EXPECT_EQ(tones[1].ticks, 40u);
    EXPECT_EQ(vcon::state().now - t0, 80u);
    EXPECT_EQ(CLR_CODE, 0x02);
}

TEST(KitEnd, KeysTypedAheadCannotChangeAFatalEnd) {
    start_kit();
    vcon::ext(SC_ALT_X);
    vcon::key('y');
    EXPECT_EQ(vcon::run([] { goodbye(200); }), 200);
    EXPECT_EQ(vcon::text(25, 1, 30), "FATAL ERROR - Record this code");
}

TEST(KitEnd, StartUpFailureCodesPrintOnly) {
    start_kit();
    const std::string screen = vcon::dump();
    uint32_t t0 = vcon::state().now;
    testing::internal::CaptureStdout();
    int code = vcon::run([] { goodbye(204); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n** FATAL ERROR - Record this code **\n\n");
    EXPECT_EQ(code, 204);
    EXPECT_EQ(vcon::dump(), screen);
    EXPECT_TRUE(vcon::state().tones.empty());
    EXPECT_EQ(vcon::state().now - t0, 40u);
}

TEST(KitEnd, StartUpFailureReadsNoKey) {
    fresh();
    vcon::state().memory = 100;
    vcon::ext(SC_ALT_X);  // typed before the kit could answer it
    testing::internal::CaptureStdout();
    int code = vcon::run([] { clr_scrn(""); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 203);
    EXPECT_EQ(vcon::state().keys.size(), 2u);
}

TEST(KitEnd, ExitCheckWarnsWhenGoodbyeWasBypassed) {
    start_kit();
    // The input ends at a key read: the program ends without goodbye.
    int code = vcon::run([] { grabchar(); });
    EXPECT_EQ(code, CON_EXIT_EOF);
    const char warning[] = "Program exit without using 'goodbye' function";
    EXPECT_EQ(vcon::text(24, 20, 45), warning);
    EXPECT_EQ(vcon::attr(24, 20), 0x9F);
    EXPECT_STREQ(con_outcome_text(), warning);

    // A signal that asked the program to end is named instead.
    start_kit();
    vcon::state().end_signal = SIGTERM;
    EXPECT_EQ(vcon::run([] { con_poll_end(); }), 128 + SIGTERM);
    EXPECT_STREQ(con_outcome_text(), "Program ended by signal 15 (Terminated)");
    EXPECT_EQ(vcon::text(24, 20, 39), "Program ended by signal 15 (Terminated)");
    vcon::state().end_signal = 0;

    start_kit();
    xgoodbye = 1;  // the application's own orderly end
    EXPECT_EQ(vcon::run([] { con_exit(0); }), 0);
    EXPECT_EQ(vcon::row(24), std::string(80, ' '));
}

TEST(KitBreak, LeavesTheScreenAndTheCursor) {
    // In a window and on the bottom row alike: nothing to undo, nothing noted.
    struct Case {
        int row0, col0;
    } cases[] = {{5, 8}, {24, 3}};
    auto cells = [] {
        std::string s;
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) s += {(char)vcon::ch(r, c), (char)vcon::attr(r, c)};
        return s;
    };
    for (const Case& k : cases) {
        start_kit();
        set_clr(1, low);
        scrn_map("second", 2, 1);
        scrn_map("last", 25, 70);
        con_cursor(k.row0, k.col0);
        std::string before = cells();
        EXPECT_EQ(con_call_break_handler(), 1);  // installed by the start-up
        EXPECT_EQ(cells(), before) << k.row0;
        int r, c;
        vcon::cursor(&r, &c);
        EXPECT_EQ(r, k.row0);
        EXPECT_EQ(c, k.col0);
    }
}

TEST(KitBreak, CriticalErrors) {
    start_kit();
    errno = 0;
    EXPECT_EQ(tkwerror(0x0102, 0x0000), 3);  // a disk: fail the call
    EXPECT_EQ(errno, 2 + 19);
    EXPECT_EQ(tkwerror(0x0C, 0x7FFF), 3);
    EXPECT_EQ(errno, 12 + 19);
    EXPECT_TRUE(vcon::state().tones.empty());

    uint32_t t0 = vcon::state().now;
    EXPECT_EQ(tkwerror(0x02, 0x8A01), 0);  // a device: ignored after a message
    EXPECT_EQ(vcon::text(25, 41, 39), blanks(7) + "Ignored DOS error is 8A01 #  432");
    EXPECT_EQ(vcon::state().now - t0, 2u + 36u);
}
