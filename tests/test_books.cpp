// import of the books people keep, each made by its own program: GnuCash's
// books in both the forms it saves, written by its Python bindings, a
// ledger journal and a beancount file; every figure is checked against
// what the book's own program reports for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/importbook.h"
#include "pane.h"
#include "report/cli.h"
#include "reportjson.h"
#include "support.h"

namespace {

using nlohmann::json;

// GTEST_SKIP returns from the function it stands in, so this belongs in the body of a TEST; inside
// a helper it would leave only the helper and the test would go on. The text in `what` is streamed
// into the skip message.
#define SKIP_WITHOUT(cond, what) \
    if (!(cond)) GTEST_SKIP() << what

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Cents of an exact decimal text ("-123.4", "15000").
long long cents(const std::string& s) {
    // "-123.4" splits into "-123" and "4"; the fraction is padded to "40", and 123 * 100 + 40
    // gives 12340, turned to -12340. "15000" has no point, so its fraction becomes "00" and the
    // result is 1500000.
    size_t dot = s.find('.');
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    // A third decimal could only be dropped by the resize below, so it is reported as a failure
    // before the text is cut to two digits.
    EXPECT_LE(frac.size(), 2u) << s;
    frac.resize(2, '0');
    // The sign is read from the text, not from the number: the whole part of "-0.50" parses to 0,
    // which has no sign, and the amount would come out as 50 instead of -50.
    bool neg = !s.empty() && s[0] == '-';
    long long whole = std::llabs(std::atoll(s.substr(0, dot).c_str()));
    long long c = whole * 100 + std::atoll(frac.c_str());
    return neg ? -c : c;
}

// Cents as the figure import writes: its decimals fit in 8 characters.
double units(long long c) { return (double)c / 100; }

// ------------------------------------------------------------ GnuCash

const char* const FORMS[] = {"co.gnucash", "cox.gnucash"};  // SQLite, compressed XML

// The company's book in both forms, and what GnuCash gives for it.
struct Gnucash : Scratch {
    // Stays false when the bindings cannot be imported or either script run fails. Tests look at
    // it before they use `want`, which holds no figures in the first case.
    bool ok = false;
    json want;  // accounts: name: yyyy-12-31: balance, flow; totals: yyyy-12-31: Assets, ...
    // Scratch is built first, so the relative names below land in the scratch directory. The same
    // script writes the book twice, once per storage form, and prints the expected figures each
    // time. At the end the .json and .log files are removed, so that a test can compare files()
    // with the two books alone and notice anything an import leaves behind.
    explicit Gnucash(const std::string& variant = "") {
        if (shell(python() + " -c 'import gnucash'").code != 0) return;
        std::string script = shell_word(std::string(KV_SOURCE_DIR) + "/tests/fixtures/gnucashbook.py");
        std::string here = fs::current_path().string();
        // With the bindings there, a book they cannot write is a failure, not a skip.
        Ran sql = shell(python() + " " + script + " sqlite3://" + here + "/co.gnucash " + variant + " >want.json");
        Ran xml = shell(python() + " " + script + " xml://" + here + "/cox.gnucash " + variant + " >wantx.json");
        EXPECT_EQ(sql.code, 0) << sql.err;
        EXPECT_EQ(xml.code, 0) << xml.err;
        EXPECT_EQ(slurp("want.json"), slurp("wantx.json")) << "GnuCash gives the two forms of one book apart";
        ok = sql.code == 0 && xml.code == 0;
        // Parsing without exceptions turns unreadable output into a discarded value rather than
        // ending the test program; the exit codes and the comparison above report what went wrong.
        want = json::parse(slurp("want.json"), nullptr, false);
        // GnuCash leaves a log beside each book it wrote.
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().extension() == ".log" || e.path().extension() == ".json") fs::remove(e.path());
    }
    // Amounts come signed as GnuCash keeps them, debits positive and credits negative. The
    // account, the year end and `what` ("balance" or "flow") must all be in the JSON: `want` is
    // const here, and looking up a missing key in a const json object is undefined.
    long long figure(const std::string& account, const std::string& end, const char* what) const {
        return cents(want["accounts"][account][end][what].get<std::string>());
    }
};

// Each line of the shipped map, from the company's accounts: +1 a debit
// balance shown as it is, -1 a credit balance shown turned; flow lines sum
// the year's flow.
// as: the line's part in total assets (1 added, -1 taken off, 0 none).
struct Line {
    // The name under which values() finds the line in the report.
    const char* key;
    // True takes the year's flow of each account, false its balance at the year end.
    bool flow;
    int as;
    // Full account names with the sign each is multiplied by; several accounts add up to one line.
    std::vector<std::pair<const char*, int>> accounts;
};
// The keys have to be read by their accounts, not by their names: interest income is expected in
// "deprec", while the depreciation expense is part of "operate". Accumulated depreciation uses
// both signs: a balance of -1500 is shown as 1500 through the account's -1, then taken off total
// assets through `as`. Retained earnings have no entry because earned() works them out from
// several accounts.
const Line LINES[] = {
    {"cash",
     false,
     1,
     {{"Assets:Current Assets:Checking Account", 1},
      {"Assets:Current Assets:Savings Account", 1},
      {"Assets:Current Assets:Petty Cash", 1}}},
    {"accrec", false, 1, {{"Assets:Accounts Receivable", 1}}},
    {"proppleq", false, 1, {{"Assets:Fixed Assets:Equipment", 1}}},
    {"accdep", false, -1, {{"Assets:Fixed Assets:Accumulated Depreciation", -1}}},
    {"accountpay", false, 0, {{"Liabilities:Accounts Payable", -1}}},
    {"liother", false, 0, {{"Liabilities:Credit Card", -1}}},
    {"longdebt", false, 0, {{"Liabilities:Loans:Bank Loan", -1}}},
    {"commonst", false, 0, {{"Equity:Opening Balances", -1}}},
    {"grossale", true, 0, {{"Income:Sales", -1}}},
    {"deprec", true, 0, {{"Income:Interest Income", -1}}},
    {"goodcost", true, 0, {{"Expenses:Cost of Goods Sold", 1}}},
    {"operate", true, 0, {{"Expenses:Rent", 1}, {"Expenses:Depreciation", 1}, {"Expenses:Office Supplies", 1}}},
    {"intexpen", true, 0, {{"Expenses:Interest:Loan Interest", 1}}},
    {"inctax", true, 0, {{"Expenses:Taxes:Federal", 1}}},
};

