// The exact reading of exported figures, their texts for the data file, and
// the maps from account labels to statement lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "import/import.h"
#include "model/figtext.h"
#include "model/model.h"
#include "model/plainfile.h"

namespace {

// A k of zero or less gives 1, which readfig relies on when eighteen decimals leave nothing to
// shift.
Fixed tenfix(int k) {
    Fixed p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

// Looks at position at only, without searching further; at may equal s.size() but not pass it, as
// std::string::compare throws beyond that.
bool startswith(const std::string& s, size_t at, const char* p) { return s.compare(at, std::strlen(p), p) == 0; }

// The currency codes of ISO 4217 in use, and the funds and metals codes.
bool isocode(const std::string& c) {
    static const char codes[] =
        "AED AFN ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BOV BRL BSD BTN BWP BYN BZD "
        "CAD CDF CHE CHF CHW CLF CLP CNY COP COU CRC CUC CUP CVE CZK DJF DKK DOP DZD EGP ERN ETB EUR FJD FKP GBP "
        "GEL GHS GIP GMD GNF GTQ GYD HKD HNL HTG HUF IDR ILS INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW KRW "
        "KWD KYD KZT LAK LBP LKR LRD LSL LYD MAD MDL MGA MKD MMK MNT MOP MRU MUR MVR MWK MXN MXV MYR MZN NAD NGN "
        "NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR PLN PYG QAR RON RSD RUB RWF SAR SBD SCR SDG SEK SGD SHP SLE SLL "
        "SOS SRD SSP STN SVC SYP SZL THB TJS TMT TND TOP TRY TTD TWD TZS UAH UGX USD USN UYI UYU UYW UZS VED VES "
        "VND VUV WST XAF XAG XAU XBA XBB XBC XBD XCD XCG XDR XOF XPD XPF XPT XSU XUA YER ZAR ZMW ZWG ZWL";
    if (c.size() != 3) return false;
    // The entries are three letters and a blank, so a step of 4 lands on the start of a code and
    // never matches across two of them. A code added to the list must keep that spacing, also
    // where one source line joins the next.
    for (const char* p = codes; p + 3 <= codes + sizeof codes - 1; p += 4)
        if (c.compare(0, 3, p, 3) == 0) return true;
    return false;
}

// A currency sign or code at the start (front) or end of s, with the blanks
// beside it; its length, or 0.
size_t currency(const std::string& s, bool front) {
    static const char* const signs[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xB9", "\xE2\x82\xA9"};
    for (const char* g : signs) {
        size_t n = std::strlen(g);
        // The length is in bytes, since readfig cuts the string with it: a euro sign counts 3.
        if (s.size() >= n && (front ? s.compare(0, n, g) : s.compare(s.size() - n, n, g)) == 0) return n;
    }
    // A code: three letters of ISO 4217, so that a multiplier ("1.5M") or
    // a debit mark ("1,200 CR") is never dropped as one.
    if (s.size() < 3) return 0;
    std::string code = front ? s.substr(0, 3) : s.substr(s.size() - 3);
    // isocode compares capitals only, so "eur" is raised first.
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (!isocode(code)) return 0;
    // The character that touches the code on its inner side. When s is the code alone there is
    // none, and the size test below must come first, because s.size() - 4 would wrap.
    size_t next = front ? 3 : s.size() - 4;
    bool apart = s.size() == 3 || !std::isalpha((unsigned char)s[next]);
    return apart ? 3 : 0;
}

// The blanks exports put between digit groups: space, no-break spaces.
size_t groupblank(const std::string& s, size_t i) {
    if (s[i] == ' ') return 1;
    if (startswith(s, i, "\xC2\xA0")) return 2;
    if (startswith(s, i, "\xE2\x80\xAF") || startswith(s, i, "\xE2\x80\x89")) return 3;
    return 0;
}

std::string strip(const std::string& s) {
    size_t a = 0, b = s.size();
    for (;;) {
        // One blank goes per turn, so spaces, tabs and no-break blanks may be mixed in any order
        // at the front.
        if (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
        else if (a < b && groupblank(s, a) > 1) a += groupblank(s, a);
        else break;
    }
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    while (b >= a + 2 && startswith(s, b - 2, "\xC2\xA0")) b -= 2;
    return s.substr(a, b - a);
}

}  // namespace

// Gives the figure as an integer count of 10^-18, without passing through floating point. Marks
// are peeled off first, then the digits gather in mant and are shifted into place at the end.
// "(1,234.50)" sets neg, gathers 123450 with 2 decimals, shifts by 16 and gives -1234.5. On
// FIG_BAD or FIG_WIDE out stays 0.
FigRead readfig(const std::string& raw, bool comma, bool exponent, Fixed& out) {
    out = 0;
    std::string s = strip(raw);
    // An empty cell or a lone dash is a zero, not an error. This has to come before the signs are
    // peeled, or "-" would end as the empty rest that is refused below.
    if (s.empty() || s == "-") return FIG_OK;
    bool neg = false;
    // Signs, brackets and currency may come in either order around the digits.
    for (int pass = 0; pass < 3; ++pass) {
        // A pass takes off at most one bracket pair, one sign and one currency, so "$(5)" needs
        // two: the sign goes in the first, the brackets in the second.
        if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
            // A second negative mark is refused rather than cancelling the first: "-(5)" and
            // "(-5)" are both FIG_BAD. A plus does not count as a mark.
            if (neg) return FIG_BAD;
            neg = true;
            s = strip(s.substr(1, s.size() - 2));
        }
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
            if (s.front() == '-') {
                if (neg) return FIG_BAD;
                neg = true;
            }
            s = strip(s.substr(1));
        } else if (!s.empty() && s.back() == '-') {
            if (neg) return FIG_BAD;
            neg = true;
            s = strip(s.substr(0, s.size() - 1));
        }
        // With exponent set, currency is left in place and group separators are not taken below,
        // so either one ends as FIG_BAD.
        if (!exponent) {
            if (size_t n = currency(s, true)) s = strip(s.substr(n));
            else if (size_t m = currency(s, false)) s = strip(s.substr(0, s.size() - m));
        }
    }
    // Marks with no figure between them, such as "$" or "()", are bad, unlike the empty cell
    // above.
    if (s.empty()) return FIG_BAD;
    char point = comma ? ',' : '.', group = comma ? '.' : ',';
    Fixed mant = 0;
    int intdigits = 0, decimals = 0, lead = 0;
    size_t i = 0;
    int ingroup = -1;  // digits since the last separator; -1 before one
    bool anydigit = false;
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros do not use up the width. Twenty other digits and eighteen decimals
            // make at most 38 digits in mant, the same bound as the one checked before the shift.
            if (mant == 0 && c == '0') ++lead;
            else if (++intdigits > 20) return FIG_WIDE;
            mant = mant * 10 + (c - '0');
            if (ingroup >= 0) ++ingroup;
            anydigit = true;
            ++i;
            continue;
        }
        size_t b = groupblank(s, i);
        if ((c == group || b) && anydigit && !exponent) {
            // Every group after a separator has three digits; one kind of separator.
            if (ingroup >= 0 && ingroup != 3) return FIG_BAD;
            // The first group has one to three digits, leading zeros included: "1234,567" is bad.
            if (ingroup < 0 && intdigits + lead > 3) return FIG_BAD;
            ingroup = 0;
            i += b ? b : 1;
            // A separator must have a digit right after it, so "1," and "1, 234" are refused.
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return FIG_BAD;
            continue;
        }
        break;
    }
    // The last group has no separator after it to trigger the check in the loop, so "1,23" is
    // caught here.
    if (ingroup >= 0 && ingroup != 3) return FIG_BAD;
    if (i < s.size() && s[i] == point) {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Decimals past the eighteenth are read but dropped without rounding, which keeps mant
            // within its width.
            if (decimals < FIXED_DIGITS) {
                mant = mant * 10 + (s[i] - '0');
                ++decimals;
            }
            anydigit = true;
            ++i;
        }
    }
    if (!anydigit) return FIG_BAD;
    int exp10 = 0;
    if (exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) eneg = s[i++] == '-';
        if (i >= s.size()) return FIG_BAD;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            exp10 = exp10 * 10 + (s[i++] - '0');
            // Stopping past 60 keeps a long run of exponent digits from overflowing the int: a
            // negative exponent then ends as zero, a positive one as FIG_WIDE.
            if (exp10 > 60) return eneg ? (out = 0, FIG_OK) : FIG_WIDE;
        }
        if (eneg) exp10 = -exp10;
    }
    // Whatever the steps above did not consume, such as a letter or a second point, makes the
    // whole figure bad.
    if (i != s.size()) return FIG_BAD;
    // The power of ten that turns mant into units of 10^-18. For "1.5e-3" mant is 15 with one
    // decimal, so the shift is 18 - 1 - 3 = 14.
    int shift = FIXED_DIGITS - decimals + exp10;
    int mdigits = 0;
    for (Fixed x = mant; x > 0; x /= 10) ++mdigits;
    // The digits the result would have, counted before multiplying so that the product cannot
    // overflow first.
    if (mdigits + shift > 38) return FIG_WIDE;
    if (shift >= 0) {
        out = mant * tenfix(shift);
    } else {
        Fixed d = tenfix(-shift);
        // Rounds a half up. As the sign is applied only afterwards, negative figures round away
        // from zero in the same way: 25 with a shift of -1 gives (25 + 5) / 10 = 3.
        out = (mant + d / 2) / d;
    }
    if (neg) out = -out;
    return FIG_OK;
}

