// The key reader: translation, the keys that work everywhere, the pauses
// and the idle hook, and print screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/internal.h"
#include "support.h"

TEST(KitKeys, ExtendedKeysTranslate) {
    start_kit();
    struct Case {
        int scan, code;
    } cases[] = {
        // clang-format off
        {0x0F, 11},   {0x10, 0x81}, {0x18, 0x89}, {0x1E, 0x8F}, {0x26, 0x97}, {0x2C, 0x9D},
        {0x2E, 0x9F}, {0x32, 0xA3}, {0x33, 0xA0}, {0x3B, 168},  {0x44, 177},  {0x46, 0xB3},
        {0x47, 23},   {0x48, 5},    {0x49, 18},   {0x4B, 19},   {0x4D, 4},    {0x4F, 26},
        {0x50, 24},   {0x51, 3},    {0x52, 22},   {0x53, 7},    {0x54, 220},  {0x5D, 229},
        {0x5E, 186},  {0x5F, 205},  {0x60, 201},  {0x61, 187},  {0x62, 200},  {0x63, 188},
        {0x64, 203},  {0x65, 202},  {0x66, 204},  {0x67, 185},  {0x68, 179},  {0x69, 196},
        {0x6A, 218},  {0x6B, 191},  {0x6C, 192},  {0x6D, 217},  {0x6E, 194},  {0x6F, 193},
        {0x70, 195},  {0x71, 180},  {0x72, 0xF7}, {0x73, 0xF8}, {0x77, 0xFC}, {0x78, 215},
        {0x79, 216},  {0x7A, 210},  {0x7B, 208},  {0x7C, 198},  {0x7D, 181},  {0x7E, 209},
        {0x7F, 207},  {0x80, 199},  {0x81, 182},  {0x82, 206},  {0x83, 197},  {0x84, 254},
        // clang-format on
    };
    for (const Case& c : cases) {
        vcon::ext((uint8_t)c.scan);
        EXPECT_EQ(grabchar(), c.code) << std::hex << c.scan;
        EXPECT_EQ(INCHAR, c.code);
        EXPECT_EQ(INCHAR_F, 0);
    }
    // No key code: 0, with the scan code kept only outside the table.
    struct None {
        int scan, f;
    } none[] = {{0x4A, 0}, {0x4C, 0}, {0x4E, 0}, {0x01, 0x01}, {0x0E, 0x0E}, {0x85, 0x85}, {0xFF, 0xFF}};
    for (const None& c : none) {
        vcon::ext((uint8_t)c.scan);
        EXPECT_EQ(grabchar(), 0) << std::hex << c.scan;
        EXPECT_EQ(INCHAR_F, c.f);
    }
}

TEST(KitKeys, PlainBytesKeepTheirCode) {
    start_kit();
    INCHAR_F = 9;
    struct Case {
        int byte, code;
    } cases[] = {{127, 20}, {20, 20}, {19, 19}, {'A', 'A'}, {' ', ' '}, {'~', '~'},
                 {1, 1},    {13, 13}, {27, 27}, {200, 200}, {255, 255}};
    for (const Case& c : cases) {
        vcon::key((uint8_t)c.byte);
        EXPECT_EQ(grabchar(), c.code) << c.byte;
        EXPECT_EQ(INCHAR_F, 0);
    }
}

TEST(KitKeys, AKeyClearsAnError) {
    start_kit();
    disp_err("Oops", 300);
    vcon::key('a');
    EXPECT_EQ(grabchar(), 'a');
    EXPECT_EQ(vcon::text(25, 41, 39), blanks(39));
    EXPECT_EQ(_D_ERROR, 0);
}

TEST(KitKeys, AltXOrBreakAnsweredNoGivesTheNextKey) {
    start_kit();
    vcon::ext(SC_ALT_X);
    vcon::key('n');
    vcon::key(0);  // Ctrl-Break
    vcon::key(0);
    vcon::key('N');
    vcon::ext(SC_UP);
    std::vector<std::string> asked;
    vcon::state().on_key = [&] {
        std::string line = vcon::text(25, 1, 39);
        if (line.find("Do you want to terminate? Y,N") != std::string::npos) asked.push_back(line);
    };
    EXPECT_EQ(grabchar(), K_UP);
    EXPECT_EQ(INCHAR_F, 0);
    EXPECT_EQ(asked.size(), 2u);  // asked once for each, at the answer key
    EXPECT_EQ(vcon::text(25, 1, 5), "Alt+X");
}

TEST(KitKeys, AltXAnsweredYesEndsTheProgram) {
    start_kit();
    vcon::ext(SC_ALT_X);
    vcon::key('y');
    int code = vcon::run([] { grabchar(); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vcon::text(25, 1, 39), " Normal end to this program.           ");
    EXPECT_EQ(vcon::attr(25, 1), 0x4A);
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 40);
    EXPECT_STREQ(con_outcome_text(), " Normal end to this program.           ");
    EXPECT_EQ(vcon::row(24).find("goodbye"), std::string::npos);
}

