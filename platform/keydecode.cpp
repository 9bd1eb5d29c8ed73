#include "platform/keydecode.h"

#include "platform/cp437.h"

namespace {

constexpr size_t MAX_SEQ = 32;

// PC scan codes of the letter keys, a to z.
const uint8_t letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The scan code of Alt with this key, or 0.
uint8_t alt_scan(uint8_t b) {
    if (b >= 'a' && b <= 'z') return letter_scan[b - 'a'];
    if (b >= 'A' && b <= 'Z') return letter_scan[b - 'A'];
    if (b >= '1' && b <= '9') return (uint8_t)(SC_ALT_1 + (b - '1'));
    if (b == '0') return SC_ALT_0;
    if (b == '-') return SC_ALT_MINUS;
    if (b == '=') return SC_ALT_EQUALS;
    return 0;
}

// Numeric parameters of a CSI or SS3 body; -1 where one is left out.
// False when the body holds anything but digits, ';' and ':' sub-fields.
bool parse_params(const std::string& body, std::vector<int>* out) {
    out->clear();
    int value = -1;
    bool sub = false;
    for (char c : body) {
        if (c == ';') {
            out->push_back(value);
            value = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9') {
            if (sub) continue;
            value = value < 0 ? c - '0' : value * 10 + (c - '0');
            if (value > 100000) value = 100000;
        } else {
            return false;
        }
    }
    out->push_back(value);
    return true;
}

int param(const std::vector<int>& p, size_t i, int def) { return i < p.size() && p[i] >= 0 ? p[i] : def; }

// CSI n ~ keys: a cursor or editing scan code, an F-key index (0 = F1) as
// 100 + index, or 0.
int tilde_key(int n) {
    switch (n) {
    // clang-format off
    case 1: case 7: return SC_HOME;
    // clang-format on
    case 2: return SC_INS;
    case 3: return SC_DEL;
    // clang-format off
    case 4: case 8: return SC_END;
    // clang-format on
    case 5: return SC_PGUP;
    case 6: return SC_PGDN;
    // clang-format off
    case 11: case 12: case 13: case 14: case 15: return 100 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return 100 + 5 + (n - 17);
    // clang-format on
    case 23: return 110;
    case 24: return 111;
    default: return 0;
    }
}

// A minus sign or a dash, which a figure pasted from a document or typed
// on a national keyboard may carry for its minus.
bool dash(uint32_t cp) { return (cp >= 0x2010 && cp <= 0x2015) || cp == 0x2212 || cp == 0xFE63 || cp == 0xFF0D; }

}  // namespace

void KeyDecoder::set_backspace(uint8_t kbs) { kbs_ = kbs == K_BS ? K_BS : K_RUBOUT; }
void KeyDecoder::set_utf8(bool on) { utf8_ = on; }

void KeyDecoder::add_key(const std::string& seq, uint8_t scan) {
    if (seq.size() < 3 || seq.size() >= MAX_SEQ) return;
    if (seq[0] != '\x1b' || (seq[1] != '[' && seq[1] != 'O')) return;
    own_.emplace_back(seq, scan);
}

std::string KeyDecoder::take() {
    std::string s;
    s.swap(out_);
    return s;
}

int KeyDecoder::take_dropped() {
    int n = dropped_;
    dropped_ = 0;
    return n;
}

void KeyDecoder::reset() {
    state_ = Ground;
    seq_.clear();
    overflow_ = false;
    need_ = 0;
    cont_ = 0;
}

void KeyDecoder::feed(const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) feed(p[i]);
}

void KeyDecoder::ground(uint8_t b) {
    if (b == 0x1b) {
        state_ = Esc;
        seq_.assign(1, '\x1b');
    } else if (b == 0) {
        ext(SC_CTRL_SPACE);
    } else if (b == K_BS || b == K_RUBOUT) {
        key(b == kbs_ ? K_BS : K_RUBOUT);
    } else if (b < 0x80) {
        key(b);
    } else if (!utf8_) {
        high_char(b);
    } else if (b >= 0xC2 && b <= 0xF4) {
        // other bytes above 127 cannot start a character: dropped
        state_ = Utf8;
        need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        cp_ = b & (0x3F >> need_);
    }
}

