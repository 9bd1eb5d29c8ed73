// A plain file's text within a bound.
#include "model/plainfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Opens the path once, then checks and reads through that one descriptor, so the type and size
// tested belong to the file read; a failed check skips the loop but still reaches the close.
bool readplain(const std::string& path, size_t most, std::string& text, std::string& why, bool* missing) {
    text.clear();
    if (missing) *missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        why = std::strerror(errno);
        return false;
    }
    // The division drops the remainder: a bound of 1500 bytes is reported as 1 KB.
    const std::string large = "larger than " + std::to_string(most / 1024) + " KB";
    struct stat sb;
    bool ok = fstat(fd, &sb) == 0;
    if (!ok) why = std::strerror(errno);
    else if (!S_ISREG(sb.st_mode)) why = "not a plain file", ok = false;
    else if ((size_t)sb.st_size > most) why = large, ok = false;
    char buf[4096];
    while (ok) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno), ok = false;
        if (n <= 0) break;
        text.append(buf, (size_t)n);
        // The file can grow after fstat, so the bound is tested again; on failure text keeps what
        // was read.
        if (text.size() > most) why = large, ok = false;
    }
    close(fd);
    return ok;
}