TEST(KitKeys, AltPPrintsTheScreen) {
    start_kit();
    scrn_map("a\xDB\xC9\xBB\x07\xAE", 5, 1);
    feed_when_quiet({{0, SC_ALT_P}, {'k'}});
    EXPECT_EQ(grabchar(), 'k');

    std::string want = "\r\n\r\n The current window is 0\r\n\r\n";
    for (int r = 1; r <= 25; ++r) {
        std::string row = vcon::row(r);
        if (r == 5) row.replace(0, 6, "a#/\\#<");
        if (r == 25)
            row =
                "Alt+XQuitF10Exit            F1Help2Undo" + std::string(" ") + blanks(20) + "Printing the screen" + " ";
        want += row + "\r\n";
    }
    want += "\f";
    EXPECT_EQ(vcon::state().printed, want);
    EXPECT_EQ(vcon::text(25, 41, 39), blanks(39));  // the notice is gone
    ASSERT_EQ(vcon::state().tones.size(), 1u);
    EXPECT_EQ(vcon::state().tones[0].divisor, 1028);
}

TEST(KitKeys, PrinterCharacterTable) {
    start_kit();
    // Every code: printable ASCII as is, 174 to 218 from the table, the rest '#'.
    const std::string graphic = "<>###||||##||\\/##\\\\--|-+||\\/--|-+----####++//";
    for (int r = 0; r < 4; ++r) {
        std::string row;
        for (int c = 0; c < 64; ++c) row.push_back((char)(r * 64 + c == 0 ? 1 : r * 64 + c));
        scrn_map(row.c_str(), 2 + r, 1);
    }
    scrn_mem()[(1 * 80) * 2] = 0;  // code 0 in (2, 1)
    ASSERT_EQ(prn_scrn(), 0);
    std::string got = vcon::state().printed;
    size_t first = got.find("\r\n", std::string("\r\n\r\n The current window is 0\r\n\r\n").size());
    std::string rows;
    for (int r = 0; r < 4; ++r) rows += got.substr(first + 2 + r * 82, 64);
    for (int code = 0; code < 256; ++code) {
        char want = code >= 32 && code <= 126 ? (char)code : code >= 174 && code <= 218 ? graphic[code - 174] : '#';
        EXPECT_EQ(rows[code], want) << code;
    }
    EXPECT_EQ(rows[201], '/');
    EXPECT_EQ(rows[219], '#');
}

TEST(KitKeys, PrinterFailureIsShownUntilTheNextKey) {
    for (long after : {-1L, 0L, 100L}) {
        start_kit();
        W_NUM = 0;
        if (after < 0) vcon::state().printer_ok = false;
        else vcon::state().printer_fail_after = after;
        feed_when_quiet({{0, SC_ALT_P}, {'k'}});
        std::string at_next_key;
        vcon::state().on_key = [&] { at_next_key = vcon::text(25, 41, 39); };
        EXPECT_EQ(grabchar(), 'k');
        EXPECT_EQ(at_next_key, blanks(17) + "Printer failure #  325") << after;
        EXPECT_EQ(vcon::state().printed.size(), (size_t)(after < 0 ? 0 : after));
        EXPECT_EQ(vcon::state().tones.back().divisor, 1024 + 4 * (325 % 256));
        EXPECT_EQ(vcon::text(25, 41, 39), blanks(39));  // cleared by that key
    }
}

TEST(KitKeys, PrintHeaderNamesTheCurrentWindow) {
    start_kit();
    W_NUM = 2;
    prn_scrn();
    const std::string header = "\r\n\r\n The current window is 2\r\n\r\n";
    EXPECT_EQ(vcon::state().printed.substr(0, header.size()), header);
    EXPECT_EQ(vcon::state().printed.size(), header.size() + 25 * 82 + 1);
}

TEST(KitKeys, ReadKbKeepsInchar) {
    start_kit();
    INCHAR = 65;
    vcon::key('z');
    uint32_t t0 = vcon::state().now;
    read_kb();
    EXPECT_EQ(INCHAR, 65);
    EXPECT_TRUE(vcon::state().keys.empty());
    EXPECT_EQ(vcon::state().now, t0);  // a key was waiting: no idle time
    vcon::ext(SC_F3);
    read_kb();
    EXPECT_EQ(INCHAR, 65);
    EXPECT_EQ(INCHAR_F, 0);
}

TEST(KitKeys, Pauses) {
    start_kit();
    struct Case {
        int ticks;
        uint32_t passed;
    } cases[] = {{36, 36}, {-35, 35}, {0, 0}, {1, 1}, {-32768, 32768}};
    for (const Case& c : cases) {
        uint32_t t0 = vcon::state().now;
        idleloop(c.ticks);
        EXPECT_EQ(vcon::state().now - t0, c.passed) << c.ticks;
    }
    // A key already waiting is read and lost; the pause still runs.
    vcon::key('a');
    vcon::key('b');
    uint32_t t0 = vcon::state().now;
    idleloop(10);
    EXPECT_EQ(vcon::state().now - t0, 10u);
    ASSERT_EQ(vcon::state().keys.size(), 1u);
    EXPECT_EQ(vcon::state().keys.front(), 'b');
}

TEST(KitKeys, IdleHookWaitsSavewaitUnlessAKeyIsThere) {
    start_kit();
    for (int wait : {900, -900, 0}) {
        SAVEWAIT = (int16_t)wait;
        uint32_t t0 = vcon::state().now;
        scrnsave(0);
        EXPECT_EQ(vcon::state().now - t0, (uint32_t)std::abs(wait));
    }
    vcon::key('q');
    uint32_t t0 = vcon::state().now;
    scrnsave(0x1822);
    EXPECT_EQ(vcon::state().now, t0);
    EXPECT_EQ(vcon::state().keys.size(), 1u);  // left for the read that follows
}
