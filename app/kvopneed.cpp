// The data file readers.
//
// Only regular files are read (a FIFO or a device is refused before a byte
// is read, so nothing hangs), and only within fixed bounds far above what
// the writers make: a file larger than MAXFILE, a title line longer than
// MAXTITLE or a data line longer than MAXDATA is not a data file. A file
// without a data line (or with an empty one) holds no data either; none of
// these changes anything. A signal that asks the program to end is acted
// on between the reads.
//
// The data line is split field by field, each field cut to its
// destination. A field keeps any control byte but the line end, so that
// one ends the number there, as the standard conversion does; a NUL, which
// would end the text, is kept as DEL, which ends a number as well.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/findata.h"
#include "model/model.h"
#include "platform/console.h"

namespace {

// The writers' title line is at most 15 bytes, their longest data line
// (thirty growth figures at the float range) about 1300.
constexpr size_t MAXTITLE = 256;
constexpr size_t MAXDATA = 8192;
constexpr size_t MAXFILE = 16384;

const char* TOOLARGE = "too large for a data file (over 16 KB)";

// The whole file into buf (MAXFILE + 1 bytes); its length, or -1 with
// *why set when it is not a regular file, cannot be read or is too large.
long slurp(const char* name, char* buf, const char** why) {
    con_poll_end();
    struct stat sb;
    if (stat(name, &sb) != 0) {
        *why = std::strerror(errno);
        return -1;
    }
    // Checked before the open, which could hang on a FIFO or wake a device.
    if (S_ISDIR(sb.st_mode)) *why = std::strerror(EISDIR);
    else if (!S_ISREG(sb.st_mode)) *why = "not a regular file";
    else if (sb.st_size > (off_t)MAXFILE) *why = TOOLARGE;
    else *why = nullptr;
    if (*why) return -1;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    long len = -1;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        *why = "not a regular file";
    } else {
        len = 0;
        for (;;) {
            con_poll_end();
            ssize_t n = read(fd, buf + len, MAXFILE + 1 - (size_t)len);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) len = -1, *why = std::strerror(errno);
            if (n <= 0) break;
            len += n;
            // Grown since the size was taken.
            if (len > (long)MAXFILE) {
                len = -1;
                *why = TOOLARGE;
                break;
            }
        }
    }
    close(fd);
    return len;
}

// Reads the file's data line field by field, calling put(field number from
// 1, text) for every field; numbers leaves out the blanks before a field's
// text. nullptr when the file holds data, else why not; *fields: how many
// fields a '|' ended.
template <class Put>
const char* readdata(const char* name, char* fld, size_t room, bool numbers, int* fields, Put put) {
    static char buf[MAXFILE + 1];
    const char* why = nullptr;
    long len = slurp(name, buf, &why);
    if (len < 0) return why;
    const char* nodata = "not a data file (no data line)";
    const char* end = buf + len;
    const char* p = static_cast<const char*>(std::memchr(buf, '\n', (size_t)len));
    if (!p) return nodata;
    if ((size_t)(p - buf) > MAXTITLE) return "not a data file (its first line is too long)";
    const char* line = ++p;
    const char* lf = static_cast<const char*>(std::memchr(line, '\n', (size_t)(end - line)));
    const char* stop = lf ? lf : end;
    if (stop > line && stop[-1] == '\r') --stop;
    if ((size_t)(stop - line) > MAXDATA) return "not a data file (its data line is too long)";

    int num = 1;
    size_t n = 0;
    bool any = false;
    fld[0] = 0;
    for (; p < stop; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c == '|') {
            put(num++, fld);
            n = 0;
            fld[0] = 0;
            any = true;
            continue;
        }
        if (c >= 32 && c != 127) any = true;
        if (numbers && n == 0 && c == ' ') continue;
        if (n + 1 < room) {
            fld[n++] = c ? (char)c : '\x7f';
            fld[n] = 0;
        }
    }
    *fields = num - 1;
    if (n > 0) put(num, fld);
    return any ? nullptr : nodata;
}

// A field's value, and whether it is a number and nothing else (blanks
// around it aside): one reading serves both.
double reading(const char* text, bool& number) {
    const char* end;
    double v = amountat(text, &end);
    number = end != text;
    while (number && (*end == ' ' || *end == '\r')) ++end;
    number = number && *end == 0;
    return v;
}

bool number(const char* text) {
    bool n;
    reading(text, n);
    return n;
}

