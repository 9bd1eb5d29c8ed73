// The formula language of the table of figures: numbers, names of the
// statements' and the growth table's values, operators and functions. A
// formula is compiled once to postfix code, which one evaluator computes and
// one printer writes as a spreadsheet formula.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// ------------------------------------------------------------ the language
//
// A formula holds numbers (2, 6.56), names, + - * / and parentheses, with
// the usual precedence and evaluated left to right; and
//   Q(a;b)          a/b, or 0 when b is 0 (the ratio rule);
//   U(a;b)          a/b, or undefined (NaN; an #N/A cell) when b is 0;
//   IF(n="L";a;b)   a when the letter that name n holds is L (either case);
//   ABS(a)          the size of a;
//   POS(a)          1 when a is above 0, else 0 (a score's signal);
//   HELD(a)         1 when a is defined, else 0; N(a) a, or 0 when undefined
//                   (a score that counts the signals a file allows);
//   PREV(n), YEAR1(n)  a growth row's value in the year before, in Year1; a
//                   further figure's name in the period before.
// A name alone is the value of the same period (or year).

// What a name stands for.
enum class Src : unsigned char {
    line,    // typed statement line, index in the data file's order
    total,   // index in tottab
    ratio,   // index in ratiofig
    sint,    // the short-term interest rate, in percent
    lint,    // the long-term interest rate, in percent
    factor,  // the annualising factor
    kind,    // the set-up's letter of the kind of period
    grow,    // growth table row (GrowRow)
    fig,     // further figure, index in figtable()
};
enum class When : unsigned char { same, prev, year1 };
struct Ref {
    Src src;
    int index;
    When when;
};

// A compiled formula, in postfix order.
struct Node {
    // Each one's row in the operator table (language.cpp) says how it reads,
    // computes and prints; NOPS is their number.
    enum Op : unsigned char {
        NUM,
        REF,
        ISLETTER,
        ADD,
        SUB,
        MUL,
        DIV,
        QUOT0,
        QUOTNAN,
        IF,
        ABS,
        POS,
        HELD,
        ORZERO,
        NOPS
    } op;
    Ref ref;          // REF, ISLETTER; NUM: index, its decimals as written
    long double num;  // NUM; ISLETTER: the letter's code
};
using Code = std::vector<Node>;

// Finds a name's reference; false for a name it does not know.
using Resolver = bool (*)(std::string_view name, When when, Ref& out);
// Compiles text; an empty Code and a reason in *error for a formula that
// does not read.
Code compile(const char* text, Resolver resolve, std::string* error = nullptr);

// The values an evaluation reads.
struct Values {
    virtual long double value(const Ref& ref) const = 0;

protected:
    ~Values() = default;
};
// The formula's value in extended precision (rounding is the caller's).
// strict: every quotient by zero, or by a divisor that is no finite
// number, is undefined, Q's too (the further analysis's rule).
long double evaluate(const Code& code, const Values& values, bool strict = false);

// The cell references a printed formula uses.
struct Cells {
    virtual std::string cell(const Ref& ref) const = 0;

protected:
    ~Cells() = default;
};
// The formula as a spreadsheet formula (without the leading '='), its
// grouping kept by parentheses so that it computes in the same order.
// strict: Q divides plainly, so that its zero divisor is the cell's error.
std::string spreadsheet(const Code& code, const Cells& cells, bool strict = false);