// Retained earnings: those Close Book moved to equity, and those of the
// years not closed, the income and expense accounts' balances.
long long earned(const Gnucash& b, const std::string& end) {
    // Retained earnings carry a credit balance, negative in GnuCash, so the sign is turned. The
    // loop then subtracts the balances of income and expenses: an income balance of -900 adds 900,
    // an expense balance of 400 takes 400 off. Balances are used, not flows, so the earnings of
    // several unclosed years add up. A closed year has left these accounts already and is not
    // counted twice.
    long long c = -b.figure("Equity:Retained Earnings", end, "balance");
    for (const char* a : {"Income:Sales", "Income:Interest Income", "Expenses:Cost of Goods Sold", "Expenses:Rent",
                          "Expenses:Depreciation", "Expenses:Office Supplies", "Expenses:Interest:Loan Interest",
                          "Expenses:Taxes:Federal"})
        c -= b.figure(a, end, "balance");
    return c;
}

// The position of a date here is also the position of its figure in values(). The empty year 2023
// is left out because import makes no period of it by itself.
const char* const ENDS[] = {"2025-12-31", "2024-12-31", "2022-12-31"};  // the years holding transactions, newest first

}  // namespace

// Calls the reader directly, without running the program, so the table is checked before any map
// is applied to it. Each cell is held against the account's own figure, then the cells are added
// up and held against GnuCash's totals, which would show an account missing from the table.
TEST(ImportGnucash, EveryAccountIsTheBooksToTheCentInBothForms) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    for (const char* form : FORMS) {
        SCOPED_TRACE(form);
        std::string bytes = slurp(form), why;
        BookForm f = bookform(bytes);
        // Comparing the pointers is enough, since `form` is copied from an element of FORMS; the
        // same test picks names by form further down.
        EXPECT_EQ(f, form == FORMS[0] ? BOOK_GNUCASH_SQL : BOOK_GNUCASH_XML);
        Table t;
        std::vector<bool> held;
        std::vector<std::string> refused, said;
        ASSERT_TRUE(booktable(form, bytes, nullptr, f, 'A', t, held, refused, said, why)) << why;
        EXPECT_TRUE(refused.empty() && said.empty());
        // Every year from the first to the last, the empty 2023 among them.
        std::vector<std::string> heads;
        // Column 0 holds the account name and column 1 its type, so the periods start at column 2.
        // All later cell lookups add the same 2.
        for (size_t j = 2; j < t.rows[0].size(); ++j) heads.push_back(t.rows[0][j].text);
        EXPECT_EQ(heads, (std::vector<std::string>{"2022-12-31", "2023-12-31", "2024-12-31", "2025-12-31"}));
        // One flag per period column; the false one is 2023, which has a column although no
        // transaction falls in it.
        EXPECT_EQ(held, (std::vector<bool>{true, false, true, true}));
        // A row per account that holds splits, none for the placeholders
        // above them; the last row is the earnings not yet closed.
        EXPECT_EQ(t.rows.size(), 1 + b.want["accounts"].size() + 1);
        // Keys join the top account and the date, as in "Assets2022-12-31", so one map serves all
        // trees and years.
        std::map<std::string, long long> top;  // the sum of each top account's rows
        // The bound r + 1 stops before the last row, which is no account and has nothing to look
        // up in `want`.
        for (size_t r = 1; r + 1 < t.rows.size(); ++r) {
            const std::string& name = t.rows[r][0].text;
            // This has to stop the test, as figure() may not be asked for a name that is not in
            // the JSON.
            ASSERT_TRUE(b.want["accounts"].contains(name)) << name;
            BookSum::Account a;
            // Turns the type text of column 1 into the two flags used below: whether the row shows
            // flows, and whether it is a credit account with its sign turned.
            booktype(t.rows[r][1].text, a);
            for (size_t j = 0; j < heads.size(); ++j) {
                long long got = cents(t.rows[r][2 + j].text);
                // Credit accounts are shown turned in the table: a GnuCash balance of -500 is
                // expected as 500. For the tree sums the sign is turned back, so that they add up
                // debit positive as GnuCash's totals do. Flow rows stay out of these sums, since
                // they hold a year's movement and not a balance.
                long long gnc = b.figure(name, heads[j], a.flow ? "flow" : "balance");
                EXPECT_EQ(got, a.credit ? -gnc : gnc) << name << " " << heads[j];
                if (!a.flow) top[name.substr(0, name.find(':')) + heads[j]] += a.credit ? -got : got;
            }
        }
        // For the last row, earned() begins with the negated balance of the retained earnings
        // account; adding that balance again cancels it and leaves only the earnings no closing
        // has moved yet.
        for (size_t j = 0; j < heads.size(); ++j) {
            const std::string& h = heads[j];
            // GnuCash's own totals of each tree, placeholders and all.
            for (const char* name : {"Assets", "Liabilities", "Equity"})
                EXPECT_EQ(top[name + h], cents(b.want["totals"][h][name].get<std::string>())) << name << " " << h;
            // The earnings not closed: retained earnings less those booked.
            EXPECT_EQ(cents(t.rows.back()[2 + j].text),
                      earned(b, h) + b.figure("Equity:Retained Earnings", h, "balance"));
        }
    }
}

