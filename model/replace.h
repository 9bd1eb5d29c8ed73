// A file replaced whole, for the program's save and the commands' output.
//
// The new bytes go to a temporary file in the file's own directory that has
// no name where the file system allows (so a run cut off, even by SIGKILL,
// leaves nothing); only once they are complete and on the disc is the file
// named "<name>.<process id>-<n>.tmp" and renamed over the old one, and the
// directory synced. Where such a file cannot be made, the temporary file is
// named that way from the start. A temporary file holds a lock for as long
// as its run lasts; the next replacement of that name removes those whose
// lock no process holds. The new file keeps the old one's permission bits
// and, where the process may set them, its owner and group; a new file gets
// the usual mode under the umask.
#pragma once
#include <sys/stat.h>

#include <string>

struct Replacement {
    int dir = -1;      // the directory (AT_FDCWD: the current one), not owned
    std::string name;  // the file's name in dir
    int fd = -1;       // the temporary file, open for writing
    std::string tmp;   // its name in dir; "" while it has none
};

enum ReplaceResult { REPLACED, REPLACE_NOCREATE, REPLACE_NOWRITE, REPLACE_NORENAME, REPLACE_EXISTS };

// Makes the temporary file for name in dir. old: the file being replaced,
// whose mode and owner the new one takes, or nullptr for a new file. False
// (errno set) when it cannot be made.
bool replace_begin(Replacement& r, int dir, const char* name, const struct stat* old);

// Puts the complete temporary file in the old one's place and closes it;
// anything but REPLACED leaves the old file as it was (errno set).
ReplaceResult replace_commit(Replacement& r);

// The same for a file that must not exist yet: linked in under its name,
// never over another file, so that of many runs racing for one name
// exactly one writes it. REPLACE_EXISTS (errno EEXIST) when the name is
// taken, and nothing changed.
ReplaceResult replace_commit_new(Replacement& r);

// Drops the temporary file; the old file stays as it was.
void replace_abort(Replacement& r);

// True for the temporary name of a replacement of name,
// "<name>.<digits>-<digits>.tmp".
bool replace_tmpname(const char* entry, const char* name);
