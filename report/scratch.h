// Temporary files of the commands that an ending signal must not leave
// behind: their names are kept where a signal handler can reach them.
#pragma once

// Keeps path, or name in directory dir (at most two files at a time), until
// scratch_drop; a name that does not fit is not kept. A relative path is
// taken in the current directory of the moment a signal comes.
void scratch_keep(const char* path);
void scratch_keepat(int dir, const char* name);
void scratch_drop(const char* path);

// An ending signal removes the kept files, then ends the process by that
// signal; a file-size limit makes the write fail instead of ending it.
void scratch_guard();

// Holds the ending signals back (true) until released (false), so that a
// step that names a file is not cut off halfway.
void scratch_hold(bool hold);
