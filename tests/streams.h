// The writers' streams run over a list of reports, as the command runs
// them over its files.
#pragma once
#include <cstdio>
#include <vector>

#include "report/report.h"

// Begin, one per report, then the end, which comes after a failed step too
// (with a count of 0, so that a workbook drops what it had made); 0, or -1
// when a step failed.
inline int streamed(const RepStream& s, const std::vector<Report>& reps, FILE* out) {
    int bad = s.begin(out);
    int i = 0;
    for (const Report& r : reps) bad |= s.one(r, i++, out);
    return s.end(out, bad ? 0 : i) != 0 || bad ? -1 : 0;
}