// Judges a figure by the letters at its end and returns a clause to append to a message, starting
// with "; ", or an empty text if no letters end it. "1,200 CR" yields the tail "CR", "1.5m" the
// tail "M".
std::string fighint(const std::string& raw) {
    std::string s = strip(raw);
    size_t n = 0;
    while (n < s.size() && std::isalpha((unsigned char)s[s.size() - 1 - n])) ++n;
    std::string tail = s.substr(s.size() - n);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (tail == "CR" || tail == "DR")
        return "; a debit or credit mark is not read: export the figures with their signs";
    for (const char* m : {"K", "M", "MM", "B", "BN", "T"})
        if (tail == m)
            return "; a multiplier is not read: export the figures in units (--scale divides them as they are "
                   "read)";
    // Reached by any other trailing letters, even those of a real currency code, as the tail is
    // not looked up here.
    if (n) return "; only a currency sign or an ISO 4217 code may stand beside a figure";
    return "";
}

long double fixedld(Fixed v) {
    bool neg = v < 0;
    if (neg) v = -v;
    Fixed one = tenfix(FIXED_DIGITS);
    // Whole and fractional parts are converted apart and then added: 1.5 splits into 1 and 5 *
    // 10^17, which becomes 0.5.
    long double r = (long double)(long long)(v / one) + (long double)(long long)(v % one) / 1e18L;
    return neg ? -r : r;
}

