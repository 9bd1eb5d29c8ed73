// A statement line's fields and a total's figures across the periods in use.
#include "app/app.h"

void reprompt(LineItem& inch, int len, int yput) {
    for (int t = 0; t < periods(); ++t) promptamt(inch.t[t], len, yput, stmtcol(t));
}

void reflput(int yput, const YearTotals& flash) {
    for (int t = 0; t < periods(); ++t) flput(yput, stmtcol(t), flash.v[t]);
}
