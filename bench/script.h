// Keystrokes in the two forms the program can receive them: the bytes an
// xterm sends to the pseudo-terminal, and the PC byte pairs the virtual
// console takes. A script is a list of keystrokes.
#pragma once
#include <string>
#include <vector>

struct Key {
    std::string tty;    // bytes on the terminal
    std::string pc;     // PC key bytes (0 then a scan code for extended keys)
    bool lone = false;  // a lone Esc: the terminal tells it apart by a pause
};

namespace keys {
Key ch(char c);
extern const Key enter, esc, right, left, f1, f10, alt_x;
}  // namespace keys

using Script = std::vector<Key>;
void add_text(Script& s, const std::string& text);

// What the pty run does once the program has settled after a step.
enum Then { THEN_NOTHING, THEN_IDLE_MENU, THEN_IDLE_FIELD, THEN_REPAINT };

struct Step {
    Key key;
    const char* what;  // its line in the table; nullptr: not reported
    bool in_field;     // a keystroke inside an entry field
    Then then;
    const char* expect;  // text the answer must hold; nullptr: none
};

// From the title screen to the menu bar and its help window, then into the
// first amount field of the assets screen and a few digits there; ends the
// program with Alt-X answered yes.
std::vector<Step> output_walk();

// A whole session: statements typed for three years and saved to a new
// file, the ratio report, a growth projection from the statements, shown
// and saved, the statements recalled from the file, checked through and
// saved back, then F10 at the menu bar.
Script session();

// The data files the session writes, in the current directory.
extern const char* const SESSION_FILES[2];
