// Ctrl-Break and critical device errors: neither ends the program.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

int tkwbrk() {
    // On the PC a break that DOS caught was echoed as "^C": the handler
    // scrolled back what the echo scrolled on the last row, or noted the
    // break on the message line. A terminal echoes nothing, and its break
    // always reaches the key reader as the terminate question, so the screen
    // is left as Alt-X finds it; a note here would stand in for that
    // question on the message line, or outlive it.
    return 1;
}

int tkwerror(uint16_t errcode, uint16_t devword) {
    if (!(devword & 0x8000)) {
        errno = (errcode % 256) + 19;
        return 3;
    }
    char text[40];
    std::snprintf(text, sizeof text, "Ignored DOS error is %X", (unsigned)devword);
    disp_err(text, 432);
    idleloop(36);
    return 0;
}