// Writes v / scale in plain decimals without trailing zeros. For 1234.5 and a scale of 1000,
// digits grows to 21 while v stays as it is, and the point goes in 21 places from the right:
// "1.2345".
std::string fixedtext(Fixed v, long long scale) {
    bool neg = v < 0;
    if (neg) v = -v;
    // Scale's digits join the fraction: v / scale = (v * 10^k / scale) / 10^(18 + k).
    int digits = FIXED_DIGITS;
    while (scale > 1 && scale % 10 == 0) scale /= 10, ++digits;
    // Only a factor that is not a power of ten is divided out, and this division truncates: a
    // scale of 250 has become 25 here, with one more digit in the fraction.
    if (scale > 1) v /= scale;
    std::string s;
    // Runs on past the last digit of v until there is one more digit than the fraction needs, so a
    // value below 1 gets its leading "0" and the point has a place to go.
    for (Fixed x = v; x > 0 || (int)s.size() <= digits; x /= 10) s.insert(s.begin(), (char)('0' + (int)(x % 10)));
    s.insert(s.size() - (size_t)digits, ".");
    while (s.back() == '0') s.pop_back();
    // The point goes only after the zeros; the loop above stops at it, so the zeros of a whole
    // number such as 100 survive.
    if (s.back() == '.') s.pop_back();
    return (neg ? "-" : "") + s;
}