// Without UTF-8 a byte above 127 may be xterm's Meta, which sets the eighth
// bit unless told to send Esc first (the terminal backend asks it to). Where
// that is ignored, Alt-X and Alt-P, the keys that work everywhere, still
// arrive: x and p with the eighth bit (ø, ð) are read as them. In UTF-8 a
// character is a letter, always: Alt comes as Esc first there. A letter the
// code page lacks comes as NO_GLYPH, so that a name like "høy" is seen, and
// refused, whole. So does every other character the code page lacks (an
// emoji, a CJK character): none is ever dropped, which would make "ab😀" a
// name or "€300" a figure it was not. A minus sign or dash is the minus it
// means. Only a C1 control, no character at all, is dropped.
void KeyDecoder::high_char(uint32_t cp) {
    uint8_t low = (uint8_t)(cp & 0x7F) | 0x20;
    if (!utf8_ && cp >= 0x80 && cp <= 0xFF && (low == 'x' || low == 'p')) {
        if (uint8_t s = alt_scan((uint8_t)(cp & 0x7F))) {
            ext(s);
            return;
        }
    }
    int c = cp437_from_unicode(cp);
    if (c >= 0) key((uint8_t)c);
    else if (dash(cp)) key('-');
    else if (cp >= 0xA0) key(NO_GLYPH);
}

void KeyDecoder::feed(uint8_t b) {
    switch (state_) {
    case Ground: ground(b); return;
    case Esc: after_esc(b); return;
    case EscP: after_esc_p(b); return;
    case Str: in_string(b); return;
    case StrEsc: in_string_esc(b); return;
    case Mouse: in_mouse(b); return;
    case CsiLinux: in_csi_linux(b); return;
    case Csi:
    case Ss3: in_sequence(b); return;
    case Utf8: in_utf8(b); return;
    }
}

// The byte after an Esc: a sequence's introducer, an Alt key, or a key of
// its own after a lone Esc.
void KeyDecoder::after_esc(uint8_t b) {
    if (b == '[') {
        state_ = Csi;
        seq_.push_back('[');
    } else if (b == 'O') {
        state_ = Ss3;
        seq_.push_back('O');
    } else if (b == 'P') {
        // DCS, or Alt-P with Shift: the next byte decides
        state_ = EscP;
        seq_.push_back('P');
    } else if (b == ']' || b == '_' || b == '^') {
        // OSC, APC, PM: strings up to their terminator
        state_ = Str;
        osc_ = b == ']';
    } else if (uint8_t s = alt_scan(b)) {
        reset();
        ext(s);
    } else {
        // A lone Esc, then the byte as a key of its own.
        reset();
        key(K_ESC);
        ground(b);
    }
}

void KeyDecoder::after_esc_p(uint8_t b) {
    if (b >= 0x20 && b <= 0x7E) {
        state_ = Str;
        osc_ = false;
    } else {
        reset();
        ext(alt_scan('p'));
        ground(b);
    }
}

void KeyDecoder::in_string(uint8_t b) {
    if (b == 0x1b) state_ = StrEsc;
    else if (b == 7 && osc_) drop();
}

void KeyDecoder::in_string_esc(uint8_t b) {
    if (b == '\\') {
        drop();
    } else {
        // An Esc that is not ST cuts the string off and starts anew.
        drop();
        state_ = Esc;
        seq_.assign(1, '\x1b');
        feed(b);
    }
}

