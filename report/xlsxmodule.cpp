// The entry of the workbook module, found by name when it is loaded.
#include "report/anxlsx.h"
#include "report/compare.h"
#include "report/report.h"
#include "report/trend.h"

extern "C" const RepStream* kv_xlsxstream() { return &xlsxstream; }

extern "C" int kv_peerxlsx(const Peers* p, FILE* out) { return peerxlsx(*p, out); }

extern "C" const char* kv_xlsxwhy() { return xlsxwhy(); }
extern "C" int kv_trendxlsx(const std::vector<Trend>* ts, FILE* out) { return trendxlsx(*ts, out); }
