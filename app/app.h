// The application: program-wide financial data, the growth table, and the
// screens, helpers and file routines that work on them.
#pragma once
#include <cstdio>

// ------------------------------------------------------------ data model

struct LineItem {
    char t[3][10];  // typed text per period: 0 present year, 1 year 2, 2 year 3
};

struct YearTotals {
    float v[3];
};

// The 27 statement lines, in the data file's order.
extern LineItem cash, marksec, accrec, doubtacc, inventory, prepaidex, other, proppleq, accdep,
    invsub, notes, accountpay, accrued, liother, longdebt, othlong, commonst, retained, grossale,
    goodcost, operate, deprec, intexpen, inctax, divcash, curldeb, otherex;

// The 13 computed totals.
extern YearTotals netaccrec, totcuras, netprop, totnoncur, totalas, totalculi, totstockeq,
    totliabeq, margross, beforein, earnbef, earnaft, ernafdiv;

extern char re[3];
extern char report[3];
extern int rep;
extern int mult;
extern char sint[10];
extern char lint[10];
extern char inorf[3];
extern char nodat[3];
extern char fnamee[8];
extern char repeater[3];
extern char redoit[2];

// File names (file names and delimited fields).
extern char gnamee[8];
extern char strg1[10];
extern char strg2[10];
extern char vfile[10];
extern char gfile[10];
extern FILE* sfile;
extern FILE* lfile;

// The growth table: 26 rows by 5 years.
extern float grow[26][5];
extern char slcdata[3];
extern char inyrs[3];
extern char ingin[9];

// The one amount conversion: decimal, locale-independent, "no number" is 0.
double amount(const char* text);
// Rounds an extended-precision sum once to single precision; a value beyond
// the single-precision range becomes an infinity of its sign.
float tofloat(long double v);
// The number of periods a text announces (its whole number, held to 1..3):
// the one rule of the assets screen and of the data file's writer and reader.
int repof(const char* text);
// The 27 statement lines in the data file's order.
extern LineItem* const fileorder[27];

// For tests: every application variable back to its initial value.
void app_reset();

// ------------------------------------------------------------ operations

// Program entry (the body of main, testable), title screen, menus.
int app_main();
int intro();
int buscontrol();
int secontrol();

// Screen field helpers.
int tput(int y, int x, const char* text);
int flput(int y, int x, float dec);
int fldput(int y, int x, float dec);
int prompt(char* data, int max_len, int row, int col);
// As prompt; true when the field was left with a text other than the one
// it showed on entry.
bool promptch(char* data, int max_len, int row, int col);
void reprompt(LineItem& inch, int len, int yput);
void reflput(int yput, const YearTotals& flash);
void mess();

// Statements.
int finstrt();
int finfil();
int redo();
int prassets();
int prliabilities();
int princome();

// File names and fields.
int strup(char* string);
int appndstr(const char* string1, char* string2);
char* strfld(const char* from_rec, int fld_num, char* to_str);
int filenam();
int cfilenam();
// False for a name the file system must not be given: empty, or holding
// '/', a backslash, a control byte or a byte above 127.
bool fileok(const char* name);

// Data files.
int header(const char* hname);
int finsav();
int opneeds();
int gheader(const char* hname);
int growsav();
int gopneeds();

// Ratios and growth.
int prratio();
int doratio();
int growth();
int grchek();
int yrmult();
int grproj();
int prgrowth();
// The ratio table of the periods in use (the rest 0).
void calcrat(float ratio[17][3]);
// A percent figure as the growth report shows it, at most 9 characters.
void pcttext(char* out, size_t n, float v);
// A table value as an 8-character entry field shows it (out: 9 bytes).
void fillfld(char* out, float v);
