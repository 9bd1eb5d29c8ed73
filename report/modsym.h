// The commands' optional modules (the workbook writer, import): shared
// objects beside korvanta-cli, loaded only when a command needs one.
#pragma once
#include <string>

// The entry named entry of module (its file name, "korvanta-xlsx.so"),
// found beside korvanta-cli in the build tree and in libexec when
// installed, the module loaded on first use. nullptr when it cannot be
// had, with the reason in why ("no " + what + " in " + the module's path
// when the loader gives none). No room to map the module throws
// std::bad_alloc, a shortage like any other.
void* modsym(const char* module, const char* entry, const char* what, std::string& why);