// Goes through the whole program: import, the shipped map and the saved statement. The figures
// expected are built from GnuCash's numbers and LINES, so a change to the shipped map needs the
// same change in LINES.
TEST(ImportGnucash, EveryLineAndTotalIsTheBooksInBothForms) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    for (const char* form : FORMS) {
        SCOPED_TRACE(form);
        Ran r =
            korvanta(std::string("import ") + form + " -n " + (form == FORMS[0] ? "sql" : "xml") + " --rates 6,7.5");
        ASSERT_EQ(r.code, 0) << r.err << r.out;
        EXPECT_NE(r.out.find(": Year 3 (2022-12-31): balanced"), std::string::npos) << r.out;
        json f = reportjson(form == FORMS[0] ? "sql" : "xml");
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(ENDS[t]);
            double assets = 0;
            for (const Line& l : LINES) {
                // The accounts are added in whole cents and divided once at the end. This keeps
                // the sum exact, and the resulting double can be compared for equality with the
                // one read from the report.
                long long c = 0;
                for (const auto& [a, sign] : l.accounts) c += sign * b.figure(a, ENDS[t], l.flow ? "flow" : "balance");
                EXPECT_EQ(values(f, l.key)[(size_t)t], units(c)) << l.key;
                assets += l.as * units(c);
            }
            EXPECT_EQ(values(f, "retained")[(size_t)t], units(earned(b, ENDS[t])));
            // The total of the lines as held, in the program's single precision.
            EXPECT_FLOAT_EQ((float)values(f, "totalas")[(size_t)t], (float)assets);
            // The checks above measure the report against LINES only. This one measures LINES
            // against GnuCash's own total, so an asset account forgotten in the table appears as a
            // gap.
            EXPECT_NEAR(assets, (double)cents(b.want["totals"][ENDS[t]]["Assets"]) / 100, 2.5);
            // Both sides of the balance sheet have to meet: the total of liabilities and equity is
            // held against the same sum of asset lines.
            EXPECT_FLOAT_EQ((float)values(f, "totliabeq")[(size_t)t], (float)assets);
        }
    }
    // A statement file is named by its name in capitals, padded to four characters, and "61". The
    // first nine characters inside it carry that name too, as in "TM   FILE", and are cut off so
    // that two statements saved under different names can be compared byte for byte.
    EXPECT_EQ(slurp("SQL 61").substr(9), slurp("XML 61").substr(9));
    // From standard input a book is read from memory, to the same figures.
    for (const char* form : FORMS) {
        // The second round saves under the same name as the first, which is why --replace is
        // given.
        Ran r = korvanta(std::string("import - -n std --replace --rates 6,7.5 < ") + form);
        EXPECT_EQ(r.code, 0) << form << r.err;
        EXPECT_EQ(slurp("STD 61").substr(9), slurp("SQL 61").substr(9)) << form;
    }
}

// Covers both ways a period is chosen: by the transactions the book holds, and by name on the
// command line.
TEST(ImportGnucash, PeriodsAreTheYearsHoldingTransactionsOrAsNamed) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    // The empty year is no period unless it is named: then its balances
    // are the year before's, and it earned nothing.
    Ran r = korvanta("import co.gnucash -n e --periods 2023 --rates 6,7.5");
    ASSERT_EQ(r.code, 0) << r.err;
    json f = reportjson("e");
    // A balance carries over a year without transactions, so the receivables of 2023 must equal
    // those at the end of 2022.
    EXPECT_EQ(values(f, "accrec")[0], units(b.figure("Assets:Accounts Receivable", "2022-12-31", "balance")));
    EXPECT_EQ(values(f, "grossale")[0], 0);
    EXPECT_EQ(values(f, "retained")[0], units(earned(b, "2022-12-31")));
    // Quarters: the last three quarter ends that hold transactions.
    r = korvanta("import cox.gnucash -n q --kind Q --rates 6,7.5");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Present Year (2025-12-31)"), std::string::npos) << r.out;
    // The labels keep saying "Year 2" and "Year 3" when the periods are quarters; the date in
    // brackets is what tells them apart.
    EXPECT_NE(r.out.find("Year 2 (2025-09-30)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Year 3 (2025-06-30)"), std::string::npos) << r.out;
    EXPECT_EQ(reportjson("q")["period_kind"], "Q");
}

// The own map is laid over the shipped one and does not take its place: rent moves to "otherex",
// "operate" keeps its other two accounts, and "cash" is still filled though own.toml does not
// mention it.
TEST(ImportGnucash, AnOwnMapNarrowsTheShippedOne) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    // The pattern names an account type before the ">" and the account after it. It is written in
    // small letters while the account is "Expenses:Rent", so the test also relies on matching
    // without regard to case.
    spit("own.toml", "[lines]\notherex = [\"expense > expenses:rent\"]\n");
    Ran r = korvanta("import co.gnucash -n own -m own.toml --rates 6,7.5");
    ASSERT_EQ(r.code, 0) << r.err;
    json f = reportjson("own");
    EXPECT_EQ(values(f, "otherex")[0], units(b.figure("Expenses:Rent", ENDS[0], "flow")));
    // Rent must be gone from this line, or it would be counted twice.
    EXPECT_EQ(values(f, "operate")[0], units(b.figure("Expenses:Depreciation", ENDS[0], "flow") +
                                             b.figure("Expenses:Office Supplies", ENDS[0], "flow")));
    EXPECT_EQ(values(f, "cash")[0], units(b.figure("Assets:Current Assets:Checking Account", ENDS[0], "balance") +
                                          b.figure("Assets:Current Assets:Savings Account", ENDS[0], "balance") +
                                          b.figure("Assets:Current Assets:Petty Cash", ENDS[0], "balance")));
}