// Rounds v / scale to a whole number, halves away from zero, and writes it in at most 8
// characters, sign included. 1500 at a scale of 1000 gives "2". If it does not fit, the result is
// false and out is left alone.
bool wholefig(Fixed v, long long scale, std::string& out) {
    bool neg = v < 0;
    if (neg) v = -v;
    Fixed d = tenfix(FIXED_DIGITS) * scale;
    Fixed w = (v + d / 2) / d;
    // A small negative such as -0.4 rounds to zero and must not be written as "-0".
    if (w == 0) neg = false;
    std::string digits;
    for (Fixed x = w; x > 0; x /= 10) digits.insert(digits.begin(), (char)('0' + (int)(x % 10)));
    if (digits.empty()) digits = "0";
    std::string sign = neg ? "-" : "";
    if (sign.size() + digits.size() <= 8) {
        out = sign + digits;
        return true;
    }
    // A round figure too long in digits may still fit as digits and a power of ten.
    size_t zeros = 0;
    while (zeros < digits.size() && digits[digits.size() - 1 - zeros] == '0') ++zeros;
    std::string t = sign + digits.substr(0, digits.size() - zeros) + "e" + std::to_string(zeros);
    // Without trailing zeros the exponent form would only be longer. 1200000000 becomes "12e8",
    // while 123456789 has no zeros to give up and fails.
    if (zeros && t.size() <= 8) {
        out = t;
        return true;
    }
    return false;
}

// As wholefig, but with up to d decimals, where d may not exceed FIXED_DIGITS. 1234.567 with d of
// 2 rounds to 123457 hundredths and becomes "1234.57". There is no power-of-ten form here unless d
// is 0 or less.
bool decfig(Fixed v, long long scale, int d, std::string& out) {
    if (d <= 0) return wholefig(v, scale, out);
    bool neg = v < 0;
    if (neg) v = -v;
    Fixed u = tenfix(FIXED_DIGITS - d) * scale;
    Fixed w = (v + u / 2) / u;
    std::string digits;
    for (Fixed x = w; x > 0 || (int)digits.size() <= d; x /= 10)
        digits.insert(digits.begin(), (char)('0' + (int)(x % 10)));
    digits.insert(digits.size() - (size_t)d, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
    // Testing w as well as neg keeps a negative that rounded to zero from showing as "-0".
    std::string t = (neg && w ? "-" : "") + digits;
    if (t.size() > 8) return false;
    out = t;
    return true;
}

// Tries the most decimals first and returns the first count that fits, or -1 if even the whole
// figure does not. 1234.5678 needs 9 characters with four decimals, so it gives 3.
int fitdecimals(Fixed v, long long scale) {
    std::string t;
    for (int d = FIXED_DIGITS; d >= 0; --d)
        if (decfig(v, scale, d, t)) return d;
    return -1;
}

bool doublefig(double v, std::string& out) {
    std::string t = numtext(v);
    if (t.size() > 8) {
        // The exponent form as a field holds it: "3e+08" as 3e8.
        char b[40];
        // Called without a precision, to_chars writes the shortest digits that still give back the
        // same double.
        auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific);
        t.assign(b, r.ptr);
        size_t e = t.find('e');
        if (e != std::string::npos) {
            size_t d = e + 1;
            if (d < t.size() && t[d] == '+') t.erase(d, 1);
            // A minus must stay, so the removal of zeros starts behind it; that loop keeps the
            // last digit, so "e+00" ends as "e0".
            if (d < t.size() && t[d] == '-') ++d;
            while (d + 1 < t.size() && t[d] == '0') t.erase(d, 1);
        }
    }
    // The text counts only if reading it back gives exactly v. A NaN differs from itself and so is
    // refused here too.
    if (t.size() > 8 || amount(t.c_str()) != v) return false;
    out = t;
    return true;
}

// Looks for a text that gives the same float, not the same long double, so digits beyond a float's
// precision may be lost.
bool floatfig(long double v, std::string& out) {
    float f = tofloat(v);
    // Only a NaN differs from itself; it has no text here.
    if (f != f) return false;
    std::string t = numtext(f);
    // 1e39 lies above the largest float, about 3.4e38, and so stands for infinity as a number; the
    // check below confirms that it reads back as one.
    if (t == "inf" || t == "-inf") t = t[0] == '-' ? "-1e39" : "1e39";
    size_t e = t.find("e+");
    // The plus carries no meaning and would use one of the 8 characters: "3.5e+10" becomes
    // "3.5e10".
    if (e != std::string::npos) t.erase(e + 1, 1);
    if (t.size() > 8 || tofloat(amount(t.c_str())) != f) return false;
    out = t;
    return true;
}

// ------------------------------------------------------------ map

int linekey(const std::string& key) {
    // The comparison is exact, case included; -1 means no such line.
    for (int k = 0; k < 27; ++k)
        if (key == stmtline[k].name) return k;
    return -1;
}

