// The file of facts beside a data file; see facts.h. A reader of the few
// forms of TOML the file needs, so that the reports read it without the
// import module's TOML library.
#include "model/facts.h"

#include "model/plainfile.h"
#include "model/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Larger than any file of facts a person writes.
constexpr size_t MOST = 65536;

// The value parsers start with at on the first character of the value and, on success, leave it
// just past the last; after a failure at is not to be relied on. s is a reference, so the text has
// to outlive the Reader.
struct Reader {
    const std::string& s;
    size_t at = 0;
    int line = 1;
    std::string why;

    // Returns false so that a check can be written as condition || fail(...), and keeps the first
    // message only.
    bool fail(const std::string& what) {
        if (why.empty()) why = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    bool end() const { return at >= s.size(); }
    char peek() const { return end() ? 0 : s[at]; }
    // Blanks, and with lines also line ends and comments.
    void skip(bool lines) {
        // Comments are skipped even without lines, up to but not including the line end, so a note
        // may follow a value. Strings cannot span lines, which makes this the one place where line
        // has to count.
        while (!end()) {
            char c = s[at];
            if (c == ' ' || c == '\t') ++at;
            else if (c == '#') {
                while (!end() && s[at] != '\n') ++at;
            } else if (lines && (c == '\n' || (c == '\r' && at + 1 < s.size() && s[at + 1] == '\n'))) {
                if (c == '\r') ++at;
                ++at;
                ++line;
            } else break;
        }
    }
    // 0xE9 becomes the two bytes C3 A9. string has already refused surrogates and values above
    // 0x10FFFF, so four bytes suffice.
    void utf8(std::string& out, unsigned long u) {
        if (u < 0x80) out += (char)u;
        else if (u < 0x800) out += (char)(0xC0 | (u >> 6)), out += (char)(0x80 | (u & 0x3F));
        else if (u < 0x10000)
            out += (char)(0xE0 | (u >> 12)), out += (char)(0x80 | ((u >> 6) & 0x3F)), out += (char)(0x80 | (u & 0x3F));
        else
            out += (char)(0xF0 | (u >> 18)), out += (char)(0x80 | ((u >> 12) & 0x3F)),
                out += (char)(0x80 | ((u >> 6) & 0x3F)), out += (char)(0x80 | (u & 0x3F));
    }
    // A basic ("...") or literal ('...') string on one line. Control
    // characters are refused, escaped or not: every output shows the text.
    bool string(std::string& out) {
        char q = s[at++];
        out.clear();
        while (true) {
            if (end() || s[at] == '\n' || s[at] == '\r') return fail("a string without its closing quote");
            char c = s[at++];
            if (c == q) break;
            if (c == '\\' && q == '"') {
                char e = end() ? 0 : s[at++];
                const char* plain = std::strchr("\"\\", e);
                // strchr also finds the terminating zero of its list, so without the test of e a
                // text that ends right after a backslash, where e is 0, would pass as a plain
                // escape.
                if (e && plain) {
                    out += e;
                    continue;
                }
                if (e != 'u' && e != 'U')
                    return fail(e > ' ' && e < 127 ? std::string("a string with the escape \\") + e
                                                   : std::string("a string with a lone \\"));
                size_t n = e == 'u' ? 4 : 8;
                unsigned long u = 0;
                for (size_t i = 0; i < n; ++i) {
                    char h = peek();
                    if (!std::isxdigit((unsigned char)h)) return fail("a \\u escape without its hexadecimal digits");
                    u = u * 16 + (unsigned long)(std::isdigit((unsigned char)h) ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++at;
                }
                if (u < 32 || u == 127 || (u >= 0x80 && u < 0xA0)) return fail("a string with a control character");
                if (u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) return fail("a \\u escape of no character");
                utf8(out, u);
                continue;
            }
            // The cast keeps bytes of 0x80 and up, the parts of UTF-8 characters, from looking
            // negative and so below 32 where char is signed.
            if ((unsigned char)c < 32 || c == 127) return fail("a string with a control character");
            out += c;
        }
        return true;
    }
    bool integer(long long& out) {
        size_t from = at;
        bool neg = peek() == '-';
        if (peek() == '+' || peek() == '-') ++at;
        unsigned long long v = 0;
        bool digit = false;
        while (!end() && (std::isdigit((unsigned char)s[at]) || (s[at] == '_' && digit))) {
            if (s[at] != '_') {
                unsigned d = (unsigned)(s[at] - '0');
                // Tested before multiplying, so v cannot wrap. With v at 922337203685477580 a
                // digit 7 still fits LLONG_MAX and 8 is refused; the same limit holds for negative
                // numbers, which keeps the negation below in range.
                if (v > ((unsigned long long)LLONG_MAX - d) / 10) return fail("a whole number too large");
                v = v * 10 + d;
                digit = true;
            }
            ++at;
        }
        if (!digit || s[at - 1] == '_') {
            at = from;
            return fail("not a quoted text, a whole number or a list of texts");
        }
        out = neg ? -(long long)v : (long long)v;
        return true;
    }
    bool strings(std::vector<std::string>& out) {
        ++at;
        out.clear();
        while (true) {
            skip(true);
            if (peek() == ']') break;
            if (peek() != '"' && peek() != '\'') return fail("a list that holds other than quoted texts");
            out.emplace_back();
            if (!string(out.back())) return false;
            skip(true);
            // After a comma the loop looks for ] again, so a closing comma is accepted, as in
            // ["a", "b",], and so is an empty list.
            if (peek() == ',') ++at;
            else if (peek() != ']') return fail("a list without a comma or its closing ]");
        }
        ++at;
        return true;
    }
};

// Escapes just the two characters that string takes back after a backslash, so the text reads back
// the same provided it holds no control characters, which string would refuse.
std::string quoted(const std::string& t) {
    std::string o = "\"";
    for (char c : t) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o + "\"";
}

bool parsefacts(const std::string& text, Facts& f, std::string& why) {
    Reader r{text};
    bool seen[4] = {};
    // The position of a name is the k that picks the branch below and the index into seen, so the
    // tests for 2 and 3 have to follow any change of this order.
    static const char* const KEYS[4] = {"company", "currency", "scale", "period_labels"};
    while (true) {
        r.skip(true);
        if (r.end()) break;
        size_t from = r.at;
        while (!r.end() && (std::isalnum((unsigned char)r.peek()) || r.peek() == '_' || r.peek() == '-')) ++r.at;
        std::string key = text.substr(from, r.at - from);
        if (key.empty()) {
            r.fail("not a key = value");
            break;
        }
        int k = -1;
        for (int i = 0; i < 4; ++i)
            if (key == KEYS[i]) k = i;
        if (k < 0) {
            r.fail("unknown key \"" + key + "\" (company, currency, scale, period_labels)");
            break;
        }
        if (seen[k]) {
            r.fail("\"" + key + "\" given twice");
            break;
        }
        seen[k] = true;
        r.skip(false);
        if (r.peek() != '=') {
            r.fail("\"" + key + "\" without = and a value");
            break;
        }
        ++r.at;
        r.skip(false);
        char c = r.peek();
        bool ok;
        if (k == 2) {
            ok = r.integer(f.scale) && (f.scale >= 1 || r.fail("scale is a whole number above 0"));
        } else if (k == 3) {
            ok = c == '[' ? r.strings(f.period_labels) : r.fail("period_labels is a list of quoted texts");
            ok = ok && (f.period_labels.size() <= 3 || r.fail("period_labels holds more than three periods"));
        } else {
            ok = c == '"' || c == '\'' ? r.string(k ? f.currency : f.company) : r.fail(key + " is a quoted text");
        }
        if (!ok) break;
        r.skip(false);
        // Only a line end or a comment may follow. The line end itself is left for skip(true) at
        // the top of the loop, which counts it.
        if (!r.end() && r.peek() != '\n' && !(r.peek() == '\r' && r.at + 1 < text.size() && text[r.at + 1] == '\n')) {
            r.fail("more after the value of \"" + key + "\"");
            break;
        }
    }
    // Success is judged by the message alone, so a way out of the loop on bad text has to go
    // through fail first, or the text would be taken as good.
    why = r.why;
    return why.empty();
}

}  // namespace

// f ends up either complete or back at its defaults, not half filled; setting known is left to
// factsread.
bool factsparse(const std::string& text, Facts& f, std::string& why) {
    f = Facts{};
    if (parsefacts(text, f, why)) return true;
    f = Facts{};
    return false;
}

std::string factspath(const std::string& datafile) { return datafile + ".toml"; }

bool factsread(const std::string& path, Facts& f, std::string& why) {
    f = Facts{};
    std::string text;
    bool missing = false;
    bool ok = readplain(path, MOST, text, why, &missing);
    // A file that does not exist is no error: the caller gets the defaults, and known is set only
    // further down, once a file has been read and parsed.
    if (!ok && missing) return true;
    if (ok && text.find('\0') != std::string::npos) why = "not a text", ok = false;
    if (ok) ok = factsparse(text, f, why);
    if (!ok) {
        f = Facts{};
        return false;
    }
    f.known = true;
    return true;
}

std::string factstext(const Facts& f) {
    std::string o = "# What the figures of the data file beside it are; korvanta's reports read it.\n";
    if (!f.company.empty()) o += "company = " + quoted(f.company) + "\n";
    if (!f.currency.empty()) o += "currency = " + quoted(f.currency) + "\n";
    o += "scale = " + std::to_string(f.scale) + "\n";
    if (!f.period_labels.empty()) {
        o += "period_labels = [";
        for (size_t i = 0; i < f.period_labels.size(); ++i) o += (i ? ", " : "") + quoted(f.period_labels[i]);
        o += "]\n";
    }
    return o;
}

bool factswrite(const std::string& path, const std::string& text, std::string& why) {
    size_t slash = path.rfind('/');
    // The slash stays on the directory, so /x.toml opens / and not an empty name.
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat old;
    // A symbolic link is not followed and does not count as a regular file, so no status is passed
    // on from it for the new file.
    bool keep = dfd >= 0 && fstatat(dfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    Replacement r;
    bool ok = dfd >= 0 && replace_begin(r, dfd, name.c_str(), keep ? &old : nullptr);
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(r.fd, text.data() + done, text.size() - done);
        // An interrupted write is repeated, and a short one continues from done. A write of 0
        // bytes counts as a failure, which keeps the loop from running forever.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += ok ? (size_t)n : 0;
    }
    // Saved at once, as the cleanup calls below may change errno; a commit that was tried puts its
    // own value in place.
    int err = errno;
    if (ok) ok = replace_commit(r) == REPLACED, err = errno;
    else if (r.fd >= 0) replace_abort(r);
    if (dfd >= 0) close(dfd);
    if (!ok) why = std::strerror(err);
    return ok;
}

// Scale 1 gives an empty text, and a scale without a name here, such as 100, gives "in units of
// 100".
std::string scaleunit(long long scale) {
    switch (scale) {
    case 1: return "";
    case 1000: return "in thousands";
    case 1000000: return "in millions";
    case 1000000000: return "in billions";
    default: return "in units of " + std::to_string(scale);
    }
}