// The "foreign" variant of the book holds a euro account. The refusal has to name the account and
// both currencies, and no statement may be saved from the accounts that could be read.
TEST(ImportGnucash, AnAccountInAnotherCurrencyIsRefusedByName) {
    Gnucash b("foreign");
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    for (const char* form : FORMS) {
        Ran r = korvanta(std::string("import ") + form + " -n f");
        EXPECT_EQ(r.code, EXIT_FIGURE) << form << r.err;
        EXPECT_NE(r.err.find("account \"Assets:Current Assets:Euro Account\": holds EUR, not the book's currency USD"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(b.files(), (std::vector<std::string>{"co.gnucash", "cox.gnucash"}));
    }
}

// Each holder opens its book and then creates a marker file, so the markers prove that the books
// are open. It lets go when "release" appears, or after 600 waits of 0.05 seconds, about half a
// minute, so a test that fails early does not leave it running for good.
TEST(ImportGnucash, ABookOpenInGnucashIsReadAndLeftAsItIs) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    // GnuCash holds each book open, its lock taken, until told to let go.
    spit("hold.py",
         "import os, sys, time\n"
         "from gnucash import Session\n"
         "s = Session(sys.argv[1])\n"
         "open(sys.argv[2], 'w').close()\n"
         "for _ in range(600):\n"
         "    if os.path.exists('release'): break\n"
         "    time.sleep(0.05)\n"
         "s.end()\n");
    std::string here = fs::current_path().string();
    // The last "&" puts the whole group in the background, so the 0 checked here says only that it
    // was started, not that the books were opened. The redirection keeps the holders from holding
    // on to the output of this shell.
    ASSERT_EQ(shell("(" + python() + " hold.py sqlite3://" + here + "/co.gnucash held1 & " + python() +
                    " hold.py xml://" + here + "/cox.gnucash held2 & wait) >/dev/null 2>&1 &")
                  .code,
              0);
    ASSERT_TRUE(wait_for([] { return fs::exists("held1") && fs::exists("held2"); }, 60));
    for (const char* form : FORMS) {
        SCOPED_TRACE(form);
        // The bytes are taken while the book is already open, so the comparison after the import
        // shows a change made by reading it.
        std::string before = slurp(form);
        Ran r = korvanta(std::string("import ") + form + " -n " + (form == FORMS[0] ? "l1" : "l2") + " --rates 6,7.5");
        EXPECT_EQ(r.code, 0) << r.err;
        // An open book earns a notice on standard error and no refusal; the exit code stays 0.
        EXPECT_NE(r.err.find(std::string(form) + ": open in GnuCash"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(form), before);
    }
    // The lock still being there shows two things: GnuCash held the book during the imports, and
    // import did not remove a lock that belongs to another program.
    EXPECT_TRUE(fs::exists("cox.gnucash.LCK"));
    EXPECT_EQ(slurp("L1  61").substr(9), slurp("L2  61").substr(9));
    spit("release", "");
    // The lock goes away once the holder has ended its session. Waiting for it keeps the scratch
    // directory from being deleted under a program that is still writing there.
    EXPECT_TRUE(wait_for([] { return !fs::exists("cox.gnucash.LCK"); }, 60));
}

TEST(ImportBook, AMalformedBookIsRefusedWithNothingWritten) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    std::string xml = "<?xml version=\"1.0\"?>\n<gnc-v2>\n<gnc:book version=\"2.0.0\">\n";
    std::string gz, sqlite;
    {
        // The gzip and SQLite samples are made by the real tools and read into strings, since
        // every case below writes its bytes into a directory of its own.
        TempDir d;
        spit(d.dir / "x", xml + "<gnc:account><act:name>A</act:name>");
        shell("gzip -c " + shell_word((d.dir / "x").string()) + " > " + shell_word((d.dir / "x.gz").string()));
        gz = slurp(d.dir / "x.gz");
        shell(python() + " -c \"import sqlite3; sqlite3.connect('" + (d.dir / "s").string() +
              "').execute('CREATE TABLE t (a)')\"");
        sqlite = slurp(d.dir / "s");
    }
    // A gzip stream ends in eight bytes, a checksum and a length. Overwriting just those lets all
    // the data unpack and fail only at the check, while cutting the stream in half makes it end
    // too soon. The two transaction cases differ in the amount alone: "12x/100" fails as a number,
    // "12/100" gets past that and fails on its account.
    const Case cases[] = {
        {"truncated XML", xml, "not a GnuCash book (no element found at line 4)"},
        {"another XML", "<?xml version=\"1.0\"?>\n<gnc-v2x><a/></gnc-v2x>", "not a GnuCash book"},
        {"truncated gzip", gz.substr(0, gz.size() / 2), "not a GnuCash book (its compressed data ends too soon)"},
        {"damaged gzip", gz.substr(0, gz.size() - 8) + std::string(8, 'x'),
         "not a GnuCash book (its compressed data is damaged: incorrect data check)"},
        {"damaged SQLite", "SQLite format 3" + std::string(1, '\0') + std::string(200, 'x'), "cannot be read"},
        {"another SQLite", sqlite, "an SQLite database, but not a GnuCash book"},
        {"bad amount",
         xml + "<gnc:transaction><trn:date-posted><ts:date>2024-01-01 10:59:00 +0000</ts:date>"
               "</trn:date-posted><trn:splits><trn:split><split:quantity>12x/100</split:quantity>"
               "<split:account>a</split:account></trn:split></trn:splits></gnc:transaction>"
               "</gnc:book></gnc-v2>",
         "a split's amount \"12x/100\" is not a GnuCash number"},
        {"no such account",
         xml + "<gnc:transaction><trn:date-posted><ts:date>2024-01-01 10:59:00 +0000</ts:date>"
               "</trn:date-posted><trn:splits><trn:split><split:quantity>12/100</split:quantity>"
               "<split:account>a</split:account></trn:split></trn:splits></gnc:transaction>"
               "</gnc:book></gnc-v2>",
         "a split of an account the book does not hold"},
        {"empty book", xml + "</gnc:book></gnc-v2>", "the book holds no transaction"},
    };
    // A file is read where it lies, standard input as it streams: both refuse alike.
    for (const Case& c : cases)
        for (const char* from : {"b.gnucash", "- < b.gnucash"}) {
            SCOPED_TRACE(std::string(c.what) + ", import " + from);
            // A new directory for each case, so that a file left behind by one cannot be taken for
            // the work of another.
            Scratch s;
            spit("b.gnucash", c.bytes);
            Ran r = korvanta(std::string("import ") + from + " -n x");
            EXPECT_EQ(r.code, EXIT_FILE) << r.err;
            // Messages name a file as it was given on the command line; a book arriving by
            // redirection has no name and is called "standard input".
            std::string source = from[0] == '-' ? "standard input" : "b.gnucash";
            EXPECT_NE(r.err.find("korvanta: " + source + ": " + c.says), std::string::npos) << r.err;
            EXPECT_EQ(s.files(), (std::vector<std::string>{"b.gnucash"}));
        }
}

TEST(ImportBook, AnAmountWithoutAnExactDecimalIsRefusedByAccount) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    // Only the denominators of the Rent splits are changed, and only in the SQLite book. The
    // commit is needed because Python's sqlite3 opens a transaction for an UPDATE and drops it
    // when the connection closes without one.
    ASSERT_EQ(shell(python() +
                    " -c \"import sqlite3; d = sqlite3.connect('co.gnucash'); d.execute(\\\"UPDATE splits SET "
                    "quantity_denom = 3 WHERE account_guid = (SELECT guid FROM accounts WHERE name = 'Rent')\\\"); "
                    "d.commit()\"")
                  .code,
              0);
    Ran r = korvanta("import co.gnucash -n d");
    EXPECT_EQ(r.code, EXIT_FIGURE);
    EXPECT_NE(r.err.find("account \"Expenses:Rent\": the amount 240000/3 has no exact decimal"), std::string::npos)
        << r.err;
    EXPECT_EQ(b.files(), (std::vector<std::string>{"co.gnucash", "cox.gnucash"}));
}