// X10 form: three bytes of button and position after ESC [ M; in the UTF-8
// form (mode 1005) a position may take two.
void KeyDecoder::in_mouse(uint8_t b) {
    if (cont_ > 0 && (b & 0xC0) == 0x80) {
        --cont_;
    } else if (need_ == 0) {
        drop();
        ground(b);
        return;
    } else {
        --need_;
        cont_ = utf8_ && b >= 0xC2 && b <= 0xDF ? 1 : 0;
    }
    if (need_ == 0 && cont_ == 0) drop();
}

// The Linux console's F1 to F5: ESC [ [ A to E.
void KeyDecoder::in_csi_linux(uint8_t b) {
    if (b >= 'A' && b <= 'E') {
        reset();
        ext((uint8_t)(SC_F1 + (b - 'A')));
    } else {
        drop();
        if (b < 0x20 || b > 0x7E) ground(b);
    }
}

// A byte of a CSI or SS3 sequence: the terminal's own sequences first, then
// the forms every terminal of its kind sends, decoded at the final byte.
void KeyDecoder::in_sequence(uint8_t b) {
    if (b < 0x20 || b > 0x7E) {
        // Broken off: the partial sequence goes, the byte is a new key.
        drop();
        ground(b);
        return;
    }
    if (seq_.size() < MAX_SEQ) seq_.push_back((char)b);
    else overflow_ = true;
    if (!overflow_ && terminfo_match()) return;
    if (state_ == Csi && seq_.size() == 3 && b == '[') {
        state_ = CsiLinux;
        return;
    }
    if (state_ == Csi && seq_.size() == 3 && b == 'M') {
        state_ = Mouse;
        need_ = 3;
        return;
    }
    // rxvt ends its shifted keys with '$' after a number; elsewhere it is
    // an intermediate byte (as in a mode report, CSI ? 1036;2 $ y)
    bool rxvt_end =
        b == '$' && state_ == Csi && seq_.size() > 3 && seq_.find_first_not_of("0123456789", 2) == seq_.size() - 1;
    if (b >= 0x40 || rxvt_end) {
        size_t before = out_.size();
        if (!overflow_) {
            if (state_ == Csi) finish_csi();
            else finish_ss3();
        }
        if (out_.size() == before) ++dropped_;
        reset();
    }
}

void KeyDecoder::in_utf8(uint8_t b) {
    if ((b & 0xC0) != 0x80) {
        reset();
        ground(b);
        return;
    }
    cp_ = cp_ << 6 | (b & 0x3F);
    if (--need_ == 0) {
        high_char(cp_);
        reset();
    }
}

void KeyDecoder::expire() {
    switch (state_) {
    case Esc: key(K_ESC); break;
    case EscP: ext(alt_scan('p')); break;
    case Ss3:
        // ESC O alone is Alt-O
        if (seq_.size() == 2) ext(alt_scan('o'));
        else ++dropped_;
        break;
    case Csi:
        // ESC [ alone: Esc, then '[' (Alt-[ has no PC key)
        if (seq_.size() == 2) {
            key(K_ESC);
            key('[');
        } else {
            ++dropped_;
        }
        break;
    case CsiLinux:
    case Mouse:
    case Str:
    case StrEsc: ++dropped_; break;
    case Ground:
    case Utf8: break;
    }
    reset();
}

bool KeyDecoder::terminfo_match() {
    for (const auto& [s, scan] : own_) {
        if (s == seq_) {
            ext(scan);
            reset();
            return true;
        }
    }
    return false;
}

void KeyDecoder::edit_key(uint8_t scan, int mod) {
    if (mod == 1 || mod == 2) {
        ext(scan);
        return;
    }
    if (mod != 5) return;
    switch (scan) {
    case SC_LEFT: ext(SC_CTRL_LEFT); break;
    case SC_RIGHT: ext(SC_CTRL_RIGHT); break;
    case SC_END: ext(SC_CTRL_END); break;
    case SC_PGDN: ext(SC_CTRL_PGDN); break;
    case SC_HOME: ext(SC_CTRL_HOME); break;
    case SC_PGUP: ext(SC_CTRL_PGUP); break;
    default: break;  // no PC key code
    }
}

