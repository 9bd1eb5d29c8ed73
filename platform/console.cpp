#include "platform/console.h"

#include <cstdlib>
#include <cstring>
#include <string>

uint8_t con_screen[CON_ROWS * CON_COLS * 2];

namespace {
ConBackend* backend = nullptr;
int cur_row = 0, cur_col = 0;
int (*break_handler)() = nullptr;
void (*no_memory_handler)() = nullptr;
void (*leave_handler)() = nullptr;
void (*exit_fn)() = nullptr;
std::string outcome;
bool exiting = false;
}  // namespace

void con_set_backend(ConBackend* b) {
    backend = b;
    cur_row = cur_col = 0;
    break_handler = nullptr;
    no_memory_handler = nullptr;
    leave_handler = nullptr;
    exit_fn = nullptr;
    outcome.clear();
    exiting = false;
}
ConBackend* con_backend() { return backend; }

void con_cursor(int row, int col) {
    cur_row = row;
    cur_col = col;
}
void con_get_cursor(int* row, int* col) {
    *row = cur_row;
    *col = cur_col;
}
void con_cursor_shape(int, int) {}

int con_video_mode() { return backend->video_mode(); }
void con_set_video_mode(int mode) { backend->set_video_mode(mode); }

void con_clear() {
    int r = cur_row < 0 || cur_row >= CON_ROWS ? 0 : cur_row;
    int c = cur_col < 0 || cur_col >= CON_COLS ? 0 : cur_col;
    uint8_t attr = con_screen[(r * CON_COLS + c) * 2 + 1];
    for (int i = 0; i < CON_ROWS * CON_COLS; ++i) {
        con_screen[i * 2] = ' ';
        con_screen[i * 2 + 1] = attr;
    }
    cur_row = cur_col = 0;
}

bool con_kbhit() { return backend->kbhit(); }
uint8_t con_getch() { return backend->getch(); }
bool con_wait_key(uint32_t ticks) { return backend->wait_key(ticks); }
void con_sleep(uint32_t ticks) { backend->sleep(ticks); }
uint32_t con_ticks() { return backend->ticks(); }
void con_date(int* y, int* m, int* d) { backend->date(y, m, d); }
bool con_disk_free(uint64_t* a, uint64_t* t) { return backend->disk_free(a, t); }
int64_t con_free_memory() { return backend->free_memory(); }
void con_tone(int divisor) { backend->tone(divisor); }
bool con_prn_open() { return backend->prn_open(); }
bool con_prn_write(const uint8_t* data, size_t n) { return backend->prn_write(data, n); }
void con_prn_close() { backend->prn_close(); }
int con_get_break() { return backend->get_break(); }
void con_set_break(int on) { backend->set_break(on); }
// Callable before a backend is chosen: nothing has asked yet.
bool con_end_asked() { return con_end_signal() != 0; }
int con_end_signal() { return backend ? backend->end_signal() : 0; }
void con_poll_end() {
    if (con_end_asked()) con_exit(128 + backend->end_signal());
}

void con_on_break(int (*handler)()) { break_handler = handler; }
int con_call_break_handler() { return break_handler ? break_handler() : 0; }

void con_on_no_memory(void (*handler)()) { no_memory_handler = handler; }
void con_call_no_memory() {
    if (no_memory_handler) no_memory_handler();
}

void con_on_leave(void (*handler)()) { leave_handler = handler; }
void con_call_leave_handler() {
    if (leave_handler) leave_handler();
    con_exit(0);
}

void con_atexit(void (*fn)()) { exit_fn = fn; }
void con_outcome(const char* line) { outcome = line ? line : ""; }
const char* con_outcome_text() { return outcome.c_str(); }

void con_exit(int code) {
    // The exit check writes its line first; only then is the console put back.
    if (!exiting) {
        exiting = true;
        if (exit_fn) exit_fn();
    }
    backend->finish(code);
    std::abort();  // finish never returns
}