// ------------------------------------------------------------ ledger and beancount

namespace {

// The company's trade as postings: the same in a ledger journal and a
// beancount file, in account names both accept.
struct Post {
    // Written yyyy-mm-dd, so that comparing the texts gives the order of the dates.
    const char* date;
    const char* what;
    // Debits are positive and credits negative, and the legs of one transaction add up to zero, as
    // both programs demand of a balanced entry.
    std::vector<std::pair<const char*, long long>> legs;  // account, cents
};
// Entries stand in date order and the first one is dated 2023-01-01, the day beancountbook() opens
// the accounts. Amounts carry odd cents, such as 12000.49, so a lost or rounded cent shows in the
// result.
const Post TRADE[] = {
    {"2023-01-01",
     "opening balances",
     {{"Assets:Current:Cash", 2000000},
      {"Assets:Fixed:Equipment", 1500000},
      {"Equity:Capital", -3000000},
      {"Equity:Retained-Earnings", -500000}}},
    {"2023-02-01",
     "stock bought on credit",
     {{"Assets:Current:Inventory", 800050}, {"Liabilities:Current:Payable", -800050}}},
    {"2023-03-01", "sale on credit", {{"Assets:Current:Receivable", 1200049}, {"Income:Sales", -1200049}}},
    {"2023-03-01", "cost of the goods sold", {{"Expenses:COGS", 500025}, {"Assets:Current:Inventory", -500025}}},
    {"2023-06-01", "loan", {{"Assets:Current:Cash", 1000000}, {"Liabilities:Longterm:Loan", -1000000}}},
    {"2023-12-31",
     "depreciation",
     {{"Expenses:Depreciation", 150000}, {"Assets:Fixed:Accumulated-Depreciation", -150000}}},
    {"2024-04-01", "rent", {{"Expenses:Rent", 240075}, {"Assets:Current:Cash", -240075}}},
    {"2024-05-01", "sale", {{"Assets:Current:Cash", 900033}, {"Income:Sales", -900033}}},
    {"2024-12-31", "interest", {{"Expenses:Interest", 60049}, {"Assets:Current:Cash", -60049}}},
    {"2025-05-01", "sale", {{"Assets:Current:Cash", 1300051}, {"Income:Sales", -1300051}}},
    {"2025-06-30", "interest earned", {{"Assets:Current:Cash", 1234}, {"Income:Interest", -1234}}},
    {"2025-09-01", "tax", {{"Expenses:Tax", 100049}, {"Assets:Current:Cash", -100049}}},
};

std::string money(long long c) {
    char s[32];
    // The sign is printed apart from the digits, because -50 / 100 is 0 and would lose it: -50
    // becomes "-0.50" and -240075 becomes "-2400.75".
    std::snprintf(s, sizeof s, "%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100, std::llabs(c) % 100);
    return s;
}

std::string ledgerbook(const std::vector<Post>& more = {}) {
    std::string s;
    std::vector<Post> all(std::begin(TRADE), std::end(TRADE));
    all.insert(all.end(), more.begin(), more.end());
    // The sort is stable and the extra entries were appended last, so a closing dated 2023-12-31
    // stays behind the depreciation of the same day that it has to close.
    std::stable_sort(all.begin(), all.end(), [](const Post& a, const Post& b) { return std::string(a.date) < b.date; });
    for (const Post& p : all) {
        s += std::string(p.date) + " " + p.what + "\n";
        // Ledger needs at least two spaces between account and amount, as a single space can be
        // part of an account name.
        for (const auto& [a, c] : p.legs) s += "    " + std::string(a) + "    $" + money(c) + "\n";
        s += "\n";
    }
    return s;
}

// Beancount accepts only accounts opened beforehand, so each account gets one open line at its
// first appearance in TRADE. Entries in `more` add none and must therefore use accounts that TRADE
// already has. There is no sort here because beancount orders entries by date itself.
std::string beancountbook(const std::vector<Post>& more = {}) {
    std::string s = "option \"operating_currency\" \"USD\"\n";
    std::vector<std::string> opened;
    for (const Post& p : TRADE)
        for (const auto& [a, c] : p.legs)
            if (std::find(opened.begin(), opened.end(), a) == opened.end()) {
                opened.push_back(a);
                s += "2023-01-01 open " + std::string(a) + " USD\n";
            }
    // An entry of a day follows those written before it.
    std::vector<Post> all(std::begin(TRADE), std::end(TRADE));
    all.insert(all.end(), more.begin(), more.end());
    for (const Post& p : all) {
        s += std::string(p.date) + " * \"" + p.what + "\"\n";
        for (const auto& [a, c] : p.legs) s += "  " + std::string(a) + "  " + money(c) + " USD\n";
    }
    return s;
}

// account: cents, from the lines of a book program's own report ("account<TAB or comma>amount").
std::map<std::string, long long> sums(const std::string& report, char sep) {
    std::map<std::string, long long> m;
    size_t at = 0;
    while (at < report.size()) {
        size_t nl = report.find('\n', at);
        std::string l = report.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // A last line without a newline ends the loop by moving to the end of the report.
        at = nl == std::string::npos ? report.size() : nl + 1;
        size_t s = l.find(sep);
        // Lines without the separator, such as blank ones, carry no amount and are passed over.
        if (s == std::string::npos) continue;
        std::string a = l.substr(0, s), v = l.substr(s + 1);
        a.erase(a.find_last_not_of(" ") + 1);
        // The carriage return is trimmed as well, for CSV lines that end in CR LF. On an empty
        // text the search gives npos, and npos + 1 is 0, so the erase has nothing to harm.
        v.erase(v.find_last_not_of(" \r") + 1);
        v.erase(0, v.find_first_not_of(' '));
        m[a] = cents(v);
    }
    return m;
}

bool flows(const std::string& account) {
    // rfind with position 0 can match only at the start, which makes it a test for the prefix.
    return account.rfind("Income:", 0) == 0 || account.rfind("Expenses:", 0) == 0;
}

struct TextBook {
    const char* prog;     // the book's program
    const char* file;     // the book
    // Run by the shell in the scratch directory, hence the bare file names; it has to leave its
    // result in co.csv.
    const char* export_;  // the documented way from the book to import
    // Its own sums: of the balances to the end of a year, and of the year's flows.
    std::string (*balances)(int year, bool flow);
};

const TextBook TEXTBOOKS[] = {
    {"ledger", "co.ledger", "ledger -f co.ledger csv > co.csv",
     [](int y, bool flow) {
         // Ledger's -e leaves out the day it names, so for 2024 the end is 2025/01/01 and 31
         // December still counts. The -b added below takes its day in. The format prints bare
         // quantities without the "$", which cents() could not read.
         std::string r =
             "ledger -f co.ledger balance --flat --no-total --balance-format "
             "'%(account)\\t%(quantity(scrub(display_total)))\\n' -e " +
             std::to_string(y + 1) + "/01/01";
         if (flow) r += " -b " + std::to_string(y) + "/01/01 ^Income ^Expenses";
         return r;
     }},
    {"bean-query", "co.beancount", "bean-query -f csv co.beancount 'SELECT date, account, number, currency' > co.csv",
     [](int y, bool flow) {
         // The flow query is not limited to income and expenses, but only those accounts are
         // looked up in its result. tail drops the heading row, which is no account.
         return "bean-query -f csv co.beancount \"SELECT account, sum(number) WHERE " +
                (flow ? "year = " + std::to_string(y) : "date < " + std::to_string(y + 1) + "-01-01") +
                " GROUP BY account\" | tail -n +2";
     }},
};

// The book made, exported as documented and imported: each line is the
// book program's own sums of its accounts.
void textbook(const TextBook& tb) {
    {
        Scratch s;
        spit(tb.file, tb.file == std::string("co.ledger") ? ledgerbook() : beancountbook());
        ASSERT_EQ(shell(tb.export_).code, 0);
        // Each line rounded to whole units: the sides may then differ by a unit or two.
        Ran r = korvanta("import co.csv -n co --rates 6,7.5");
        // Exit code 1 is accepted beside 0; anything higher ends the check, as there would be no
        // figures to compare.
        ASSERT_LE(r.code, 1) << r.err << r.out;
        EXPECT_NE(r.out.find("Year 3 (2023-12-31): "), std::string::npos) << r.out;
        json f = reportjson("co");
        const char sep = tb.file == std::string("co.ledger") ? '\t' : ',';
        // A key may appear more than once: rent and depreciation are added into "operate".
        // Retained earnings are missing here and are worked out below.
        const struct {
            const char* key;
            const char* account;
            int sign;
        } lines[] = {
            {"cash", "Assets:Current:Cash", 1},
            {"accrec", "Assets:Current:Receivable", 1},
            {"inventory", "Assets:Current:Inventory", 1},
            {"proppleq", "Assets:Fixed:Equipment", 1},
            {"accdep", "Assets:Fixed:Accumulated-Depreciation", -1},
            {"accountpay", "Liabilities:Current:Payable", -1},
            {"longdebt", "Liabilities:Longterm:Loan", -1},
            {"commonst", "Equity:Capital", -1},
            {"grossale", "Income:Sales", -1},
            {"deprec", "Income:Interest", -1},
            {"goodcost", "Expenses:COGS", 1},
            {"operate", "Expenses:Rent", 1},
            {"operate", "Expenses:Depreciation", 1},
            {"intexpen", "Expenses:Interest", 1},
            {"inctax", "Expenses:Tax", 1},
        };
        for (int t = 0; t < 3; ++t) {
            int y = 2025 - t;
            SCOPED_TRACE(y);
            std::map<std::string, long long> bal = sums(shell(tb.balances(y, false)).out, sep),
                                             flow = sums(shell(tb.balances(y, true)).out, sep);
            std::map<std::string, long long> want;
            // An account the report does not mention is created with 0 by the map, which is the
            // right figure for one without postings. For 2023 "operate" is thus 0 for rent plus
            // 150000 for depreciation, 1500 in the statement.
            for (const auto& l : lines) want[l.key] += l.sign * (flows(l.account) ? flow : bal)[l.account];
            for (const auto& [key, c] : want) EXPECT_EQ(values(f, key)[(size_t)t], units(c)) << key;
            // The books are never closed: every year's earnings so far are retained.
            long long kept = -bal["Equity:Retained-Earnings"];
            for (const auto& [a, c] : bal)
                if (flows(a)) kept -= c;
            EXPECT_EQ(values(f, "retained")[(size_t)t], units(kept));
        }
    }
}

}  // namespace

TEST(ImportTextBooks, LedgerJournalEveryLineIsLedgersBalance) {
    SKIP_WITHOUT(!on_path("ledger").empty(), "no ledger");
    textbook(TEXTBOOKS[0]);
}

TEST(ImportTextBooks, BeancountFileEveryLineIsBeanQuerysSum) {
    SKIP_WITHOUT(!on_path("bean-query").empty(), "no bean-query");
    textbook(TEXTBOOKS[1]);
}

namespace {

// Each year's income and expenses moved to retained earnings by an
// ordinary transaction, as a book kept in ledger or beancount is closed.
const Post CLOSINGS[] = {
    {"2023-12-31",
     "closing",
     {{"Income:Sales", 1200049},
      {"Expenses:COGS", -500025},
      {"Expenses:Depreciation", -150000},
      {"Equity:Retained-Earnings", -550024}}},
    {"2024-12-31",
     "closing",
     {{"Income:Sales", 900033},
      {"Expenses:Rent", -240075},
      {"Expenses:Interest", -60049},
      {"Equity:Retained-Earnings", -599909}}},
};

}  // namespace

// Each case imports the trade with and without some extra transactions. Emptying the year's income
// and expense accounts into equity must leave the flows alone; the other cases each break one part
// of that and must be counted as ordinary postings. Moving only the sales of 2023, for example,
// gives 1200049 - 1200049, so that year's sales read 0.
TEST(ImportTextBooks, AClosingEntryMovesNoFlowAndAPartOfOneIsAFlow) {
    const struct {
        const char* what;
        // May use only accounts that occur in TRADE, and the legs must add up to zero.
        std::vector<Post> more;
        const char* key;           // a line the transactions may change
        std::vector<double> want;  // its figures, newest year first; empty: every line as without them
    } cases[] = {
        {"two years closed", {CLOSINGS[0], CLOSINGS[1]}, "grossale", {}},
        {"only the sales moved",
         {{"2023-12-31", "sales to equity", {{"Income:Sales", 1200049}, {"Equity:Retained-Earnings", -1200049}}}},
         "grossale",
         {13000.51, 9000.33, 0}},
        {"a closing that also pays",
         {{"2023-12-31",
           "closing",
           {{"Income:Sales", 1200049},
            {"Expenses:COGS", -500025},
            {"Expenses:Depreciation", -150000},
            {"Assets:Current:Cash", -100},
            {"Equity:Retained-Earnings", -549924}}}},
         "goodcost",
         {0, 0, 0}},
        {"the second closing without the first",
         {{"2024-12-31",
           "closing",
           {{"Income:Sales", 900033},
            {"Expenses:Rent", -240075},
            {"Expenses:Interest", -60049},
            {"Equity:Retained-Earnings", -599909}}}},
         "grossale",
         {13000.51, 0, 12000.49}},
    };
    const struct {
        const char* prog;
        const char* file;
        const char* export_;
    } progs[] = {
        {"ledger", "co.ledger", "ledger -f co.ledger csv > co.csv"},
        {"bean-query", "co.beancount",
         "bean-query -f csv co.beancount 'SELECT date, account, number, currency' > co.csv"},
    };
    for (const auto& pr : progs) {
        // A missing program is a failure here, and the loop goes on with the other one.
        if (on_path(pr.prog).empty()) {
            ADD_FAILURE() << "no " << pr.prog;
            continue;
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pr.prog) + ": " + c.what);
            Scratch s;
            bool ledger = pr.file == std::string("co.ledger");
            json f[2];
            // The second round overwrites the book and co.csv, but saves under another name, so
            // both statements can be read side by side.
            for (int with = 0; with < 2; ++with) {
                std::vector<Post> more = with ? c.more : std::vector<Post>{};
                spit(pr.file, ledger ? ledgerbook(more) : beancountbook(more));
                ASSERT_EQ(shell(pr.export_).code, 0);
                std::string name = with ? "with" : "wo";
                Ran r = korvanta("import co.csv -n " + name + " --rates 6,7.5");
                ASSERT_LE(r.code, 1) << r.err << r.out;
                f[with] = reportjson(name);
            }
            if (c.want.empty()) {
                // Only these two parts are compared, since the reports belong to statements with
                // different names.
                for (const char* part : {"statements", "totals"}) EXPECT_EQ(f[1][part], f[0][part]) << part;
                // Two reports that are wrong in the same way would pass the comparison above, so
                // the sales are also held against the amounts in TRADE.
                EXPECT_EQ(values(f[1], c.key), (std::vector<double>{13000.51, 9000.33, 12000.49}));
            } else {
                EXPECT_EQ(values(f[1], c.key), c.want);
            }
        }
    }
}

