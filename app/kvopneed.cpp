// The data file readers.
//
// Only regular files are read (a FIFO or a device is refused before a byte
// is read, so nothing hangs). The title line is skipped whole, whatever its
// length; the data line is split as it is read, each field cut to its
// destination, its line end (CR LF or LF) and any other control byte left
// out. A file without a data line (or with an empty one) holds no data
// and changes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"

namespace {

// A data line longer than this is not one the writers make; the rest of it
// is ignored.
constexpr long MAXLINE = 1L << 20;

FILE* openreg(const char* name) {
    if (!fileok(name)) return nullptr;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

// Skips the title line; then reads the data line field by field, calling
// put(field number from 1, text) for every field; with skiplead, blanks
// before a field's text are not kept. Returns false when there is no data
// line or the file cannot be read.
template <class Put>
bool readdata(FILE* f, char* fld, size_t room, bool skiplead, Put put) {
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n') {
    }
    if (c == EOF) return false;
    long len = 0;
    int num = 1;
    size_t n = 0;
    bool any = false;
    fld[0] = 0;
    while ((c = std::getc(f)) != EOF && c != '\n' && len < MAXLINE) {
        ++len;
        if (c == '|') {
            put(num++, fld);
            n = 0;
            fld[0] = 0;
            any = true;
            continue;
        }
        if (c < 32 || c == 127) continue;
        any = true;
        if (skiplead && n == 0 && c == ' ') continue;
        if (n + 1 < room) {
            fld[n++] = (char)c;
            fld[n] = 0;
        }
    }
    if (std::ferror(f)) return false;
    if (n > 0) put(num, fld);
    return any;
}

void cut(char* to, size_t room, const char* from) { std::snprintf(to, room, "%s", from); }

}  // namespace

int opneeds() {
    std::strcpy(nodat, "N");
    sfile = openreg(vfile);
    if (!sfile) return 0;

    // Read into copies first: a file without a data line changes nothing.
    char nre[3] = "", nreport[3] = "", nsint[10] = "", nlint[10] = "";
    char texts[3][27][10] = {};
    int years = 1;
    char fld[10];
    bool ok = readdata(sfile, fld, sizeof fld, false, [&](int num, const char* text) {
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
    std::fclose(sfile);
    sfile = nullptr;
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
    lfile = openreg(gfile);
    if (!lfile) return 0;

    float vals[30] = {};
    char fld[512];
    bool ok = readdata(lfile, fld, sizeof fld, true, [&](int num, const char* text) {
        if (num <= 30) vals[num - 1] = tofloat(amount(text));
    });
    std::fclose(lfile);
    lfile = nullptr;
    if (!ok) return 0;

    std::strcpy(nodat, "Y");
    int i = 0;
    for (int r : rows)
        for (int c = 0; c < 5; ++c) grow[r][c] = vals[i++];
    for (int r : first) grow[r][0] = vals[i++];
    grow[23][0] = 0;
    return 0;
}
