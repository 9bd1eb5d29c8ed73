// The commands' optional modules (the workbook writer, import): shared
// objects beside korvanta-cli, loaded only when a command needs one.
#pragma once
#include <string>

// The table of module (its file name, "korvanta-xlsx.so"), from its entry
// (report/modapi.h), found beside korvanta-cli in the build tree and in
// libexec when installed, the module loaded on first use; table is the
// size of the table the host expects. nullptr when it cannot be had, with
// the reason in why in one line: the loader's, "no " + what + " in " + the
// module's path when the loader gives none, or the interface versions (or
// the sizes of a structure) of the module and of korvanta-cli when they
// differ. No room to map the module throws std::bad_alloc, a shortage like
// any other.
const void* modload(const char* module, const char* entry, const char* what, unsigned table, std::string& why);

// A status of a module's function (KVMOD_*) back on the host's side: a
// shortage throws std::bad_alloc; anything else that went wrong inside the
// module is said on standard error (naming what) and is -1.
int modstatus(int status, const char* what);