// The export is written out by hand, so neither ledger nor beancount is needed. The dollar
// postings set the book's commodity; the AAPL posting and the "Sundry:Thing" account then give two
// separate faults.
TEST(ImportTextBooks, AnotherCommodityAndAnUnknownAccountAreRefusedByName) {
    Scratch s;
    spit("co.csv",
         "\"2024/01/01\",\"\",\"x\",\"Assets:Current:Cash\",\"$\",\"100\",\"\",\"\"\n"
         "\"2024/01/01\",\"\",\"x\",\"Equity:Capital\",\"$\",\"-100\",\"\",\"\"\n"
         "\"2024/02/01\",\"\",\"x\",\"Assets:Current:Cash\",\"$\",\"50\",\"\",\"\"\n"
         "\"2024/02/01\",\"\",\"x\",\"Equity:Capital\",\"$\",\"-50\",\"\",\"\"\n"
         "\"2024/03/01\",\"\",\"x\",\"Assets:Brokerage\",\"AAPL\",\"3\",\"\",\"\"\n"
         "\"2024/03/01\",\"\",\"x\",\"Assets:Current:Bank\",\"$\",\"-300\",\"\",\"\"\n"
         "\"2024/03/01\",\"\",\"x\",\"Sundry:Thing\",\"$\",\"300\",\"\",\"\"\n");
    Ran r = korvanta("import co.csv -n co");
    EXPECT_EQ(r.code, EXIT_FIGURE) << r.err;
    EXPECT_NE(r.err.find("account \"Assets:Brokerage\": holds AAPL, not the book's $"), std::string::npos) << r.err;
    // Both faults are expected from one run, so import has to go on collecting after the first
    // refusal.
    EXPECT_NE(r.err.find("\"Sundry:Thing\": no pattern of the map matches"), std::string::npos) << r.err;
    EXPECT_EQ(s.files(), (std::vector<std::string>{"co.csv"}));
}

