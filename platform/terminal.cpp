// The console over a real terminal, through ncursesw for output. Input is
// read from the terminal directly and decoded by KeyDecoder, so the program
// sees PC key pairs whatever the terminal sends. The backend the console
// sees, and the state its files share (term_internal.h).
#include <cstdlib>

#include "platform/term_internal.h"

namespace term {

Signals sigs;
Restore rest;
Screen scrn;
Input inp;
Printer prn;
Host host;

namespace {

class Terminal : public ConBackend {
public:
    void present() override { present_screen(); }
    bool kbhit() override { return poll_key(); }
    uint8_t getch() override { return next_key(); }

    bool wait_key(uint32_t ticks) override {
        present_screen();
        return pump(mono_ns() + ticks_to_ns(ticks), true);
    }

    void sleep(uint32_t ticks) override {
        present_screen();
        pump(mono_ns() + ticks_to_ns(ticks), false);
    }

    uint32_t ticks() override { return host_ticks(); }
    void date(int* y, int* m, int* d) override { host_date(y, m, d); }
    bool disk_free(uint64_t* avail, uint64_t* total) override { return host_disk_free(avail, total); }
    int64_t free_memory() override { return host_free_memory(); }
    void tone(int divisor) override { host_tone(divisor); }

    bool prn_open() override { return printer_open(); }
    bool prn_write(const uint8_t* data, size_t n) override { return printer_write(data, n); }
    void prn_close() override { printer_close(); }

    int get_break() override { return inp.brk_at_start; }

    void set_break(int on) override {
        inp.break_on = on != 0;
        if (rest.active) apply_modes();
    }

    int end_signal() override { return sigs.ending; }
    int video_mode() override { return scrn.mode; }
    void set_video_mode(int m) override { scrn.mode = m; }

    [[noreturn]] void finish(int code) override {
        printer_close();
        // A terminal without a second screen keeps this last screen, the
        // outcome on its bottom row.
        bool shown = false;
        if (!sigs.ending && rest.active) {
            present_screen();
            shown = !scrn.alt_screen && !scrn.too_small;
        }
        leave_screen_below();
        restore_terminal();
        hand_back(shown);
        std::exit(code);
    }
};

Terminal the_terminal;

}  // namespace

ConBackend* backend() { return &the_terminal; }

}  // namespace term