// A field into its destination, cut to fit: a few hundred a file, too many
// for snprintf's formatting.
void cut(char* to, size_t room, const char* from) {
    size_t n = strnlen(from, room - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The financial reader into d; kind: refuse a growth file's layout (thirty
// fields, every one a number). Each field is read as a number once.
const char* readfin(const char* name, bool kind, FinData& d) {
    // Read into copies first: a file without a data line changes nothing.
    char nre[3] = "", nreport[3] = "", nsint[10] = "", nlint[10] = "";
    char texts[3][27][10] = {};
    double nums[3][27] = {}, rates[2] = {};
    int years = 1, fields = 0;
    bool numbers = true;
    char fld[10];
    const char* why = readdata(name, fld, sizeof fld, false, &fields, [&](int num, const char* text) {
        bool whole = true;
        double v = num <= 27 * years + 4 || numbers ? reading(text, whole) : 0;
        numbers = numbers && whole;
        if (num == 1) {
            cut(nre, sizeof nre, text);
            years = repof(nre);
        } else if (num == 2) {
            cut(nreport, sizeof nreport, text);
        } else if (num <= 27 * years + 2) {
            int i = num - 3;
            cut(texts[i / 27][i % 27], 10, text);
            nums[i / 27][i % 27] = v;
        } else if (num == 27 * years + 3) {
            cut(nsint, sizeof nsint, text);
            rates[0] = v;
        } else if (num == 27 * years + 4) {
            cut(nlint, sizeof nlint, text);
            rates[1] = v;
        }
    });
    if (why) return why;
    if (kind && fields == 30 && numbers) return "a growth file, not statements: use -g";

    d = FinData{};
    d.re = nre;
    d.kind = nreport;
    d.periods = years;
    for (int y = 0; y < years; ++y)
        for (int k = 0; k < 27; ++k) {
            d.text[k][y] = texts[y][k];
            d.num[k][y] = nums[y][k];
        }
    d.sint = nsint;
    d.lint = nlint;
    d.sintnum = rates[0];
    d.lintnum = rates[1];
    return nullptr;
}

// The texts of d into the program's data.
void putfin(const FinData& d) {
    cut(re, sizeof re, d.re.c_str());
    cut(report, sizeof report, d.kind.c_str());
    for (int y = 0; y < d.periods; ++y)
        for (int k = 0; k < 27; ++k) cut(fileorder[k]->t[y], sizeof fileorder[k]->t[y], d.text[k][y].c_str());
    cut(sint, sizeof sint, d.sint.c_str());
    cut(lint, sizeof lint, d.lint.c_str());
}

const char* readfin(const char* name, bool kind) {
    std::strcpy(nodat, "N");
    FinData d;
    if (const char* why = readfin(name, kind, d)) return why;
    std::strcpy(nodat, "Y");
    putfin(d);
    return nullptr;
}

// The growth reader; kind: refuse a statements file's layout (the fields
// its first announces, the second the kind of its periods).
const char* readgrow(const char* name, bool kind) {
    const auto& rows = GROW_YEARLY;
    const auto& first = GROW_PRESENT;
    std::strcpy(nodat, "N");

    float vals[30] = {};
    char fld[512], re1[3] = "";
    int fields = 0;
    bool second = true;
    const char* why = readdata(name, fld, sizeof fld, true, &fields, [&](int num, const char* text) {
        if (num == 1) cut(re1, sizeof re1, text);
        if (num == 2) second = number(text);
        if (num <= 30) vals[num - 1] = tofloat(amount(text));
    });
    if (why) return why;
    if (kind && !second && fields == 27 * repof(re1) + 4) return "statements, not a growth file: not for -g";

    std::strcpy(nodat, "Y");
    int i = 0;
    for (int r : rows)
        for (int c = 0; c < 5; ++c) grow[r][c] = vals[i++];
    for (int r : first) grow[r][0] = vals[i++];
    grow[GR_NEW_EQUITY][0] = 0;
    return nullptr;
}

}  // namespace

int opneeds() {
    std::strcpy(nodat, "N");
    if (fileok(vfile)) readfin(vfile, false);
    return 0;
}

int gopneeds() {
    std::strcpy(nodat, "N");
    if (fileok(gfile)) readgrow(gfile, false);
    return 0;
}

const char* opneedsat(const char* path) { return readfin(path, true); }

const char* gopneedsat(const char* path) { return readgrow(path, true); }

const char* finread(const char* path, FinData& d) { return readfin(path, true, d); }

void finuse(const FinData& d) {
    putfin(d);
    takesetup();
    alltot();
}
