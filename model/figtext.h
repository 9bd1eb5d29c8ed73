// Internal to the page and workbook writers: the text forms of figures.
#pragma once
#include <string>

// A figure as the screens show it ("%8.0f" when whole, else "%8.2f"; an
// infinity, a NaN or a wider text in a form of at most 9 characters),
// without the leading blanks.
std::string figtext(float v, bool whole);

// A percent figure as the growth report shows it, without leading blanks.
std::string pcttextof(float v);
