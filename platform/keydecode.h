// Turns the bytes a terminal sends into the keys of a PC keyboard: one byte,
// or 0 followed by a scan code. It knows the sequences of xterm, tmux and
// screen, the Linux console and rxvt, and learns a terminal's own from its
// terminfo entry. Every control sequence is read whole (CSI, SS3, mouse
// reports, OSC, DCS, APC and PM strings), and one without a key is dropped
// and counted. Time is the caller's business: when no byte has followed a
// pending sequence for the escape delay, the caller says so (expire).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"

// The code-page character (a small square) a character without one comes as.
constexpr uint8_t NO_GLYPH = 0xFE;

class KeyDecoder {
public:
    // The byte the terminal's Backspace key sends (terminfo kbs): 127 or 8.
    // It becomes 8; the other of the two becomes 127 (Ctrl-Backspace).
    void set_backspace(uint8_t kbs);
    // Off: bytes above 127 are single characters instead of UTF-8, and x
    // and p with the eighth bit set (ø Ø ð Ð, as xterm sends Meta keys) are
    // Alt-X and Alt-P. Any other character 128 to 255, and every character
    // in UTF-8, is typed as its code-page character; a minus sign or dash
    // (U+2212, U+2010 to U+2015) as '-'; any other character the code page
    // lacks as NO_GLYPH. Only C1 controls (0x80 to 0x9F) are dropped.
    void set_utf8(bool on);
    // A sequence of the terminal's own (from terminfo) for an extended key.
    // Only ESC [ and ESC O sequences of 3 to 31 bytes are taken.
    void add_key(const std::string& seq, uint8_t scan);

    void feed(uint8_t byte);
    void feed(const void* bytes, size_t n);
    // True while a sequence is incomplete and more bytes may follow.
    bool pending() const { return state_ != Ground; }
    // The escape delay passed without a further byte.
    void expire();

    // Decoded key bytes, in order; take() hands them over and forgets them.
    bool empty() const { return out_.empty(); }
    std::string take();
    // Sequences dropped because they have no key (or were broken off)
    // since the last call; the caller warbles for them.
    int take_dropped();

private:
    enum State { Ground, Esc, EscP, Csi, CsiLinux, Ss3, Mouse, Str, StrEsc, Utf8 };

    // One byte in each state.
    void ground(uint8_t b);
    void after_esc(uint8_t b);
    void after_esc_p(uint8_t b);
    void in_string(uint8_t b);
    void in_string_esc(uint8_t b);
    void in_mouse(uint8_t b);
    void in_csi_linux(uint8_t b);
    void in_sequence(uint8_t b);
    void in_utf8(uint8_t b);
    void reset();
    void drop() {
        ++dropped_;
        reset();
    }
    void high_char(uint32_t cp);
    void key(uint8_t b) { out_.push_back((char)b); }
    void ext(uint8_t scan) {
        out_.push_back(0);
        out_.push_back((char)scan);
    }
    bool terminfo_match();
    void finish_csi();
    void finish_ss3();
    void edit_key(uint8_t scan, int mod);
    void fn_key(int index, int mod);

    State state_ = Ground;
    std::string seq_;        // the bytes of the pending sequence
    bool overflow_ = false;  // it outgrew seq_'s bound: swallowed at its end
    uint32_t cp_ = 0;        // UTF-8 character being assembled
    int need_ = 0;           // continuation bytes (or mouse report bytes) still expected
    int cont_ = 0;           // UTF-8 continuation bytes of a mouse coordinate
    bool osc_ = false;       // the string is an OSC, which BEL may end
    int dropped_ = 0;
    uint8_t kbs_ = K_RUBOUT;
    bool utf8_ = true;
    std::vector<std::pair<std::string, uint8_t>> own_;
    std::string out_;
};
