// The orderly end of the program, and the exit check that catches an end
// which bypassed it.
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "platform/console.h"

namespace {

const char FATAL[] = "FATAL ERROR - Record this code";

// The pauses of an ending read no key: a key typed ahead must not start the
// terminate query (whose yes would turn a fatal end into exit code 0), and a
// start-up failure may come before the kit can read keys at all.
void end_pause() { con_sleep(40); }

}  // namespace

void goodbye(int code) {
    bool start_up_failure = code >= 202 && code <= 205;
    if (start_up_failure) {
        std::printf("\n** %s **\n\n", FATAL);
        std::fflush(stdout);
    } else {
        for (int i = 5; i < MAXFILES && i < _RFILES_N; ++i) {
            RECFILE& f = _RFILES[i];
            if (f.name[0] == 0 || f.mode < 'A' || f.mode > 'Z' || !f.stream) continue;
            std::fclose(f.stream);
            f.stream = nullptr;
        }
        char outcome[64];
        if (code != 0) {
            warble(4000);
            set_clr(ER_CODE, blink);
            end_pause();
            warble(2500);
            std::snprintf(outcome, sizeof outcome, "%s - #%4.4d ", FATAL, code);
        } else {
            set_clr(ER_CODE, high);
            std::snprintf(outcome, sizeof outcome, "%s", " Normal end to this program.           ");
        }
        scrn_map(outcome, SCRN_LEN, 1);
        con_outcome(outcome);
    }
    con_set_break(_brkflag);
    con_cursor(SCRN_LEN - 1, 40);
    // Streams are flushed, not closed: the console still needs standard
    // output to put itself back.
    std::fflush(nullptr);
    if (code != 0) end_pause();
    xgoodbye = 1;
    if (!start_up_failure) {
        set_clr(SCREEN_CODE, low);
        warble(0);
    }
    if (_MODE_SAVED && con_video_mode() != EGA_SCRN) con_set_video_mode(EGA_SCRN);
    con_exit(code & 0xFF);
}

void exit_check() {
    if (xgoodbye) return;
    char warning[80] = "Program exit without using 'goodbye' function";
    // A signal that asked the program to end says so: nothing went wrong.
    if (int sig = con_end_signal())
        std::snprintf(warning, sizeof warning, "Program ended by signal %d (%s)", sig, strsignal(sig));
    set_clr(FIRST_WINDOW_CODE, blink);
    scrn_map(warning, SCRN_LEN - 1, 20);
    con_outcome(warning);
}