namespace {

// A label in lower case, words joined by '_'.
std::string readable(const char* label) {
    std::string n;
    for (const char* c = label; *c; ++c) {
        char l = (*c >= 'A' && *c <= 'Z') ? (char)(*c - 'A' + 'a') : *c;
        // A run of other characters becomes a single '_', with none at the ends: "R&D  costs"
        // gives "r_d_costs". Bytes outside ASCII count as separators.
        bool word = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9');
        if (word) n += l;
        else if (!n.empty() && n.back() != '_') n += '_';
    }
    while (!n.empty() && n.back() == '_') n.pop_back();
    return n;
}

}  // namespace

std::string linename(int k) { return readable(stmtline[k].label); }

std::string totalname(int i) { return readable(tottab[i].label); }

// Lines and totals share one range of numbers: a line keeps its own index, a total comes back as
// TOTREF plus its index, and -1 means neither. Lines are tried first, so a name found among both
// means the line.
int maptotal(const std::string& key) {
    int k = mapline(key);
    for (int i = 0; i < 13 && k < 0; ++i)
        if (key == tottab[i].name || key == totalname(i)) k = TOTREF + i;
    return k;
}

// The short key wins over a name made from a label; among equal names the first line is taken.
int mapline(const std::string& key) {
    int k = linekey(key);
    for (int i = 0; i < 27 && k < 0; ++i)
        if (key == linename(i)) k = i;
    return k;
}