TEST(ImportBook, APipeIsReadOnceAndABookThroughItAsAStream) {
    Scratch s;
    std::string postings =
        "\"2024/01/01\",\"\",\"x\",\"Assets:Current:Cash\",\"$\",\"100.5\",\"\",\"\"\n"
        "\"2024/01/01\",\"\",\"x\",\"Equity:Capital\",\"$\",\"-100.5\",\"\",\"\"\n";
    spit("co.csv", postings);
    // Opening a named pipe waits until the other end is open too, so the writer runs in the
    // background while import reads. The timeout ends an import that would otherwise wait for
    // ever.
    ASSERT_EQ(shell("mkfifo pipe").code, 0);
    // A pipe looked into before it is read would leave import waiting for bytes already taken.
    Ran r = shell("cat co.csv > pipe & timeout 30 " + shell_word(KV_BINARY) + " import pipe -n co --rates 6,7.5; wait");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(values(reportjson("co"), "cash"), (std::vector<double>{100.5}));
}

TEST(ImportBook, ABookOnStandardInputIsTheBookByItsName) {
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    // Longer than the head read to tell its form, as the compressed book is.
    std::string postings;
    // Twelve months of twenty days, two postings a day: about 114 bytes a day, some 27000 in all,
    // well above the 12288 asked for below. Stopping at day 20 keeps every date valid.
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 20; ++d) {
            char date[16];
            std::snprintf(date, sizeof date, "2024/%02d/%02d", m, d);
            postings += "\"" + std::string(date) +
                        "\",\"\",\"x\",\"Assets:Current:Cash\",\"$\",\"100.5\",\"\",\"\"\n\"" + date +
                        "\",\"\",\"x\",\"Income:Sales\",\"$\",\"-100.5\",\"\",\"\"\n";
        }
    ASSERT_GT(postings.size(), 3 * 4096u);
    spit("p.csv", postings);
    // The SQLite book through a temporary file, gone when import ends.
    fs::create_directory("tmp");
    for (const char* book : {"co.gnucash", "cox.gnucash", "p.csv"}) {
        SCOPED_TRACE(book);
        // The names n and p are used again for each of the three books, so --replace is needed
        // from the second one on.
        Ran named = korvanta(std::string("import ") + book + " -n n --rates 6,7.5 --replace");
        // TMPDIR points to a directory used for nothing else, so a temporary copy that was not
        // removed shows up in the check for emptiness below.
        Ran piped = shell("TMPDIR=tmp " + shell_word(KV_BINARY) + " import - -n p --rates 6,7.5 --replace < " + book);
        ASSERT_LE(named.code, 1) << named.err;
        ASSERT_EQ(piped.code, named.code) << piped.err;
        json n = reportjson("n"), p = reportjson("p");
        EXPECT_EQ(p["statements"], n["statements"]);
        EXPECT_EQ(p["totals"], n["totals"]);
        EXPECT_TRUE(fs::is_empty("tmp"));
    }
    // "none" does not exist, so the copy that SQLite needs cannot be made. The import has to say
    // so and end without saving a statement.
    Ran r = shell("TMPDIR=none " + shell_word(KV_BINARY) + " import - -n q < co.gnucash");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_NE(r.err.find("korvanta: standard input: cannot be copied to a temporary file, as SQLite reads only files: "
                         "No such file or directory"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists("Q   61"));
}

