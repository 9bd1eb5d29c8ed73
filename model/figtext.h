// Every text form of a figure, for the screens and the reports alike.
#pragma once
#include <cstddef>
#include <string>

// The screens' forms: "%8.0f" and "%8.2f" in 8 cells, a wider value in an
// exponent form of at most 9 characters, an infinity as "inf" or "-inf".
void wholetext(char out[10], float dec);
void dectext(char out[10], float dec);
// A percent figure as the growth report shows it, at most 9 characters.
void pcttext(char* out, size_t n, double v);
// A table value as an 8-character entry field shows it (out: 9 bytes).
void fillfld(char* out, float v);

// The same forms as strings (blanks kept), and a text without the blanks
// before and after it.
std::string wholeform(float v);
std::string decform(float v);
std::string pctform(double v);
std::string trimmed(const std::string& s);
// A text of a value that rounds to zero without its minus sign ("-0.00" is
// "0.00"): no report shows a negative zero. Any other text as it stands.
std::string unsignedzero(std::string text);

// A figure as the screens show it ("%8.0f" when whole, else "%8.2f"; an
// infinity, a NaN or a wider text in a form of at most 9 characters),
// without the leading blanks.
std::string figtext(float v, bool whole);

// A percent figure as the growth report shows it, without leading blanks.
std::string pcttextof(float v);

// A value at full single (or double) precision, the shortest text that
// reads back as it, without an exponent where that needs fewer than 10
// digits ("inf", "-inf", "nan" for those): the machine-readable form.
std::string numtext(float v);
std::string numtext(double v);
// The same written at b, which has room for NUMROOM characters; the end.
constexpr int NUMROOM = 64;
char* numchars(char* b, float v);
char* numchars(char* b, double v);
