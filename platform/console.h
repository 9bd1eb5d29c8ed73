// The console operations the kit relies on: an 80 x 25 cell screen, a
// hardware cursor, one-byte keys with the PC extended-key rule, an 18.2 Hz
// tick, the date, disc and memory figures, a tone, a line printer and exit.
//
// Two backends provide them: the terminal (ncursesw) and the virtual one,
// in memory, for tests. The kit cannot tell them apart.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int CON_ROWS = 25;
constexpr int CON_COLS = 80;

// Screen memory: (character in code page 437, attribute byte) per cell,
// row-major from the top-left. The kit writes it directly; it becomes
// visible whenever the program waits.
extern uint8_t con_screen[CON_ROWS * CON_COLS * 2];

// Ticks per second of the PC clock.
constexpr double CON_TICK_HZ = 1193182.0 / 65536.0;

// Exit code used when the input ends (a terminating signal n ends the
// program with 128 + n).
constexpr int CON_EXIT_EOF = 1;
// Exit code of a failed allocation that no handler took (see con_on_no_memory).
constexpr int CON_EXIT_NO_MEMORY = 204;

class ConBackend {
public:
    virtual ~ConBackend() = default;
    // Makes con_screen and the hardware cursor visible.
    virtual void present() = 0;
    // True when a key byte is waiting; never blocks.
    virtual bool kbhit() = 0;
    // Next key byte (PC pairs: 0 then a scan code). Blocks; at the end of
    // input it ends the program through con_exit(CON_EXIT_EOF).
    virtual uint8_t getch() = 0;
    // Sleeps until a key byte is waiting or `ticks` have passed.
    virtual bool wait_key(uint32_t ticks) = 0;
    // Sleeps `ticks`, whatever is typed meanwhile.
    virtual void sleep(uint32_t ticks) = 0;
    // Ticks since midnight, local time.
    virtual uint32_t ticks() = 0;
    virtual void date(int* year, int* month, int* day) = 0;
    // Free and total bytes of the current directory's filesystem.
    virtual bool disk_free(uint64_t* avail, uint64_t* total) = 0;
    virtual int64_t free_memory() = 0;
    // 0 stops the tone; otherwise starts 1193182 / divisor Hz.
    virtual void tone(int divisor) = 0;
    // The printer: opened for appending, then each page handed over in one
    // piece, so pages of two programs never mix. False on any failure: no
    // printer, a refused or short write, or a device that takes nothing
    // within its time-out.
    virtual bool prn_open() = 0;
    virtual bool prn_write(const uint8_t* data, size_t n) = 0;
    virtual void prn_close() = 0;
    // Break checking (the terminal's signal keys).
    virtual int get_break() = 0;
    virtual void set_break(int on) = 0;
    // The signal that has asked the program to end and not yet been acted
    // on, or 0.
    virtual int end_signal() { return 0; }
    // 3 colour text, 7 monochrome.
    virtual int video_mode() = 0;
    virtual void set_video_mode(int mode) = 0;
    // Ends the process (or, for tests, the program run) with `code`,
    // after the exit check has run.
    [[noreturn]] virtual void finish(int code) = 0;
};

void con_set_backend(ConBackend* b);
ConBackend* con_backend();

// The hardware cursor, 0-based screen row and column.
void con_cursor(int row, int col);
void con_get_cursor(int* row, int* col);
void con_cursor_shape(int start, int end);

int con_video_mode();
void con_set_video_mode(int mode);

// The console's own clear: every cell blank in the attribute at the cursor,
// cursor to the top-left corner.
void con_clear();

bool con_kbhit();
uint8_t con_getch();
bool con_wait_key(uint32_t ticks);
void con_sleep(uint32_t ticks);
uint32_t con_ticks();
void con_date(int* year, int* month, int* day);
bool con_disk_free(uint64_t* avail, uint64_t* total);
int64_t con_free_memory();
void con_tone(int divisor);
bool con_prn_open();
bool con_prn_write(const uint8_t* data, size_t n);
void con_prn_close();
int con_get_break();
void con_set_break(int on);

// For work that reads no key for a while (a file read or save): true when a
// signal has asked the program to end; con_poll_end then ends it at once,
// with the exit code the next key read would give (128 + the signal).
bool con_end_asked();
void con_poll_end();
// That signal's number, or 0.
int con_end_signal();

// Ctrl-Break: the backend calls this handler from normal context (never
// inside a signal handler) at the next key poll, then delivers the key pair
// 0, 0.
void con_on_break(int (*handler)());
int con_call_break_handler();

// A failed allocation (operator new) anywhere ends the program through this
// handler, called in normal context once the console has set aside the
// memory an orderly end needs; it must not return. Without one the console
// puts the terminal back, says so on standard error and ends with
// CON_EXIT_NO_MEMORY.
void con_on_no_memory(void (*handler)());
void con_call_no_memory();

// The user asked to end the program while the screen could not be shown
// (the terminal too small for it, a notice in its place): Alt-X or an
// interrupt. The backend calls this handler from normal context at a key
// poll; it ends the program, and without one con_exit(0) does.
void con_on_leave(void (*handler)());
[[noreturn]] void con_call_leave_handler();

// The run-time's at-exit list: one function, run by con_exit before the
// backend ends the program.
void con_atexit(void (*fn)());
// The line that tells how the program ended (the bottom-row outcome or the
// exit-check warning); the terminal backend repeats it on standard output
// once the terminal is back to a normal screen of its own (where the
// terminal has no second screen, the last screen stays with the line on it).
void con_outcome(const char* line);
const char* con_outcome_text();
[[noreturn]] void con_exit(int code);

// Backend selection for the real program: the terminal. On failure (not a
// terminal, unknown TERM) writes one line on standard error and exits 202.
void con_use_terminal();
