// The entry of the workbook module, found by name when it is loaded.
#include "report/report.h"

extern "C" int kv_writexlsx(const std::vector<Report>& reps, FILE* out) { return writexlsx(reps, out); }
