// Field layout (justify), widths (fld_len) and the checks before storing
// (validate).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "support.h"

namespace {

std::string J(int code, const char* in, int len, int dec = 0) {
    char out[300];
    justify(code, out, in, len, dec);
    return out;
}

// Every test puts the settings that it or justify and validate use back as
// it found them, so that the tests run in any order in one process.
class Settings : public ::testing::Test {
    uint8_t period = PERIOD, comma = COMMA, format = D_FORMAT, punct = D_PUNCT, d20xx = D_20XX, tone = CLR_TONE;

protected:
    void TearDown() override {
        PERIOD = period;
        COMMA = comma;
        D_FORMAT = format;
        D_PUNCT = punct;
        D_20XX = d20xx;
        CLR_TONE = tone;
    }
};

}  // namespace

class Justify : public Settings {};
class FldLen : public Settings {};
class Validate : public Settings {};

TEST_F(Justify, TextCodes) {
    struct Case {
        int code;
        const char* in;
        int len;
        std::string out;
    } cases[] = {
        {J_LEFT, "  ab", 6, "ab" + blanks(4)},
        {J_LEFT, "abcdefgh", 5, "abcde"},
        {J_LEFT, "", 3, blanks(3)},
        {J_RIGHT, "ab  ", 6, blanks(4) + "ab"},
        {J_RIGHT, "abcdefgh", 5, "defgh"},
        {J_RIGHT, "  a b ", 6, blanks(3) + "a b"},
        {J_ASIS, "  ab", 6, "  ab  "},
        {J_ASIS, "abcdefgh", 5, "abcde"},
        {J_CENTRE, "AB", 6, "  AB  "},
        {J_CENTRE, "ABC", 6, "  ABC "},
        {J_CENTRE, "ABCD", 5, " ABCD"},
        {J_CENTRE, "  AB", 6, "  AB  "},
        {J_CENTRE, "ABCDEFG", 5, "ABCDE"},
        {J_CENTRE, "", 4, blanks(4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(J(c.code, c.in, c.len), c.out) << "code " << c.code << " [" << c.in << "] len " << c.len;
}

TEST_F(Justify, DigitCodes) {
    struct Case {
        int code;
        const char* in;
        int len;
        std::string out;
    } cases[] = {
        {J_WHOLE, "0012", 5, blanks(3) + "12"},
        {J_WHOLE, "a1b2", 5, blanks(3) + "12"},
        {J_WHOLE, "", 5, blanks(4) + "0"},
        {J_WHOLE, "000", 5, blanks(4) + "0"},
        // Digits that do not fit are dropped.
        {J_WHOLE, "1234567", 5, "34567"},
        {J_WHOLE, "10203", 5, "10203"},
        {J_WHOLE, "7", 1, "7"},
        {J_DIGITS, "-1 2.5", 4, " 125"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(J(c.code, c.in, c.len), c.out) << "code " << c.code << " [" << c.in << "] len " << c.len;
}

TEST_F(Justify, NumberLayout) {
    struct Case {
        int code;
        const char* in;
        int len, dec;
        std::string out;
    } cases[] = {
        {J_SIGNED, "-1234.5", 7, 2, blanks(3) + "-1234.50"},
        {J_COMMAS, "-1234.5", 7, 2, blanks(4) + "1,234.50-"},
        {J_COMMAS, "1234.567", 7, 2, blanks(4) + "1,234.56 "},
        {J_COMMAS, "1234567.891", 7, 2, "1,234,567.89 "},
        {J_COMMAS, "12345678", 7, 2, std::string(13, '*')},
        {J_SIGNED, "", 3, 2, blanks(3) + "0.00"},
        {J_SIGNED, "-0.5", 3, 2, blanks(2) + "-0.50"},
        {J_SIGNED, "12345", 3, 0, "****"},
        {J_SIGNED, "+12", 4, 1, blanks(3) + "12.0"},
        {J_COMMAS, "-0.00", 3, 2, blanks(2) + "0.00 "},
        // J_COMMAS output read back as J_SIGNED, as the editor stores it.
        {J_SIGNED, "    1,234.50-", 7, 2, blanks(3) + "-1234.50"},
        // Zeros that do not fit are no overflow; a full field keeps its sign at 0.
        {J_SIGNED, "000123", 3, 0, " 123"},
        {J_SIGNED, "-123", 3, 0, "-123"},
        {J_SIGNED, "", 3, 0, "   0"},
        {J_COMMAS, "-1234", 4, 0, "1,234-"},
        {J_COMMAS, "0001234", 7, 0, blanks(4) + "1,234 "},
        {J_COMMAS, "", 7, 0, blanks(8) + "0 "},
        {J_SIGNED, ".999", 2, 2, blanks(2) + "0.99"},
        {J_SIGNED, "1.2.3", 3, 2, blanks(2) + "12.30"},  // the last point counts
        {J_SIGNED, "-", 3, 2, blanks(3) + "0.00"},
        {J_SIGNED, "5", 0, 2, " 5.00"},
        {J_COMMAS, "1", 0, 2, "1.00 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(J(c.code, c.in, c.len, c.dec), c.out)
            << "code " << c.code << " [" << c.in << "] len " << c.len << " dec " << c.dec;
}

TEST_F(Justify, OtherPeriodAndComma) {
    PERIOD = ',';
    COMMA = '.';
    EXPECT_EQ(J(J_COMMAS, "-1234,5", 7, 2), blanks(4) + "1.234,50-");
    EXPECT_EQ(J(J_SIGNED, "1234,5", 7, 2), blanks(4) + "1234,50");
}

TEST_F(Justify, EmptyForNoWidth) {
    // The width check comes before the code check: no exit here.
    for (int code : std::initializer_list<int>{J_LEFT, J_WHOLE, J_SIGNED, J_LAST + 1, -1}) {
        EXPECT_EQ(J(code, "abc", -1, 2), "") << code;
        EXPECT_EQ(J(code, "abc", 0, 0), "") << code;
    }
    // Decimals only count for J_COMMAS and J_SIGNED.
    EXPECT_EQ(J(J_WHOLE, "12", 0, 3), "");
    EXPECT_EQ(J(J_SIGNED, "", 0, 1), " 0.0");
}

TEST_F(Justify, WidthsAreClampedWhateverIsPassed) {
    struct Case {
        int code, len, dec;
        size_t width;
    } cases[] = {
        {J_LEFT, 1000, 0, 254}, {J_RIGHT, 300, 0, 254},  {J_ASIS, 255, 0, 254}, {J_CENTRE, 999, 0, 254},
        {J_WHOLE, 100, 0, 24},  {J_SIGNED, 100, 50, 34}, {J_COMMAS, 30, 9, 41}, {J_SIGNED, 24, -3, 25},
    };
    std::string big(600, '7');
    for (const Case& c : cases) {
        char out[700];
        std::memset(out, 'Z', sizeof out);
        justify(c.code, out, big.c_str(), c.len, c.dec);
        EXPECT_EQ(std::strlen(out), c.width) << "code " << c.code;
        EXPECT_EQ(out[c.width + 1], 'Z') << "code " << c.code;
        EXPECT_EQ((size_t)fld_len(c.code, c.len, c.dec), c.width) << "code " << c.code;
    }
}

TEST_F(Justify, Dates) {
    DateRec d{15, 12, 31};
    EXPECT_EQ(J(J_DATE, (const char*)&d, 8), "12/31/95");
    DateRec e{-80, 0, 0};
    EXPECT_EQ(J(J_DATE, (const char*)&e, 8), " 0/00/00");
    char small[4];
    std::memset(small, 'Z', sizeof small);
    justify(J_DATE, small, &d, 2, 0);
    EXPECT_STREQ(small, "12");
    EXPECT_EQ(small[3], 'Z');
}

TEST_F(Justify, UnsupportedCodeEndsTheProgram) {
    for (int code : {J_LAST + 1, -1}) {
        start_kit();
        uint32_t before = vcon::state().now;
        int rc = vcon::run([&] {
            char out[20];
            justify(code, out, "1", 5, 0);
        });
        EXPECT_EQ(rc, 200) << code;
        EXPECT_GE(vcon::state().now - before, 36u);
        // goodbye writes its banner over the message area; the error stays.
        EXPECT_TRUE(shows_error(" Unsupported justify", 200)) << code;
    }
}

TEST_F(FldLen, Widths) {
    struct Case {
        int code, len, dec, width;
    } cases[] = {
        {J_LEFT, 9, 2, 9},    {J_CENTRE, 1, 0, 1}, {J_WHOLE, 5, 3, 5},  {J_DATE, 3, 3, 8},   {J_COMMAS, 7, 2, 13},
        {J_SIGNED, 7, 2, 11}, {J_SIGNED, 3, 0, 4}, {J_COMMAS, 3, 0, 4}, {J_SIGNED, 0, 2, 5}, {J_COMMAS, 0, 2, 5},
        {J_COMMAS, 4, 0, 6},  {J_DIGITS, 4, 1, 7}, {-2, 6, 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fld_len(c.code, c.len, c.dec), c.width) << c.code << " " << c.len << " " << c.dec;
}

TEST_F(Validate, Dates) {
    struct Case {
        char format;
        int d20xx;
        const char* text;
        int ok;
    } cases[] = {
        // clang-format off
        {'U', 10, "02/29/96", 1}, {'U', 10, "02/29/97", 0}, {'U', 10, "02/29/00", 1},
        {'U', 0, "02/29/00", 0},  {'U', 10, "04/31/95", 0}, {'U', 10, "12/31/95", 1},
        {'U', 10, "13/01/95", 0}, {'U', 10, "00/10/95", 0}, {'U', 10, "00/00/00", 1},
        {'U', 10, " 0/00/00", 1}, {'U', 10, " 1/05/95", 1}, {'U', 10, "02/30/96", 0},
        {'U', 10, "01/00/95", 0}, {'U', 10, "01/32/95", 0}, {'U', 10, "01/40/95", 0},
        {'U', 10, "07/31/95", 1}, {'U', 10, "09/31/95", 0}, {'U', 10, "08/31/95", 1},
        {'E', 10, "31/12/95", 1}, {'E', 10, "12/31/95", 0}, {'E', 10, "29/02/96", 1},
        {'I', 10, "95/12/31", 1}, {'I', 10, "96/02/29", 1}, {'I', 10, "97/02/29", 0},
        // clang-format on
        {'U', 10, "1a/01/95", 0},
        {'U', 10, "12/31", 0},
    };
    for (const Case& c : cases) {
        start_kit();
        D_FORMAT = c.format;
        D_20XX = (uint8_t)c.d20xx;
        char text[12];
        std::strcpy(text, c.text);
        EXPECT_EQ(validate(text, J_DATE, 8, 0), c.ok) << c.format << " " << c.text;
        if (!c.ok) {
            EXPECT_TRUE(shows_error(" Invalid date", 340)) << c.text;
        }
    }
}

TEST_F(Validate, DateFirstCharacter) {
    start_kit();
    char ok[] = " 1/05/95";
    EXPECT_EQ(validate(ok, J_DATE, 8, 0), 1);
    EXPECT_STREQ(ok, "01/05/95");
    char bad[] = "02/30/95";
    EXPECT_EQ(validate(bad, J_DATE, 8, 0), 0);
    EXPECT_STREQ(bad, " 2/30/95");
    D_FORMAT = 'I';
    char iso[] = "05/02/30";
    EXPECT_EQ(validate(iso, J_DATE, 8, 0), 0);
    EXPECT_STREQ(iso, "05/02/30");
}

TEST_F(Validate, Numbers) {
    struct Case {
        const char* text;
        int just, len, ok;
    } cases[] = {
        {"    1234.50", J_SIGNED, 4, 1},
        {"    1234.50", J_SIGNED, 3, 0},
        {"0001234", J_SIGNED, 4, 1},
        {"    1,234.50 ", J_COMMAS, 4, 1},
        {"    1,234.50 ", J_COMMAS, 3, 0},
        {"12345", J_WHOLE, 4, 0},
        {"00000", J_WHOLE, 1, 1},
        {"1.2.345", J_SIGNED, 2, 1},
        {"", J_DIGITS, 0, 1},
        {"abc", J_LEFT, 0, 1},
        {"-105", J_WHOLE, 2, 0},
    };
    for (const Case& c : cases) {
        start_kit();
        char text[20];
        std::strcpy(text, c.text);
        EXPECT_EQ(validate(text, c.just, c.len, 2), c.ok) << "[" << c.text << "] len " << c.len;
        if (!c.ok) {
            EXPECT_TRUE(shows_error(" The number is too big", 341)) << c.text;
        }
    }
}
