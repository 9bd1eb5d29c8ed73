// The virtual console: an in-memory backend for tests. Keys are queued as
// PC byte pairs, the screen is read back as text and attributes, tones and
// printed bytes are recorded, and the clock is virtual: a wait advances it
// at once, so a pause costs no real time.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"

// A backend that hands every operation to another one: a test or a bench
// overrides only what it changes.
class ConForward : public ConBackend {
public:
    ConBackend* in = nullptr;
    void present() override { in->present(); }
    bool kbhit() override { return in->kbhit(); }
    uint8_t getch() override { return in->getch(); }
    bool wait_key(uint32_t t) override { return in->wait_key(t); }
    void sleep(uint32_t t) override { in->sleep(t); }
    uint32_t ticks() override { return in->ticks(); }
    void date(int* y, int* m, int* d) override { in->date(y, m, d); }
    bool disk_free(uint64_t* a, uint64_t* t) override { return in->disk_free(a, t); }
    int64_t free_memory() override { return in->free_memory(); }
    void tone(int divisor) override { in->tone(divisor); }
    bool prn_open() override { return in->prn_open(); }
    bool prn_write(const uint8_t* d, size_t n) override { return in->prn_write(d, n); }
    void prn_close() override { in->prn_close(); }
    int get_break() override { return in->get_break(); }
    void set_break(int on) override { in->set_break(on); }
    int end_signal() override { return in->end_signal(); }
    int video_mode() override { return in->video_mode(); }
    void set_video_mode(int mode) override { in->set_video_mode(mode); }
    [[noreturn]] void finish(int code) override {
        in->finish(code);
        __builtin_unreachable();
    }
};

namespace vcon {

// Thrown by the virtual backend's finish(): the program run ends here.
struct Exit {
    int code;
};

struct Tone {
    int divisor;     // as given to con_tone
    uint32_t ticks;  // how long it sounded, in virtual ticks
};

struct State {
    std::deque<uint8_t> keys;
    uint32_t now = 12 * 65543;  // ticks since midnight (about noon)
    int year = 2026, month = 12, day = 22;
    bool disk_ok = true;
    uint64_t disk_avail = 40ull << 30, disk_total = 100ull << 30;
    int64_t memory = 1ll << 30;
    int mode = 3;
    int brk = 1;
    int end_signal = 0;  // a signal that asks the program to end, as noted
    std::vector<Tone> tones;
    int tone_divisor = 0;
    uint32_t tone_start = 0;
    std::string printed;
    bool printer_ok = true;
    long printer_fail_after = -1;  // a short write: only this many bytes in all are taken
    int presents = 0;
    // Called when the key queue runs dry; may queue more keys. Returning
    // false (or having no feeder) ends the input.
    std::function<bool()> feed;
    // Called after every key byte the program reads.
    std::function<void()> on_key;
};

// Installs a fresh virtual backend (clearing screen memory and all state).
void install();
State& state();

// Keys: a plain byte, an extended key (0 then scan code), typed text.
void key(uint8_t ch);
void ext(uint8_t scan);
void type(const std::string& text);

// Screen read-back; rows and columns count from 1.
std::string row(int r);                 // the 80 characters of row r
std::string text(int r, int c, int n);  // n characters from (r, c)
uint8_t attr(int r, int c);
uint8_t ch(int r, int c);
void cursor(int* row0, int* col0);  // 0-based hardware cursor
std::string dump();                 // the whole screen, one line a row

// Runs fn as a whole program would run; returns its exit code, or -1 when
// fn returned without ending the program.
int run(const std::function<void()>& fn);

}  // namespace vcon
