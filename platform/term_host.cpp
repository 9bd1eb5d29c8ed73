// The host's figures: the PC clock from the monotonic clock, the date, the
// disc and memory gauges, and the tone (a beep where it starts).
#include <sys/statvfs.h>

#include <cstdio>
#include <ctime>

#include "platform/term_internal.h"

namespace term {

namespace {

constexpr int64_t DAY_TICKS = 0x1800B0;

}  // namespace

int64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * NS + ts.tv_nsec;
}

int64_t ticks_to_ns(uint32_t ticks) { return (int64_t)((double)ticks * 65536.0 / 1193182.0 * 1e9); }

void start_clock() {
    timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    host.mono_start_ns = mono_ns();
    struct tm tm;
    localtime_r(&real.tv_sec, &tm);
    host.tod_start_ns = ((int64_t)tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * NS + real.tv_nsec;
}

uint32_t host_ticks() {
    int64_t tod = (host.tod_start_ns + (mono_ns() - host.mono_start_ns)) % (86400 * NS);
    // microseconds keep the product within 64 bits
    int64_t t = tod / 1000 * 1193182 / (65536LL * 1000000);
    return (uint32_t)(t % DAY_TICKS);
}

void host_date(int* y, int* m, int* d) {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    *y = tm.tm_year + 1900;
    *m = tm.tm_mon + 1;
    *d = tm.tm_mday;
}

bool host_disk_free(uint64_t* avail, uint64_t* total) {
    struct statvfs s;
    if (statvfs(".", &s) != 0) {
        *avail = *total = 0;
        return false;
    }
    *avail = (uint64_t)s.f_bavail * s.f_frsize;
    *total = (uint64_t)s.f_blocks * s.f_frsize;
    return true;
}

int64_t host_free_memory() {
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        long long kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
        std::fclose(f);
        if (kb >= 0) return (int64_t)kb * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? (int64_t)pages * size : 0;
}

void host_tone(int divisor) {
    if (divisor != 0 && host.tone_divisor == 0 && rest.active) beep();
    host.tone_divisor = divisor;
}

}  // namespace term
