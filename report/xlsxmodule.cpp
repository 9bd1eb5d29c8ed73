// The entry of the workbook module, found by name when it is loaded.
#include "report/report.h"

extern "C" const RepStream* kv_xlsxstream() { return &xlsxstream; }
