#include "script.h"

namespace {

Key ext(const char* tty, unsigned char scan) {
    Key k;
    k.tty = tty;
    k.pc = std::string(1, '\0') + (char)scan;
    return k;
}

Key plain(const char* tty, char pc) {
    Key k;
    k.tty = tty;
    k.pc = std::string(1, pc);
    return k;
}

Key lone_esc() {
    Key k = plain("\x1b", 27);
    k.lone = true;
    return k;
}

// Typed figures: one base per statement line, the later years a little
// larger. Short enough (at most seven digits) that Enter, not a full
// field, ends each entry.
const int ASSETS[10] = {1200, 300, 2500, 100, 3100, 150, 90, 8000, 2200, 400};
const int LIABS[9] = {600, 250, 1400, 320, 80, 3000, 200, 4000, 3590};
const int INCOME[8] = {15000, 9000, 3000, 400, 150, 380, 700, 300};

void amounts(Script& s, const int* base, int lines) {
    for (int i = 0; i < lines; ++i)
        for (int t = 0; t < 3; ++t) {
            add_text(s, std::to_string(base[i] + base[i] * t / 10));
            s.push_back(keys::enter);
        }
}

void enters(Script& s, int n) {
    for (int i = 0; i < n; ++i) s.push_back(keys::enter);
}

}  // namespace

namespace keys {
Key ch(char c) { return plain(std::string(1, c).c_str(), c); }
const Key enter = plain("\r", 13);
const Key esc = lone_esc();
const Key right = ext("\x1b[C", 0x4D);
const Key left = ext("\x1b[D", 0x4B);
const Key f1 = ext("\x1bOP", 0x3B);
const Key f10 = ext("\x1b[21~", 0x44);
const Key alt_x = ext("\x1bx", 0x2D);
}  // namespace keys

void add_text(Script& s, const std::string& text) {
    for (char c : text) s.push_back(keys::ch(c));
}

const char* const SESSION_FILES[2] = {"BNCH61", "BNCH62"};

std::vector<Step> output_walk() {
    using namespace keys;
    return {
        {ch(' '), nullptr, false, THEN_IDLE_MENU, "Financials"},
        {left, "menu bar: Left (Ratios to Growth)", false, THEN_NOTHING, "Growth"},
        {right, "menu bar: Right (Growth to Ratios)", false, THEN_NOTHING, "Ratios"},
        {f1, "menu bar: F1 opens the help window", false, THEN_NOTHING, "Menu help window"},
        {esc, "help window: Esc closes it", false, THEN_NOTHING, "Financials"},
        {ch('f'), "menu bar: f selects Financials", false, THEN_NOTHING, "Financials"},
        {enter, "menu bar: Enter opens the set-up window", false, THEN_NOTHING, "Recall Data"},
        {ch('I'), "one-letter field: I (ends the field)", false, THEN_NOTHING, "number of years"},
        {enter, nullptr, false, THEN_NOTHING, nullptr},
        {enter, "field: Enter opens the assets screen", false, THEN_IDLE_FIELD, "ASSETS"},
        {ch('1'), "amount field: first digit (clears it)", true, THEN_NOTHING, "1"},
        {ch('2'), "amount field: next digit", true, THEN_NOTHING, "2"},
        {ch('3'), "amount field: next digit", true, THEN_NOTHING, "3"},
        {enter, "amount field: Enter, on to the next", true, THEN_REPAINT, "0"},
        {alt_x, nullptr, false, THEN_NOTHING, "terminate"},
        {ch('y'), nullptr, false, THEN_NOTHING, nullptr},
    };
}

Script session() {
    using namespace keys;
    Script s;
    s.push_back(ch(' '));  // title screen

    // Financials, typed in: input by hand, three years, annual.
    s.push_back(ch('f'));
    s.push_back(enter);
    s.push_back(ch('I'));  // a one-letter field ends when full
    enters(s, 2);
    amounts(s, ASSETS, 10);
    s.push_back(enter);  // no changes
    amounts(s, LIABS, 9);
    s.push_back(enter);
    amounts(s, INCOME, 8);
    add_text(s, "8");
    s.push_back(enter);
    add_text(s, "9.5");
    s.push_back(enter);
    s.push_back(enter);
    s.push_back(ch('N'));  // save to a new file
    add_text(s, "BNCH");   // four letters fill the name field
    s.push_back(ch(' '));

    // Ratios: highlighted on every pass.
    s.push_back(enter);
    s.push_back(ch(' '));

    // Growth: Entry from the statements, then Display and save.
    s.push_back(ch('g'));
    s.push_back(enter);
    s.push_back(enter);    // Entry
    s.push_back(ch('F'));  // from the financial statements
    s.push_back(ch(' '));
    s.push_back(ch('d'));
    s.push_back(enter);    // Display
    s.push_back(ch(' '));  // capitalization
    s.push_back(ch(' '));  // profitability
    s.push_back(ch('n'));  // no re-run
    s.push_back(ch('n'));  // save to a new file
    add_text(s, "bnch");
    s.push_back(ch(' '));
    s.push_back(f10);  // leave the growth menu

    // Financials again, recalled from the file and saved back.
    s.push_back(ch('f'));
    s.push_back(enter);
    s.push_back(enter);  // from a file
    s.push_back(enter);  // the name last used
    enters(s, 2);
    enters(s, 30 + 1 + 27 + 1 + 24 + 2 + 1);
    s.push_back(ch('c'));  // to the current file
    s.push_back(ch(' '));

    s.push_back(f10);
    return s;
}
