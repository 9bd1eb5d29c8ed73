// Today's date as a date record.
#include "kit/kit.h"
#include "platform/console.h"

void dateread(DateRec* rec) {
    int year, month, day;
    con_date(&year, &month, &day);
    rec->year = (int8_t)(year - 1980);
    rec->month = (int8_t)month;
    rec->day = (int8_t)day;
}
