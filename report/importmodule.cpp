// The entries of the import module, found by name when it is loaded.
#include "report/import.h"

extern "C" int kv_cmdimport(int argc, char** argv) { return cmdimport(argc, argv); }

extern "C" void kv_importhelp(FILE* f) { importhelp(f); }
