// Temporary files of the commands that an ending signal must not leave
// behind: their names are kept where a signal handler can reach them.
#pragma once

// Keeps path (at most two at a time) until scratch_drop; a name that does
// not fit is not kept.
void scratch_keep(const char* path);
void scratch_drop(const char* path);

// An ending signal removes the kept files, then ends the process by that
// signal; a file-size limit makes the write fail instead of ending it.
void scratch_guard();