void KeyDecoder::fn_key(int index, int mod) {
    if (index >= 10) {
        if (mod == 1) ext(index == 10 ? SC_F11 : SC_F12);
        return;
    }
    switch (mod) {
    case 1: ext((uint8_t)(SC_F1 + index)); break;
    case 2: ext((uint8_t)(SC_SHIFT_F1 + index)); break;
    case 5: ext((uint8_t)(SC_CTRL_F1 + index)); break;
    case 3: ext((uint8_t)(SC_ALT_F1 + index)); break;
    default: break;
    }
}

void KeyDecoder::finish_csi() {
    char final = seq_.back();
    std::vector<int> p;
    if (!parse_params(seq_.substr(2, seq_.size() - 3), &p)) return;
    int mod = param(p, 1, 1);
    switch (final) {
    case 'A': edit_key(SC_UP, mod); return;
    case 'B': edit_key(SC_DOWN, mod); return;
    case 'C': edit_key(SC_RIGHT, mod); return;
    case 'D': edit_key(SC_LEFT, mod); return;
    case 'H': edit_key(SC_HOME, mod); return;
    case 'F': edit_key(SC_END, mod); return;
    // rxvt's shifted cursor keys
    case 'a': ext(SC_UP); return;
    case 'b': ext(SC_DOWN); return;
    case 'c': ext(SC_RIGHT); return;
    case 'd': ext(SC_LEFT); return;
    // clang-format off
    case 'P': case 'Q': case 'R': case 'S': fn_key(final - 'P', mod); return;
    // clang-format on
    case 'Z':
        if (mod == 1 || mod == 2) ext(SC_SHIFT_TAB);
        return;
    case 'u':
        // CSI 13;5u: Ctrl-Enter where the terminal reports it distinctly
        if (param(p, 0, -1) == K_ENTER && mod == 5) key(K_CENTER);
        return;
    // clang-format off
    case '~': case '^': case '$': {
        // clang-format on
        int n = param(p, 0, -1);
        if (final == '^') mod = 5;
        if (final == '$') mod = 2;
        if (n == 27 && p.size() >= 3) {
            // xterm's modifyOtherKeys form: CSI 27;mod;code~
            if (param(p, 2, -1) == K_ENTER && param(p, 1, 1) == 5) key(K_CENTER);
            return;
        }
        int k = tilde_key(n);
        if (k >= 100) fn_key(k - 100, mod);
        else if (k) edit_key((uint8_t)k, mod);
        return;
    }
    default: return;  // not a key of this program
    }
}

void KeyDecoder::finish_ss3() {
    char final = seq_.back();
    std::vector<int> p;
    if (!parse_params(seq_.substr(2, seq_.size() - 3), &p)) return;
    // Old xterms put the modifier straight after the O: ESC O 5 P.
    int mod = p.empty() || p.back() < 0 ? 1 : p.back();
    switch (final) {
    case 'A': edit_key(SC_UP, mod); return;
    case 'B': edit_key(SC_DOWN, mod); return;
    case 'C': edit_key(SC_RIGHT, mod); return;
    case 'D': edit_key(SC_LEFT, mod); return;
    case 'H': edit_key(SC_HOME, mod); return;
    case 'F': edit_key(SC_END, mod); return;
    // clang-format off
    case 'P': case 'Q': case 'R': case 'S': fn_key(final - 'P', mod); return;
    // clang-format on
    case 'M':
        key(K_ENTER);
        return;  // keypad Enter
    // rxvt's Ctrl-Left and Ctrl-Right
    case 'c': ext(SC_CTRL_RIGHT); return;
    case 'd': ext(SC_CTRL_LEFT); return;
    default: break;
    }
    // The keypad in application mode sends its characters this way.
    static const char keypad[] = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') key((uint8_t)keypad[final - 'j']);
    else if (final == 'X') key('=');
}
