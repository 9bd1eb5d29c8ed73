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
// destination. A financial field leaves out its line end and any other
// control byte; a growth field keeps them, so that one ends the number
// there, as the standard conversion does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/model.h"
#include "platform/console.h"

namespace {

// The writers' title line is at most 15 bytes, their longest data line
// (thirty growth figures at the float range) about 1300.
constexpr size_t MAXTITLE = 256;
constexpr size_t MAXDATA = 8192;
constexpr size_t MAXFILE = 16384;

// The whole file into buf (MAXFILE + 1 bytes); its length, or -1 when it
// is not a regular file, cannot be read or is too large.
long slurp(const char* name, char* buf) {
    con_poll_end();
    if (!fileok(name)) return -1;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat sb;
    long len = -1;
    if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size <= (off_t)MAXFILE) {
        len = 0;
        for (;;) {
            con_poll_end();
            ssize_t n = read(fd, buf + len, MAXFILE + 1 - (size_t)len);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) len = -1;
            if (n <= 0) break;
            len += n;
            // Grown since the size was taken.
            if (len > (long)MAXFILE) {
                len = -1;
                break;
            }
        }
    }
    close(fd);
    return len;
}

// Reads the file's data line field by field, calling put(field number from
// 1, text) for every field; numbers keeps control bytes in a field and
// leaves out the blanks before its text. False when the file holds no data.
template <class Put>
bool readdata(const char* name, char* fld, size_t room, bool numbers, Put put) {
    static char buf[MAXFILE + 1];
    long len = slurp(name, buf);
    if (len < 0) return false;
    const char* end = buf + len;
    const char* p = static_cast<const char*>(std::memchr(buf, '\n', (size_t)len));
    if (!p || (size_t)(p - buf) > MAXTITLE) return false;
    const char* line = ++p;
    const char* lf = static_cast<const char*>(std::memchr(line, '\n', (size_t)(end - line)));
    const char* stop = lf ? lf : end;
    if ((size_t)(stop - line) > MAXDATA) return false;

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
        bool control = c < 32 || c == 127;
        if (control && !numbers) continue;
        if (!control) any = true;
        if (numbers && n == 0 && c == ' ') continue;
        if (n + 1 < room) {
            fld[n++] = (char)c;
            fld[n] = 0;
        }
    }
    if (n > 0) put(num, fld);
    return any;
}

void cut(char* to, size_t room, const char* from) { std::snprintf(to, room, "%s", from); }

}  // namespace

int opneeds() {
    std::strcpy(nodat, "N");

    // Read into copies first: a file without a data line changes nothing.
    char nre[3] = "", nreport[3] = "", nsint[10] = "", nlint[10] = "";
    char texts[3][27][10] = {};
    int years = 1;
    char fld[10];
    bool ok = readdata(vfile, fld, sizeof fld, false, [&](int num, const char* text) {
        if (num == 1) {
            cut(nre, sizeof nre, text);
            years = repof(nre);
        } else if (num == 2) {
            cut(nreport, sizeof nreport, text);
        } else if (num <= 27 * years + 2) {
            int i = num - 3;
            cut(texts[i / 27][i % 27], 10, text);
        } else if (num == 27 * years + 3) {
            cut(nsint, sizeof nsint, text);
        } else if (num == 27 * years + 4) {
            cut(nlint, sizeof nlint, text);
        }
    });
    if (!ok) return 0;

    std::strcpy(nodat, "Y");
    std::strcpy(re, nre);
    std::strcpy(report, nreport);
    for (int y = 0; y < years; ++y)
        for (int k = 0; k < 27; ++k) std::strcpy(fileorder[k]->t[y], texts[y][k]);
    std::strcpy(sint, nsint);
    std::strcpy(lint, nlint);
    return 0;
}

int gopneeds() {
    const auto& rows = GROW_YEARLY;
    const auto& first = GROW_PRESENT;
    std::strcpy(nodat, "N");

    float vals[30] = {};
    char fld[512];
    bool ok = readdata(gfile, fld, sizeof fld, true, [&](int num, const char* text) {
        if (num <= 30) vals[num - 1] = tofloat(amount(text));
    });
    if (!ok) return 0;

    std::strcpy(nodat, "Y");
    int i = 0;
    for (int r : rows)
        for (int c = 0; c < 5; ++c) grow[r][c] = vals[i++];
    for (int r : first) grow[r][0] = vals[i++];
    grow[GR_NEW_EQUITY][0] = 0;
    return 0;
}
