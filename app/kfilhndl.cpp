// Title lines of the data files. Line ends are CR LF whatever the host.
#include <cstdio>

#include "model/model.h"

int header(const char* hname) { return std::fprintf(sfile, "%s FILE \r\n", hname); }

int gheader(const char* hname) { return std::fprintf(lfile, "%s FILE \r\n", hname); }