// Runs each import under rising limits on its address space, so that memory gives out at many
// different places. Wherever that happens, the result must be the same: exit code 4, the message,
// and no new file.
TEST(ImportBook, AShortageOfMemoryAnywhereEndsInExit4WithNothingWritten) {
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitized program needs more address space than any limit leaves";
#ifdef KV_COVERAGE_BUILD
    GTEST_SKIP() << "the coverage counters cannot be written without memory";
#endif
    Gnucash b;
    SKIP_WITHOUT(b.ok, "no GnuCash Python bindings");
    spit("p.csv",
         "\"2024/01/01\",\"\",\"x\",\"Assets:Current:Cash\",\"$\",\"100.5\",\"\",\"\"\n"
         "\"2024/01/01\",\"\",\"x\",\"Equity:Capital\",\"$\",\"-100.5\",\"\",\"\"\n");
    for (const char* args : {"co.gnucash -n new", "cox.gnucash -n new", "- -n new < cox.gnucash", "p.csv -n new"}) {
        SCOPED_TRACE(args);
        // Taken anew for each command, as the list every failed run has to leave unchanged.
        const std::vector<std::string> files = b.files();
        bool done = under_limits(std::string("import ") + args, 4096, 65536, 64, [&](long kb, const Ran& r) {
            // Codes 0 and 1 mean the import got through and saved its statement, so the rules for
            // failed runs do not apply.
            if (r.code == 0 || r.code == 1) return;
            SCOPED_TRACE("ulimit -v " + std::to_string(kb));
            EXPECT_EQ(r.code, 4) << r.err;
            EXPECT_NE(r.err.find("korvanta: out of memory\n"), std::string::npos) << r.err;
            EXPECT_EQ(b.files(), files) << "a file was left behind";
        });
        // Without this, a run in which every limit was too small would pass, having shown nothing
        // about where the shortage ends.
        EXPECT_TRUE(done) << "no limit up to 64 MB let the import end";
        // The run that got through has saved this file. It is removed because the next command
        // saves under the same name without --replace.
        fs::remove("NEW 61");
    }
}