// Matches the whole text, ignoring ASCII case, with '*' for any run of characters, also an empty
// one. On a mismatch the latest star takes one more character and matching resumes behind it.
// "*ab" on "aab" first fails at the second 'a', restarts one character later and succeeds. Earlier
// stars need no retry, as the latest can absorb whatever they leave.
bool globmatch(const char* p, const char* t) {
    const char *star = nullptr, *back = nullptr;
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; };
    while (*t) {
        if (*p == '*') {
            star = ++p;
            back = t;
        } else if (*p && low(*p) == low(*t)) {
            ++p;
            ++t;
        } else if (star) {
            p = star;
            t = ++back;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    // Stars left at the end match nothing, so "cash*" also accepts "cash"; anything else left
    // means that the text was too short.
    return *p == 0;
}

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

// The shipped maps, installed beside the program or in the build tree.
std::string shipped(const std::string& name) {
    // readmap passes only names without a slash or a dot, so the path stays within the maps
    // directory.
    std::string file = "/maps/" + name + ".toml";
    std::string self = beside_self({"/korvanta-cli"});
    if (self.empty()) return "";
    std::string dir = self.substr(0, self.rfind('/'));
    // The share directory is tried before the program's own, and the first regular file found
    // wins.
    for (const char* rel : {"/../../share/korvanta", ""}) {
        std::string p = dir + rel + file;
        struct stat sb;
        if (stat(p.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) return p;
    }
    return "";
}

}  // namespace

namespace {

// A map's text. Opened without waiting, so that a FIFO or a device of its
// name is refused rather than read for ever; the system's reason otherwise.
bool slurpmap(const std::string& path, std::string& text, std::string& why) {
    constexpr size_t MOST = 1u << 20;  // far beyond any map a person writes
    return readplain(path, MOST, text, why);
}

// A key's list of patterns, each for line (or total) ref.
bool patterns(const toml::node& v, const std::string& key, int ref, const Map& m, std::vector<Pattern>& out,
              std::string& why) {
    const toml::array* a = v.as_array();
    if (!a) {
        why = m.path + ": " + key + ": not a list of patterns";
        return false;
    }
    for (const auto& e : *a) {
        // Empty texts are refused along with other types, so t[0] below always has a character to
        // look at.
        const std::string* s = e.as_string() ? &e.as_string()->get() : nullptr;
        if (!s || s->empty()) {
            why = m.path + ": " + key + ": a pattern that is not a text";
            return false;
        }
        Pattern p{"", "", 1, ref, *s};
        std::string t = *s;
        // The minus leads the whole pattern, so it goes before the section is split off. "-Assets
        // > Cash*" gives sign -1, section "assets" and label "cash*".
        if (t[0] == '-') {
            p.sign = -1;
            t.erase(0, 1);
        }
        // Only the first " > " divides; later ones stay in the label.
        size_t gt = t.find(" > ");
        if (gt != std::string::npos) {
            p.section = lower(t.substr(0, gt));
            t.erase(0, gt + 3);
        }
        p.label = lower(t);
        out.push_back(p);
    }
    return true;
}

void matchin(const std::vector<Pattern>& pats, const std::string& section, const std::string& label,
             std::vector<const Pattern*>& out) {
    // The caller's vector is emptied first, so no match leaves it empty. The pointers go into pats
    // and hold only while that vector is unchanged.
    out.clear();
    for (const Pattern& p : pats) {
        // A pattern without a section applies in all of them.
        if (!p.section.empty() && !globmatch(p.section.c_str(), section.c_str())) continue;
        if (globmatch(p.label.c_str(), label.c_str())) out.push_back(&p);
    }
}

}  // namespace

// Replaces all of m, in the order path, text, periods, then the three tables. On failure why holds
// the reason and m may be partly filled, so it should be used only after true.
bool readmap(const std::string& named, Map& m, std::string& why) {
    m.pats.clear();
    m.totals.clear();
    m.changes.clear();
    m.periods.clear();
    m.path = named;
    // A bare word names a shipped map; a local file needs a slash or a dot in its name, as in
    // "./mymap".
    if (named.find('/') == std::string::npos && named.find('.') == std::string::npos) {
        m.path = shipped(named);
        if (m.path.empty()) {
            why = named + ": no such map (a path, or hledger or korvanta)";
            return false;
        }
    }
    std::string text;
    if (!slurpmap(m.path, text, why)) {
        // slurpmap has put its reason in why, and the path is set before it.
        why = m.path + ": " + why;
        return false;
    }
    toml::table doc;
    try {
        doc = toml::parse(text, m.path);
    } catch (const toml::parse_error& e) {
        const auto& at = e.source().begin;
        why = m.path + ": line " + std::to_string(at.line) + ": " + std::string(e.description());
        return false;
    }
    if (const toml::array* per = doc["periods"].as_array())
        for (const auto& e : *per) {
            if (!e.as_string()) {
                why = m.path + ": periods: a heading that is not a text";
                return false;
            }
            m.periods.push_back(e.as_string()->get());
        }
    const toml::table* lines = doc["lines"].as_table();
    if (!lines) {
        why = m.path + ": no [lines] table";
        return false;
    }
    for (const auto& [k, v] : *lines) {
        std::string key(k.str());
        // Both ignore and an unknown key give -1, hence the second test of the key. Patterns under
        // ignore are stored with ref -1, so a match on them can be told from no match.
        int line = key == "ignore" ? -1 : mapline(key);
        if (line < 0 && key != "ignore") {
            why = m.path + ": '" + key +
                  "' is not a line's name (a key such as cash, its label's name such as interest_and_other_income, "
                  "or ignore: see 'korvanta --help')";
            return false;
        }
        if (!patterns(v, key, line, m, m.pats, why)) return false;
    }
    // Unlike [lines], this table and [totals] may be absent, which leaves their lists empty. It
    // has no ignore key.
    if (const toml::table* changes = doc["changes"].as_table())
        for (const auto& [k, v] : *changes) {
            std::string key(k.str());
            int line = mapline(key);
            if (line < 0) {
                why = m.path + ": [changes]: '" + key + "' is not a line's name (divcash, ...)";
                return false;
            }
            if (!patterns(v, key, line, m, m.changes, why)) return false;
        }
    if (const toml::table* totals = doc["totals"].as_table())
        for (const auto& [k, v] : *totals) {
            std::string key(k.str());
            // maptotal also accepts a line's name, so ref may be a plain line index or one from
            // TOTREF up.
            int ref = maptotal(key);
            if (ref < 0) {
                why = m.path + ": [totals]: '" + key + "' is not a line's or total's name (totalas, earnaft, ...)";
                return false;
            }
            if (!patterns(v, key, ref, m, m.totals, why)) return false;
        }
    return true;
}

// Returns all the patterns that match, in their stored order, and leaves the choice between them
// to the caller. The pointers are good until m is read again or destroyed.
void matching(const Map& m, const std::string& section, const std::string& label, std::vector<const Pattern*>& out) {
    matchin(m.pats, section, label, out);
}

// Searches only the [totals] patterns, so one label can match here and in matching independently.
void totalmatching(const Map& m, const std::string& section, const std::string& label,
                   std::vector<const Pattern*>& out) {
    matchin(m.totals, section, label, out);
}

void changematching(const Map& m, const std::string& section, const std::string& label,
                    std::vector<const Pattern*>& out) {
    matchin(m.changes, section, label, out);
}
