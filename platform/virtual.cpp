#include "platform/virtual.h"

#include <cstring>

namespace vcon {
namespace {

State st;

bool refill() {
    if (st.keys.empty() && st.feed) st.feed();
    return !st.keys.empty();
}

class Virtual : public ConBackend {
public:
    void present() override { ++st.presents; }
    bool kbhit() override { return refill(); }
    uint8_t getch() override {
        if (!refill()) con_exit(CON_EXIT_EOF);
        uint8_t k = st.keys.front();
        st.keys.pop_front();
        if (st.on_key) st.on_key();
        return k;
    }
    bool wait_key(uint32_t ticks) override {
        if (refill()) return true;
        st.now += ticks;
        return false;
    }
    void sleep(uint32_t ticks) override { st.now += ticks; }
    uint32_t ticks() override { return st.now; }
    void date(int* y, int* m, int* d) override {
        *y = st.year;
        *m = st.month;
        *d = st.day;
    }
    bool disk_free(uint64_t* a, uint64_t* t) override {
        *a = st.disk_avail;
        *t = st.disk_total;
        return st.disk_ok;
    }
    int64_t free_memory() override { return st.memory; }
    void tone(int divisor) override {
        if (st.tone_divisor != 0) st.tones.push_back({st.tone_divisor, st.now - st.tone_start});
        st.tone_divisor = divisor;
        st.tone_start = st.now;
    }
    bool prn_open() override { return st.printer_ok; }
    bool prn_write(const uint8_t* data, size_t n) override {
        if (!st.printer_ok) return false;
        size_t take = n;
        if (st.printer_fail_after >= 0) {
            size_t room = (size_t)st.printer_fail_after > st.printed.size()
                              ? (size_t)st.printer_fail_after - st.printed.size()
                              : 0;
            if (room < take) take = room;
        }
        st.printed.append((const char*)data, take);
        return take == n;
    }
    void prn_close() override {}
    int get_break() override { return st.brk; }
    void set_break(int on) override { st.brk = on; }
    int end_signal() override { return st.end_signal; }
    int video_mode() override { return st.mode; }
    void set_video_mode(int mode) override { st.mode = mode; }
    [[noreturn]] void finish(int code) override {
        tone(0);
        throw Exit{code};
    }
};

Virtual backend;

}  // namespace

void install() {
    st = State{};
    std::memset(con_screen, 0, sizeof con_screen);
    con_set_backend(&backend);
}

State& state() { return st; }

void key(uint8_t c) { st.keys.push_back(c); }
void ext(uint8_t scan) {
    st.keys.push_back(0);
    st.keys.push_back(scan);
}
void type(const std::string& text) {
    for (unsigned char c : text) st.keys.push_back(c);
}

std::string text(int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        int cell = (r - 1) * CON_COLS + (c - 1) + i;
        if (cell < 0 || cell >= CON_ROWS * CON_COLS) break;
        s.push_back((char)con_screen[cell * 2]);
    }
    return s;
}
std::string row(int r) { return text(r, 1, CON_COLS); }
uint8_t ch(int r, int c) { return con_screen[((r - 1) * CON_COLS + (c - 1)) * 2]; }
uint8_t attr(int r, int c) { return con_screen[((r - 1) * CON_COLS + (c - 1)) * 2 + 1]; }
void cursor(int* r, int* c) { con_get_cursor(r, c); }

std::string dump() {
    std::string s;
    for (int r = 1; r <= CON_ROWS; ++r) {
        s += row(r);
        s += '\n';
    }
    return s;
}

int run(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Exit& e) {
        return e.code;
    }
    return -1;
}

}  // namespace vcon
