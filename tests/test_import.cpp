// korvanta import through the real binary: the program's own reports and
// workbook read back, hledger's statements through the shipped map, the
// exact reading of exported figures, and every refusal leaving nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import/import.h"
#include "pane.h"
#include "report/cli.h"
#include "reportjson.h"
#include "support.h"

namespace {

using nlohmann::json;

// A data file's data line: what import must reproduce (the title line names
// the file).
std::string dataline(const std::string& file) {
    std::string s = slurp(file);
    size_t nl = s.find('\n');
    return nl == std::string::npos ? "" : s.substr(nl + 1);
}

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// A value as the report's single precision holds it, hledger's decimals too.
float f32(double v) { return static_cast<float>(v); }

bool have_openpyxl() { return shell(python() + " -c 'import openpyxl'").code == 0; }

// A small company's books for two years, never closed: the balance sheet's
// Net: row carries the earnings not yet moved to equity.
const char JOURNAL[] = R"(2024-01-01 opening balances
    assets:current:bank                   20000.50
    assets:fixed:equipment                15000
    equity:capital                       -30000.50
    equity:retained earnings              -5000

2024-02-01 stock bought on credit
    assets:current:inventory               8000.25
    liabilities:current:payable           -8000.25

2024-03-01 sale on credit
    assets:current:receivable             12000.75
    revenues:sales                       -12000.75

2024-03-01 cost of the goods sold
    expenses:cost of goods sold            5000.10
    assets:current:inventory              -5000.10

2024-04-01 rent
    expenses:rent                          2400.33
    assets:current:bank                   -2400.33

2024-06-01 loan
    assets:current:bank                   10000
    liabilities:longterm:loan            -10000

2024-12-31 interest
    expenses:interest                       600.07
    assets:current:bank                    -600.07

2024-12-31 depreciation
    expenses:depreciation                  1500.45
    assets:fixed:accumulated depreciation  -1500.45

2025-05-01 sale
    assets:current:bank                    9000.99
    revenues:sales                        -9000.99

2025-05-01 tax
    expenses:tax                           1000.01
    assets:current:bank                   -1000.01
)";

struct Books : Scratch {
    bool ok = false;
    Books() {
        if (on_path("hledger").empty()) return;
        spit("co.journal", JOURNAL);
        ok = shell("hledger -f co.journal bse -Y -O csv > bse.csv && hledger -f co.journal is -Y -O csv > is.csv")
                 .code == 0;
    }
};

#define SKIP_WITHOUT(cond, what) \
    if (!(cond)) GTEST_SKIP() << what

// A value of hledger's own report: the row with this label (the first after
// `after`, when given), in the column of this heading.
double hl(const std::string& csv, const std::string& label, const std::string& head, const std::string& after = "") {
    Table t;
    std::string why;
    EXPECT_TRUE(csvtable(csv, t, why)) << why;
    size_t col = 0, from = 0;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        for (size_t j = 0; j < t.rows[r].size(); ++j)
            if (t.rows[r][j].text == head && !col) col = j;
        if (!after.empty() && !t.rows[r].empty() && t.rows[r][0].text == after && !from) from = r;
    }
    for (size_t r = from; r < t.rows.size(); ++r)
        if (!t.rows[r].empty() && t.rows[r][0].text == label) return std::stod(t.rows[r][col].text);
    ADD_FAILURE() << "no row " << label;
    return 0;
}

}  // namespace

// ------------------------------------------------------------ the program's own reports

TEST(ImportOwn, JsonGivesTheSameDataFileByteForByte) {
    for (const char* fix : {"trio3.61", "default1.61"}) {
        Scratch s;
        spit("ORIG61", fixture(fix));
        ASSERT_EQ(shell(shell_word(KV_BINARY) + " report orig -f json > r.json").code, 0);
        Ran r = korvanta("import r.json -n copy");
        EXPECT_LE(r.code, 1) << fix << ": " << r.err;
        EXPECT_EQ(slurp("COPY61"), "COPY FILE \r\n" + dataline("ORIG61")) << fix;
        EXPECT_EQ(s.files(), (std::vector<std::string>{"COPY61", "ORIG61", "r.json"}));
    }
}

TEST(ImportOwn, CsvAndWorkbookGiveTheSameFigures) {
    Scratch s;
    copy_fixture("trio3.61", "TRIO61");
    ASSERT_EQ(shell(shell_word(KV_BINARY) + " report trio -f csv > r.csv").code, 0);
    ASSERT_EQ(korvanta("report trio -f xlsx -o r.xlsx").code, 0);
    // The CSV does not say the kind of period, and says so.
    Ran r = korvanta("import r.csv -n fcsv");
    EXPECT_NE(r.err.find("does not say the kind of period"), std::string::npos) << r.err;
    r = korvanta("import r.csv -n fcsv --kind Q --replace");
    EXPECT_EQ(r.code, 1) << r.err;  // the fixture does not balance
    EXPECT_NE(r.out.find("FCSV61: Present Year (period1): not balanced, TOTAL ASSETS 7335"), std::string::npos)
        << r.out;
    r = korvanta("import r.xlsx -n fxls");
    EXPECT_EQ(r.code, 1) << r.err;
    // The same CSV as a statement table through the shipped map of its labels.
    r = korvanta("import r.csv -n fmap -m korvanta --kind Q --rates 8.5,10");
    EXPECT_EQ(r.code, 1) << r.err;
    std::string want = korvanta("report trio -f csv").out;
    for (const char* copy : {"fcsv", "fxls", "fmap"}) {
        std::string got = korvanta(std::string("report ") + copy + " -f csv").out, up = copy;
        strup(up.data());
        for (size_t at; (at = got.find(up + "61")) != std::string::npos;) got.replace(at, 6, "TRIO61");
        EXPECT_EQ(got, want) << copy;
    }
    // Texts that do not read whole come back as what they read as.
    EXPECT_NE(slurp("FCSV61").find("|12      |"), std::string::npos);
}

TEST(ImportOwn, CsvLinesAreFoundByTheirKey) {
    Scratch s;
    // The key decides, not the label; totals, rates by key and other sections.
    spit("k.csv",
         "file,section,key,label,unit,period1,period2,period3,year1\r\n"
         "K61,ASSETS,cash,Renamed,amount,\"1500\",2,,\r\n"
         "K61,ASSETS,totalas,TOTAL ASSETS,amount,9,9,,\r\n"
         "K61,LIABILITIES,retained,Retained Earnings,amount,1.5,-3,,\r\n"
         "K61,INCOME STATEMENT,lint,Long-Term Interest Rate,percent,9.25,,,\r\n"
         "K61,RATIOS,current_ratio,Current Ratio,times,7,7,,\r\n"
         "K61,CAPITALIZATION,proj_new_equity,New Equity,amount,,,,5\r\n");
    Ran r = korvanta("import k.csv -n key --kind M");
    EXPECT_EQ(r.code, 1) << r.err;
    json f = reportjson("key");
    EXPECT_EQ(f["periods"], 2);
    EXPECT_EQ(f["period_kind"], "M");
    EXPECT_EQ(values(f, "cash"), (std::vector<double>{1500, 2}));
    EXPECT_EQ(values(f, "retained"), (std::vector<double>{1.5, -3}));
    EXPECT_EQ(values(f, "totalas"), (std::vector<double>{1500, 2}));
    EXPECT_EQ(f["rates"]["long"]["text"], "9.25");
}

// The CSV carries each typed figure as read, in double precision: it comes
// back as that value, in the 8 characters that hold it.
TEST(ImportOwn, CsvKeepsTypedFiguresBeyondSinglePrecision) {
    Scratch s;
    std::string line = "1|A|16777217|3e8|81475.48|-1234567|";
    for (int k = 4; k < 27; ++k) line += "0|";
    spit("BIG 61", "BIG  FILE \r\n" + line + "0|0|\r\n");
    ASSERT_EQ(shell(shell_word(KV_BINARY) + " report big -f csv > big.csv").code, 0);
    Ran r = korvanta("import big.csv -n back --kind A");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(dataline("BACK61").substr(0, 40), "1|A|16777217|3e8     |81475.48|-1234567|");
    // --scale would divide nothing here: refused, nothing written.
    r = korvanta("import big.csv -n sc --scale 1000");
    EXPECT_EQ(r.code, EXIT_USAGE);
    EXPECT_NE(r.err.find("big.csv is this program's own report"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("SC  61"));
}

TEST(ImportOwn, EditedWorkbookIsReadBack) {
    SKIP_WITHOUT(have_openpyxl(), "no openpyxl");
    Scratch s;
    copy_fixture("trio3.61", "TRIO61");
    ASSERT_EQ(korvanta("report trio -f xlsx -o r.xlsx").code, 0);
    // A person changes Cash and Sales of the present year, and a rate.
    spit("edit.py", R"(import openpyxl, sys
wb = openpyxl.load_workbook('r.xlsx')
ws = wb['Statements']
for row in ws.iter_rows():
    if row[0].value == 'Cash': row[1].value = 4321.5
    if row[0].value == 'Sales': row[1].value = 99000
    if row[0].value and str(row[0].value).startswith('Short-Term Interest'): row[1].value = 7.25
wb.save('e.xlsx')
)");
    ASSERT_EQ(shell(python() + " edit.py").code, 0);
    Ran r = korvanta("import e.xlsx -n edit");
    EXPECT_EQ(r.code, 1) << r.err;
    json f = reportjson("edit");
    EXPECT_EQ(values(f, "cash")[0], 4321.5);
    EXPECT_EQ(values(f, "grossale")[0], 99000);
    EXPECT_EQ(values(f, "totcuras")[0], 4321.5 + 1010 + (1020 + 75) + 1040 + 1050 + 1060);
    EXPECT_EQ(f["rates"]["short"]["text"], "7.25");
    EXPECT_EQ(f["period_kind"], "Q");

    // A formula saved without its result cannot be read; one with it is
    // read by its result, and import says so.
    spit("formula.py", R"(import openpyxl, re, zipfile
wb = openpyxl.load_workbook('r.xlsx')
ws = wb['Statements']
for row in ws.iter_rows():
    if row[0].value == 'Cash': row[1].value = '=1000+234'; cell = row[1].coordinate
wb.save('f.xlsx')
# The same formula with its result, as a spreadsheet that computes saves it.
zin = zipfile.ZipFile('f.xlsx')
zout = zipfile.ZipFile('g.xlsx', 'w')
for item in zin.infolist():
    data = zin.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        data = re.sub(rb'(<c r="' + cell.encode() + rb'"[^>]*><f>[^<]*</f>)(<v\s*/>|<v></v>)?', rb'\1<v>1234</v>', data)
    zout.writestr(item, data)
zout.close()
)");
    ASSERT_EQ(shell(python() + " formula.py").code, 0);
    r = korvanta("import f.xlsx -n form");
    EXPECT_EQ(r.code, EXIT_FIGURE);
    EXPECT_NE(r.err.find("formula without a stored result"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("FORM61"));
    r = korvanta("import g.xlsx -n form");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("holds a formula; its cached value \"1234\" is read"), std::string::npos) << r.err;
    EXPECT_EQ(values(reportjson("form"), "cash")[0], 1234);
}

TEST(ImportOwn, EditedWorkbookShowsOnTheScreens) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT(have_openpyxl(), "no openpyxl");
    tmuxpane::Pane t("kvimport");
    fs::path old = fs::current_path();
    fs::current_path(t.dir);
    copy_fixture("default1.61", "ONE 61");
    ASSERT_EQ(korvanta("report one -f xlsx -o r.xlsx").code, 0);
    spit("edit.py", R"(import openpyxl
wb = openpyxl.load_workbook('r.xlsx')
ws = wb['Statements']
for row in ws.iter_rows():
    if row[0].value == 'Cash': row[1].value = 4321
    if row[0].value == 'Inventory': row[1].value = 1000
wb.save('e.xlsx')
)");
    ASSERT_EQ(shell(python() + " edit.py").code, 0);
    Ran r = korvanta("import e.xlsx -n scr");
    fs::current_path(old);
    ASSERT_LE(r.code, 1) << r.err;
    ASSERT_TRUE(t.start("xterm-256color"));
    ASSERT_TRUE(tmuxpane::to_menu(t)) << t.screen();
    t.type("f");
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Recall Data from a (F)ile or (I)nput Data")) << t.screen();
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Enter File Name")) << t.screen();
    t.type("scr");
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Enter the number of years")) << t.screen();
    t.keys({"Enter", "Enter"});
    ASSERT_TRUE(t.shows("ASSETS")) << t.screen();
    EXPECT_TRUE(t.shows("4321")) << t.screen();
    t.keys(std::vector<std::string>(10, "Enter"));
    ASSERT_TRUE(t.shows("Any changes (Y/N)?")) << t.screen();
    EXPECT_TRUE(t.shows("    5321")) << t.screen();  // the total current assets
}

// ------------------------------------------------------------ hledger

TEST(ImportHledger, EveryLineAndTotalIsTheJournals) {
    Books b;
    SKIP_WITHOUT(b.ok, "no hledger");
    Ran r = korvanta("import bse.csv is.csv -n co -m hledger --rates 6,7.5");
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_EQ(
        r.out,
        "CO  61: 2 periods from bse.csv, is.csv\n"
        "CO  61: Present Year (2025-12-31 / 2025): balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 63501.53\n"
        "CO  61: Year 2 (2024-12-31 / 2024): balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 55500.55\n");
    // The lines no account of these books reaches are listed.
    EXPECT_NE(r.err.find("no account maps to marksec, doubtacc,"), std::string::npos) << r.err;
    json f = reportjson("co");
    std::string bse = slurp("bse.csv"), is = slurp("is.csv");
    const char* heads[2][2] = {{"2025-12-31", "2025"}, {"2024-12-31", "2024"}};
    for (int t = 0; t < 2; ++t) {
        std::string bh = heads[t][0], ih = heads[t][1];
        SCOPED_TRACE(bh);
        EXPECT_FLOAT_EQ(f32(values(f, "cash")[t]), f32(hl(bse, "assets:current:bank", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "accrec")[t]), f32(hl(bse, "assets:current:receivable", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "inventory")[t]), f32(hl(bse, "assets:current:inventory", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "proppleq")[t]), f32(hl(bse, "assets:fixed:equipment", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "accdep")[t]), f32(-hl(bse, "assets:fixed:accumulated depreciation", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "totalas")[t]), f32(hl(bse, "total", bh, "Assets")));
        EXPECT_FLOAT_EQ(f32(values(f, "accountpay")[t]), f32(hl(bse, "liabilities:current:payable", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "longdebt")[t]), f32(hl(bse, "liabilities:longterm:loan", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "commonst")[t]), f32(hl(bse, "equity:capital", bh)));
        // Retained earnings: those booked, and those of the years not closed.
        EXPECT_FLOAT_EQ(f32(values(f, "retained")[t]),
                        f32(hl(bse, "equity:retained earnings", bh) + hl(bse, "Net:", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "totliabeq")[t]), f32(hl(bse, "total", bh, "Liabilities") +
                                                            hl(bse, "total", bh, "Equity") + hl(bse, "Net:", bh)));
        EXPECT_FLOAT_EQ(f32(values(f, "grossale")[t]), f32(hl(is, "total", ih, "Revenues")));
        EXPECT_FLOAT_EQ(f32(values(f, "goodcost")[t]), f32(hl(is, "expenses:cost of goods sold", ih)));
        EXPECT_FLOAT_EQ(f32(values(f, "operate")[t]),
                        f32(hl(is, "expenses:rent", ih) + hl(is, "expenses:depreciation", ih)));
        EXPECT_FLOAT_EQ(f32(values(f, "intexpen")[t]), f32(hl(is, "expenses:interest", ih)));
        EXPECT_FLOAT_EQ(f32(values(f, "inctax")[t]), f32(hl(is, "expenses:tax", ih)));
        EXPECT_FLOAT_EQ(f32(values(f, "earnaft")[t]), f32(hl(is, "Net:", ih)));
    }
    // The cents are typed as the journal has them.
    for (const json& l : f["statements"])
        if (l["key"] == "cash") {
            EXPECT_EQ(l["text"], (std::vector<std::string>{"35001.08", "27000.1 "}));
        }
    EXPECT_EQ(f["rates"]["long"]["text"], "7.5");
}

TEST(ImportHledger, PeriodsTakenNewestFirstOrAsNamed) {
    Books b;
    SKIP_WITHOUT(b.ok, "no hledger");
    // One source from standard input, one period named.
    Ran r = korvanta("import - -n one -m hledger --periods 2024-12-31 < bse.csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(reportjson("one")["periods"], 1);
    EXPECT_FLOAT_EQ(f32(values(reportjson("one"), "cash")[0]), f32(27000.1));
    r = korvanta("import bse.csv is.csv -n two -m hledger --periods 2024,2025");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FLOAT_EQ(f32(values(reportjson("two"), "cash")[0]), f32(27000.1));
    EXPECT_FLOAT_EQ(f32(values(reportjson("two"), "cash")[1]), f32(35001.08));
    // A Total column is no period unless the periods are named around it.
    ASSERT_EQ(shell("hledger -f co.journal bse -Y -T -O csv > bset.csv").code, 0);
    r = korvanta("import bset.csv is.csv -n tot -m hledger");
    EXPECT_EQ(r.code, EXIT_COLUMN);
    EXPECT_NE(r.err.find("\"Total\" is not a period"), std::string::npos) << r.err;
    r = korvanta("import bset.csv is.csv -n tot -m hledger --periods 2025,2024");
    EXPECT_EQ(r.code, 0) << r.err;
}

// ------------------------------------------------------------ whose figures

TEST(ImportFacts, CompanyCurrencyUnitAndPeriodHeadingsHeadTheReports) {
    Books b;
    SKIP_WITHOUT(b.ok, "no hledger");
    Ran r = korvanta("import bse.csv is.csv -n co -m hledger --company " + shell_word("Acme & Söhne") +
                     " --currency eur --scale 1000");
    ASSERT_LE(r.code, 1) << r.err;
    EXPECT_TRUE(fs::exists("CO  61.toml"));
    json f = reportjson("co");
    EXPECT_EQ(f["company"], "Acme & Söhne");
    EXPECT_EQ(f["currency"], "EUR");
    EXPECT_EQ(f["scale"], 1000);
    EXPECT_EQ(f["period_labels"], json::parse(R"(["2025-12-31","2024-12-31"])"));
    EXPECT_EQ(values(f, "cash"), (std::vector<double>{35, 27}));

    r = korvanta("report co");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Acme & Söhne (EUR, in thousands)");
    EXPECT_NE(r.out.find("CURRENT ASSETS                              2025-12-31 2024-12-31\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Present Year"), std::string::npos);

    // compare heads a file's columns with its company.
    copy_fixture("trio3.61", "TRIO61");
    r = korvanta("compare co trio");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("#1  Acme & Söhne (CO  61)\n"), std::string::npos) << r.out;
    r = korvanta("compare co trio -f csv");
    EXPECT_NE(r.out.find(",Acme & Söhne,TRIO61,"), std::string::npos) << r.out;

    // The program's own report carries them to a copy; figures imported
    // again without any leave none of the old ones.
    ASSERT_EQ(shell(shell_word(KV_BINARY) + " report co -f json > co.json").code, 0);
    r = korvanta("import co.json -n copy");
    EXPECT_LE(r.code, 1) << r.err;
    EXPECT_EQ(slurp("COPY61.toml"), slurp("CO  61.toml"));
    ASSERT_EQ(shell(shell_word(KV_BINARY) + " report trio -f json > trio.json").code, 0);
    r = korvanta("import trio.json -n co --replace");
    EXPECT_LE(r.code, 1) << r.err;
    EXPECT_FALSE(fs::exists("CO  61.toml"));
    EXPECT_FALSE(reportjson("co").contains("company"));
}

TEST(ImportFacts, AFileOfFactsThatCannotBeWrittenLeavesNoDataFile) {
    Scratch s;
    spit("t.csv", "Account,2024\ncash,10\n");
    spit("map.toml", "[lines]\ncash = [\"cash\"]\n");
    fs::create_directory("X   61.toml");
    std::vector<std::string> before = s.files();
    Ran r = korvanta("import t.csv -n x -m map.toml --company Acme");
    EXPECT_EQ(r.code, EXIT_OUTPUT);
    EXPECT_NE(r.err.find("korvanta: X   61.toml: Is a directory; X   61 is not written\n"), std::string::npos) << r.err;
    EXPECT_EQ(s.files(), before);
}

// hledger writes a lone "total" row for a section without accounts; the
// rows after it stay in the section before.
TEST(ImportHledger, BooksWithEmptySectionsImport) {
    SKIP_WITHOUT(!on_path("hledger").empty(), "no hledger");
    Scratch s;
    spit("new.journal", R"(2025-01-05 loan
    assets:bank                    5000
    liabilities:loans             -5000

2025-03-01 first sale
    assets:bank                    1200
    revenues:sales                -1200
)");
    ASSERT_EQ(
        shell("hledger -f new.journal bse -Y -O csv > bse.csv && hledger -f new.journal is -Y -O csv > is.csv").code,
        0);
    Ran r = korvanta("import bse.csv is.csv -n new -m hledger --rates 5,6");
    ASSERT_EQ(r.code, 0) << r.err;
    json f = reportjson("new");
    std::string bse = slurp("bse.csv"), is = slurp("is.csv");
    EXPECT_EQ(values(f, "cash")[0], hl(bse, "assets:bank", "2025-12-31"));
    EXPECT_EQ(values(f, "longdebt")[0], hl(bse, "liabilities:loans", "2025-12-31"));
    EXPECT_EQ(values(f, "retained")[0], hl(bse, "Net:", "2025-12-31"));
    EXPECT_EQ(values(f, "grossale")[0], hl(is, "revenues:sales", "2025"));
    EXPECT_EQ(values(f, "earnaft")[0], hl(is, "Net:", "2025"));
}

// Dividends kept in equity:dividends, as hledger books keep them: a
// period's Cash Dividends are what that balance grew by in it, hledger's
// own change of the account, and the projection pays them out.
TEST(ImportHledger, DividendsInEquityAreThePeriodsChange) {
    SKIP_WITHOUT(!on_path("hledger").empty(), "no hledger");
    Scratch s;
    spit("div.journal", R"(2024-01-01 opening
    assets:bank                   10000
    equity:capital               -10000

2024-06-01 sale
    assets:bank                    5000
    revenues:sales                -5000

2024-12-20 dividend
    equity:dividends                800
    assets:bank                    -800

2025-06-01 sale
    assets:bank                    7000
    revenues:sales                -7000

2025-07-01 rent
    expenses:rent                  1000
    assets:bank                   -1000

2025-12-20 dividend
    equity:dividends               1500
    assets:bank                   -1500
)");
    // The balance sheet from a year before the oldest period, which only opens it.
    ASSERT_EQ(shell("hledger -f div.journal bse -Y -b 2023 -O csv > bse.csv && hledger -f div.journal is -Y -O csv > "
                    "is.csv && hledger -f div.journal bal equity:dividends -Y -O csv > div.csv && "
                    "hledger -f div.journal bse -Y -O csv > short.csv")
                  .code,
              0);
    Ran r = korvanta("import bse.csv is.csv -n div -m hledger --rates 5,6");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2 periods"), std::string::npos) << r.out;
    json f = reportjson("div");
    std::string bse = slurp("bse.csv"), is = slurp("is.csv"), div = slurp("div.csv");
    const char* heads[2][2] = {{"2025-12-31", "2025"}, {"2024-12-31", "2024"}};
    for (int t = 0; t < 2; ++t) {
        std::string bh = heads[t][0], ih = heads[t][1];
        SCOPED_TRACE(bh);
        EXPECT_EQ(values(f, "divcash")[t], hl(div, "equity:dividends", ih));
        EXPECT_EQ(values(f, "retained")[t], hl(bse, "equity:dividends", bh) + hl(bse, "Net:", bh));
        EXPECT_EQ(values(f, "earnaft")[t], hl(is, "Net:", ih));
        EXPECT_EQ(values(f, "totalas")[t], hl(bse, "total", bh, "Assets"));
    }
    double payout = -1;
    for (const json& row : f["projection"]["rows"])
        if (row["key"] == "proj_dividend_payout") payout = row["value"][0];
    EXPECT_EQ(payout, 25);  // 1500 of 6000
    // Without the year before, the oldest period's dividends are not known.
    r = korvanta("import short.csv is.csv -n shrt -m hledger --rates 5,6");
    EXPECT_EQ(r.code, EXIT_COLUMN);
    EXPECT_NE(r.err.find("the oldest column only opens the first period: hledger bse -b a period earlier"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists("SHRT61"));
}

TEST(ImportHledger, SourcesOfDifferentPeriodsAreRefusedUnlessPaired) {
    Books b;
    SKIP_WITHOUT(b.ok, "no hledger");
    // The balance at the last posting of 2025 and the income of 2024.
    ASSERT_EQ(shell("hledger -f co.journal bse -b 2024 -O csv > b.csv && hledger -f co.journal is -e 2025 -O csv > "
                    "i.csv")
                  .code,
              0);
    std::vector<std::string> before = b.files();
    Ran r = korvanta("import b.csv i.csv -n co -m hledger");
    EXPECT_EQ(r.code, EXIT_COLUMN) << r.out;
    EXPECT_NE(r.err.find("the sources do not hold the same periods"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvanta: b.csv: \"2025-05-01\"\nkorvanta: i.csv: \"2024\"\n"), std::string::npos) << r.err;
    EXPECT_EQ(b.files(), before);
    // --periods says which columns make one period.
    r = korvanta("import b.csv i.csv -n co -m hledger --periods 2025-05-01=2024");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Present Year (2025-05-01 / 2024): balanced"), std::string::npos) << r.out;
}

// ------------------------------------------------------------ statement tables

// The commonest workbook: the balance sheet and the P&L on two sheets of
// one file, each source naming its sheet; written by openpyxl and saved
// again by LibreOffice.
TEST(ImportTables, EachSourceNamesItsSheetOfOneWorkbook) {
    SKIP_WITHOUT(have_openpyxl(), "no openpyxl");
    std::string soffice = on_path("soffice");
    SKIP_WITHOUT(!soffice.empty(), "no LibreOffice");
    Scratch s;
    spit("map.toml",
         "[lines]\ncash = [\"cash\"]\ncommonst = [\"capital\"]\ngrossale = [\"sales\"]\n"
         "operate = [\"-rent\"]\nignore = [\"total*\", \"net*\"]\n");
    spit("make.py", R"(import openpyxl
wb = openpyxl.Workbook()
bs = wb.active
bs.title = 'Balance'
for row in [['Account', 2025, 2024], ['Cash', 1500, 900], ['Capital', 1500, 900], ['Total assets', 1500, 900]]:
    bs.append(row)
pl = wb.create_sheet('Income Statement')
for row in [['Account', 2025, 2024], ['Sales', 800, 700], ['Rent', -200, -100], ['Net income', 600, 600]]:
    pl.append(row)
wb.save('book.xlsx')
)");
    ASSERT_EQ(shell(python() + " make.py").code, 0);
    fs::path prof = fs::absolute("lo-profile");
    fs::create_directories(prof / "user");
    ASSERT_EQ(shell("timeout -k 5 120 " + shell_word(soffice) + " -env:UserInstallation=file://" + prof.string() +
                    " --headless --norestore --nologo --convert-to xlsx --outdir lo book.xlsx >lo.log 2>&1")
                  .code,
              0)
        << slurp("lo.log");
    for (const char* book : {"book.xlsx", "lo/book.xlsx"}) {
        SCOPED_TRACE(book);
        std::string b = book;
        Ran r = korvanta("import " + b + ":Balance '" + b + ":Income Statement' -n two -m map.toml --replace");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("from " + b + " [Balance], " + b + " [Income Statement]"), std::string::npos) << r.out;
        json f = reportjson("two");
        EXPECT_EQ(values(f, "cash"), (std::vector<double>{1500, 900}));
        EXPECT_EQ(values(f, "grossale"), (std::vector<double>{800, 700}));
        EXPECT_EQ(values(f, "operate"), (std::vector<double>{200, 100}));
    }
    // One sheet for every source reads the same sheet twice.
    Ran r = korvanta("import book.xlsx book.xlsx --sheet Balance -n one -m map.toml");
    EXPECT_EQ(r.code, EXIT_TWICE) << r.err;
    r = korvanta("import book.xlsx:Nothing -n one -m map.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: book.xlsx: no sheet \"Nothing\"\n");
    spit("t.csv", "Account,2025\ncash,1\n");
    r = korvanta("import t.csv:Balance -n one -m map.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: t.csv: not a workbook, so it has no sheet \"Balance\"\n");
    EXPECT_FALSE(fs::exists("ONE 61"));
}

// deprec is Interest and Other Income: a map may say so by the label's
// name, and a depreciation mapped to it, which raises the earnings, is told.
TEST(ImportTables, LinesAreNamedByKeyOrLabelAndDepreciationAsIncomeIsTold) {
    Scratch s;
    spit("t.csv", "Account,2025\nSales,1000\nAccumulated depreciation,-300\nDepreciation,200\nCash,5\n");
    spit("keys.toml",
         "[lines]\ngrossale = [\"sales\"]\ndeprec = [\"depreciation\"]\naccdep = [\"-accum*\"]\n"
         "cash = [\"cash\"]\n");
    spit("names.toml",
         "[lines]\nsales = [\"sales\"]\ninterest_and_other_income = [\"depreciation\"]\n"
         "less_accumulated_depreciation = [\"-accum*\"]\ncash = [\"cash\"]\n");
    for (const char* map : {"key", "name"}) {
        SCOPED_TRACE(map);
        Ran r = korvanta(std::string("import t.csv -n ") + map + " -m " + map + "s.toml --rates 1,2");
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("korvanta: t.csv: row 4 \"Depreciation\": mapped to deprec, which is Interest and Other "
                             "Income and adds to the earnings; depreciation belongs to operate"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("row 3"), std::string::npos) << r.err;  // accdep is depreciation's own line
    }
    EXPECT_EQ(dataline("KEY 61"), dataline("NAME61"));
    json f = reportjson("name");
    EXPECT_EQ(values(f, "deprec")[0], 200);
    EXPECT_EQ(values(f, "accdep")[0], 300);
    std::string help = korvanta("--help").out;
    EXPECT_NE(help.find("  deprec      Interest and Other Income              income statement\n"), std::string::npos)
        << help;
    spit("bad.toml", "[lines]\ninterest = [\"x\"]\n");
    Ran r = korvanta("import t.csv -n bad -m bad.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_NE(r.err.find("'interest' is not a line's name"), std::string::npos) << r.err;
}

// A trial balance gives one figure per account: credit less debit for the
// lines whose balance is normally a credit, debit less credit for the
// others; in Debit and Credit columns or in one column with Dr and Cr.
// Its earnings not yet closed go to retained earnings, so that it balances.
TEST(ImportTables, TrialBalanceTakesEachLinesNormalSide) {
    Scratch s;
    spit("map.toml",
         "[lines]\ncash = [\"cash\"]\naccdep = [\"accumulated depreciation\"]\nproppleq = [\"equipment\"]\n"
         "accountpay = [\"accounts payable\"]\ncommonst = [\"share capital\"]\nretained = [\"retained earnings\"]\n"
         "grossale = [\"sales\"]\ngoodcost = [\"cost of sales\"]\noperate = [\"rent\"]\n"
         "divcash = [\"dividends\"]\nignore = [\"total\"]\n");
    spit("dc.csv",
         "Account,Debit,Credit\nCash,\"17,000.00\",\nAccumulated Depreciation,,\"1,500.00\"\n"
         "Equipment,\"9,000.00\",\nAccounts Payable,,\"3,000.00\"\nShare Capital,,\"15,000.00\"\n"
         "Retained Earnings,,\"2,000.00\"\nSales,,\"20,000.00\"\nCost of Sales,\"11,000.00\",\n"
         "Rent,\"4,000.00\",\nRent,,500.00\nDividends,\"1,000.00\",\nTotal,\"42,000.00\",\"42,000.00\"\n");
    spit("drcr.csv",
         "Account,2025\nCash,\"17,000.00 Dr\"\nAccumulated Depreciation,\"1,500.00 Cr\"\nEquipment,9000.00 Dr\n"
         "Accounts Payable,\"3,000.00 Cr\"\nShare Capital,\"15,000.00 Cr\"\nRetained Earnings,\"2,000.00 Cr\"\n"
         "Sales,\"20,000.00 Cr\"\nCost of Sales,\"11,000.00 Dr\"\nRent,\"3,500.00 DR\"\nDividends,\"1,000.00 Dr\"\n"
         "Total,0.00\n");
    for (const char* name : {"dc", "drcr"}) {
        SCOPED_TRACE(name);
        Ran r = korvanta(std::string("import ") + name + ".csv -n " + name + " -m map.toml --rates 1,2");
        EXPECT_EQ(r.code, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 24500"), std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find(std::string(name) + ".csv: a trial balance: the earnings after dividends"),
                  std::string::npos)
            << r.err;
        json f = reportjson(name);
        EXPECT_EQ(values(f, "cash")[0], 17000);
        EXPECT_EQ(values(f, "accdep")[0], 1500);
        EXPECT_EQ(values(f, "accountpay")[0], 3000);
        EXPECT_EQ(values(f, "grossale")[0], 20000);
        EXPECT_EQ(values(f, "operate")[0], 3500);
        EXPECT_EQ(values(f, "divcash")[0], 1000);
        EXPECT_EQ(values(f, "retained")[0], 2000 + 20000 - 11000 - 3500 - 1000);
        EXPECT_EQ(values(f, "earnaft")[0], 5500);
    }
    // A figure that does not say its side, among figures that do, and a
    // Debit column without its Credit column.
    spit("bad.csv", "Account,2025,2024 Debit\nCash,12 Dr,1\nSales,5,\n");
    Ran r = korvanta("import bad.csv -n bad -m map.toml");
    EXPECT_EQ(r.code, EXIT_COLUMN);
    EXPECT_EQ(r.err,
              "korvanta: bad.csv: column C \"2024 Debit\" has no Credit column of its period\n"
              "korvanta: bad.csv: row 3 \"Sales\", column B \"2025\": neither Dr nor Cr, where the column's other "
              "figures say which\n");
    EXPECT_FALSE(fs::exists("BAD 61"));
}

// The source's own totals, where the map names them, check the lines: a P&L
// with its expenses in parentheses, mapped as if they were positive, would
// otherwise earn 870,110 instead of 70,310.
TEST(ImportTables, TheSourcesTotalsMustBeWhatItsLinesMake) {
    Scratch s;
    spit("pl.csv",
         "Account,2025,2024\nSales,\"470,210\",\"400,000\"\nCost of sales,\"(250,000)\",\"(200,000)\"\n"
         "Gross profit,\"220,210\",\"200,000\"\nOperating expenses,\"(149,900.40)\",\"(150,000)\"\n"
         "Net income,\"70,310\",\"50,000\"\n");
    const char* totals = "[totals]\nmargross = [\"gross profit\"]\nearnings_after_taxes = [\"net income\"]\n";
    spit("wrong.toml", std::string("[lines]\nsales = [\"sales\"]\ngoodcost = [\"cost of sales\"]\n"
                                   "operate = [\"operating expenses\"]\n") +
                           totals);
    spit("right.toml", std::string("[lines]\nsales = [\"sales\"]\ngoodcost = [\"-cost of sales\"]\n"
                                   "operate = [\"-operating expenses\"]\n") +
                           totals);
    Ran r = korvanta("import pl.csv -n pl -m wrong.toml --rates 1,2");
    EXPECT_EQ(r.code, EXIT_TOTAL);
    EXPECT_EQ(
        r.err,
        "korvanta: pl.csv: row 4 \"Gross profit\", column \"2025\": the source's margross (Gross Profit on Sales) "
        "is 220210, its lines make 720210; is a pattern's sign wrong?\n"
        "korvanta: pl.csv: row 4 \"Gross profit\", column \"2024\": the source's margross (Gross Profit on Sales) "
        "is 200000, its lines make 600000; is a pattern's sign wrong?\n"
        "korvanta: pl.csv: row 6 \"Net income\", column \"2025\": the source's earnaft (Earnings after Taxes) is "
        "70310, its lines make 870110; is a pattern's sign wrong?\n"
        "korvanta: pl.csv: row 6 \"Net income\", column \"2024\": the source's earnaft (Earnings after Taxes) is "
        "50000, its lines make 750000; is a pattern's sign wrong?\n");
    EXPECT_EQ(s.files(), (std::vector<std::string>{"pl.csv", "right.toml", "wrong.toml"}));
    // Lines may miss the source's rounded total by its rounding, no more.
    r = korvanta("import pl.csv -n pl -m right.toml --rates 1,2");
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<double> earned = values(reportjson("pl"), "earnaft");
    EXPECT_FLOAT_EQ((float)earned[0], 70309.6f);  // the lines' cents are kept
    EXPECT_EQ(earned[1], 50000);
    r = korvanta("import pl.csv -n k -m right.toml --rates 1,2 --scale 1000");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(values(reportjson("k"), "earnaft"), (std::vector<double>{70, 50}));
}

// The present year of a one-line table imported: cash of period 1.
double presentcash(const std::string& source) {
    Ran r = korvanta("import " + source + " -n x -m map.toml --replace");
    EXPECT_EQ(r.code, 1) << r.err;  // cash alone does not balance
    return values(reportjson("x"), "cash")[0];
}

TEST(ImportTable, DateHeadingsAreDatesTheNewestThePresentYear) {
    // Newest first, as statements are laid out: the rightmost is the oldest.
    const char* forms[][2] = {{"30 Jun 2025", "31 Mar 2025"}, {"June 30, 2025", "March 31, 2025"},
                              {"30.06.2025", "31.03.2025"},   {"06/30/2025", "03/31/2025"},
                              {"2025-06-30", "2025-03-31"},   {"Dec 2025", "Nov 2025"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f[0]);
        Scratch s;
        spit("map.toml", "[lines]\ncash = [\"bank\"]\n");
        spit("t.csv", std::string("Account,\"") + f[0] + "\",\"" + f[1] + "\"\nbank,200,100\n");
        EXPECT_EQ(presentcash("t.csv"), 200);
    }
    // Workbooks store a date heading as a day count with a date format.
    SKIP_WITHOUT(have_openpyxl(), "no openpyxl");
    for (const char* epoch : {"CALENDAR_WINDOWS_1900", "CALENDAR_MAC_1904"}) {
        SCOPED_TRACE(epoch);
        Scratch s;
        spit("map.toml", "[lines]\ncash = [\"bank\"]\n");
        spit("make.py", std::string("import openpyxl, datetime\nfrom openpyxl.utils import datetime as d\n"
                                    "wb = openpyxl.Workbook()\nwb.epoch = d.") +
                            epoch +
                            "\nws = wb.active\n"
                            "ws.append(['Account', datetime.date(2025, 12, 31), datetime.date(2024, 12, 31)])\n"
                            "ws.append(['bank', 200, 100])\nws['B1'].number_format = 'd mmm yyyy'\n"
                            "wb.save('t.xlsx')\n");
        ASSERT_EQ(shell(python() + " make.py").code, 0);
        EXPECT_EQ(presentcash("t.xlsx"), 200);
        EXPECT_EQ(reportjson("x")["periods"], 2);
    }
    std::string soffice = on_path("soffice");
    SKIP_WITHOUT(!soffice.empty(), "no LibreOffice");
    Scratch s;
    spit("map.toml", "[lines]\ncash = [\"bank\"]\n");
    spit("t.csv", "Account,2025-12-31,2024-12-31\nbank,200,100\n");
    fs::create_directories("lo/user");
    std::string cmd = "timeout -k 5 120 " + shell_word(soffice) + " -env:UserInstallation=file://" +
                      fs::absolute("lo").string() +
                      " --headless --norestore --nologo --infilter='Text - txt - csv (StarCalc):44,34,76,1,,1033,"
                      "false,true,false,false,false,-1,true' --convert-to xlsx --outdir out t.csv >lo.log 2>&1";
    ASSERT_EQ(shell(cmd).code, 0) << slurp("lo.log");
    EXPECT_EQ(presentcash("out/t.xlsx"), 200);
}

TEST(ImportTable, FormulasWithoutStoredResultsAreRefusedByCell) {
    SKIP_WITHOUT(have_openpyxl(), "no openpyxl");
    Scratch s;
    spit("map.toml", "[lines]\ngrossale = [\"sales\"]\n");
    // openpyxl writes formulas without their results.
    spit("make.py",
         "import openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\nws.append(['Account', '2025', '2024'])\n"
         "ws.append(['Revenues'])\nws.append(['sales', '=1000+200', '=900+100'])\nwb.save('t.xlsx')\n");
    ASSERT_EQ(shell(python() + " make.py").code, 0);
    std::vector<std::string> before = s.files();
    Ran r = korvanta("import t.xlsx -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_FIGURE) << r.out;
    EXPECT_NE(r.err.find("row 3 \"sales\", cell B3: a formula without a stored result"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cell C3: a formula without a stored result"), std::string::npos) << r.err;
    EXPECT_EQ(s.files(), before);
}

// ------------------------------------------------------------ refusals

TEST(ImportRefusal, EachNamesItsCauseAndLeavesNothing) {
    struct Case {
        const char* what;
        const char* files;  // name=contents, separated by "\n--\n"
        const char* args;
        int code;
        const char* says;
    };
    const char* MAP = "[lines]\ncash = [\"cash*\"]\nignore = [\"*total\"]\n";
    const Case cases[] = {
        {"unmatched account", "t.csv=Account,2024\ncash,10\nrent,5\nrates,3\n", "t.csv -n x -m map.toml", EXIT_UNMAPPED,
         "t.csv: row 3 \"rent\": no pattern of the map matches"},
        {"doubly matched account", "t.csv=Account,2024\ncash total,10\n", "t.csv -n x -m map.toml", EXIT_UNMAPPED,
         "matched twice"},
        {"unreadable figure", "t.csv=Account,2024\ncash,\"1,5\"\n", "t.csv -n x -m map.toml", EXIT_FIGURE,
         "t.csv: row 2 \"cash\", column B \"2024\": \"1,5\" is not a figure"},
        {"figure too wide", "t.csv=Account,2024\ncash,123456789\n", "t.csv -n x -m map.toml", EXIT_FIGURE,
         "cash, column \"2024\": 123456789 does not fit in 8 characters (try --scale 1000)"},
        {"two sources, one account", "t.csv=Account,2024\ncash,10\n--\nu.csv=Account,2024\ncash,11\n",
         "t.csv u.csv -n x -m map.toml", EXIT_TWICE, "account \"cash\" is in t.csv row 2 and in u.csv row 2"},
        {"a column that is no period", "t.csv=Account,2024,Note\ncash,10,see\n", "t.csv -n x -m map.toml", EXIT_COLUMN,
         "column C \"Note\" is not a period"},
        {"no such period", "t.csv=Account,2024\ncash,10\n", "t.csv -n x -m map.toml --periods 2023", EXIT_COLUMN,
         "--periods: no column \"2023\""},
        {"a multiplier after a figure", "t.csv=Account,2024\ncash,1.5M\n", "t.csv -n x -m map.toml", EXIT_FIGURE,
         "\"1.5M\" is not a figure; a multiplier is not read"},
        {"letters that are no currency code", "t.csv=Account,2024\ncash,1234E\n", "t.csv -n x -m map.toml", EXIT_FIGURE,
         "\"1234E\" is not a figure; only a currency sign or an ISO 4217 code"},
        {"a sum beyond what is held",
         "t.csv=Account,2024\ncash a,85000000000000000000\ncash b,85000000000000000000\n"
         "cash c,85000000000000000000\ncash d,85000000000000000000\n",
         "t.csv -n x -m map.toml", EXIT_FIGURE, "row 4 \"cash c\", column B \"2024\": the sum of cash grows too large"},
        {"not a CSV table", "t.csv=Account,2024\ncash,\"10\n", "t.csv -n x -m map.toml", EXIT_FILE,
         "t.csv: not a CSV table"},
        {"not a workbook", "t.xlsx=PK\x03\x04garbage", "t.xlsx -n x", EXIT_FILE, "t.xlsx: not a workbook"},
        {"not a map", "t.csv=Account,2024\ncash,10\n--\nbad.toml=[lines]\nkash = [\"x\"]\n", "t.csv -n x -m bad.toml",
         EXIT_FILE, "'kash' is not a line's name"},
        {"a table without a map", "t.csv=Account,2024\ncash,10\n", "t.csv -n x", EXIT_FILE, "needs a map"},
        {"missing source", "", "none.csv -n x", EXIT_FILE, "none.csv: No such file or directory"},
        {"one account twice in one source", "t.csv=Account,2024\ncash,10\ncash,11\n", "t.csv -n x -m map.toml",
         EXIT_TWICE, "t.csv: account \"cash\" is in row 2 and in row 3"},
        {"one period named twice", "t.csv=Account,2024\ncash,10\n", "t.csv -n x -m map.toml --periods 2024,2024",
         EXIT_COLUMN, "t.csv: --periods: column \"2024\" named twice"},
        {"rates without figures", "t.csv=Account,2024\ncash,10\n", "t.csv -n x -m map.toml --rates ,", EXIT_USAGE,
         "--rates: \"\" is not a rate"},
        {"missing map", "t.csv=Account,2024\ncash,10\n", "t.csv -n x -m none.toml", EXIT_FILE,
         "korvanta: none.toml: No such file or directory\n"},
        {"no name", "t.csv=Account,2024\n", "t.csv", EXIT_USAGE, "no -n NAME given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        spit("map.toml", MAP);
        std::string all = c.files;
        for (size_t from = 0; from < all.size();) {
            size_t end = all.find("\n--\n", from);
            std::string one = all.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
            size_t eq = one.find('=');
            spit(one.substr(0, eq), one.substr(eq + 1));
            from = end == std::string::npos ? all.size() : end + 4;
        }
        std::vector<std::string> before = s.files();
        Ran r = korvanta(std::string("import ") + c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(s.files(), before);
    }
}

// What a table of texts cannot hold: a map that is a FIFO (never waited
// on), a workbook under a password, and periods beyond the third.
TEST(ImportRefusal, AFifoMapAnEncryptedWorkbookAndAFourthPeriodAreNamed) {
    Scratch s;
    spit("t.csv", "Account,2021,2022,2023,2024\ncash,1,2,3,4\n");
    spit("map.toml", "[lines]\ncash = [\"cash\"]\n");
    ASSERT_EQ(mkfifo("fifo.toml", 0600), 0);
    Ran r = korvanta("import t.csv -n x -m fifo.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: fifo.toml: not a plain file\n");
    std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    spit("locked.xlsx",
         ole + std::string(512, '\0') + std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
    spit("old.xls", ole + std::string(512, '\0'));
    r = korvanta("import locked.xlsx -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: locked.xlsx: a password-protected workbook; save it without a password first\n");
    r = korvanta("import old.xls -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: old.xls: an old Excel workbook (.xls); save it as .xlsx first\n");
    EXPECT_FALSE(fs::exists("X   61"));
    r = korvanta("import t.csv -n x -m map.toml");
    EXPECT_EQ(r.code, 1) << r.err;  // cash alone does not balance
    // A fourth period is no longer left out: it is kept in the history, and said so.
    EXPECT_NE(r.out.find("X   61.history: 1 period before the data file's\n"), std::string::npos) << r.out;
    EXPECT_EQ(values(reportjson("x"), "cash"), (std::vector<double>{4, 3, 2}));
    EXPECT_NE(slurp("X   61.history").find("[2021]\ncash = 1\n"), std::string::npos);
}

TEST(ImportRefusal, EveryUnmappedRowIsListedInOnePass) {
    Scratch s;
    spit("map.toml", "[lines]\ncash = [\"cash\"]\n");
    spit("t.csv", "Account,2024\ncash,1\nrent,2\nwages,3\n");
    spit("u.csv", "Account,2024\ntax,4\n");
    Ran r = korvanta("import t.csv u.csv -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_UNMAPPED);
    EXPECT_EQ(r.err,
              "korvanta: t.csv: row 3 \"rent\": no pattern of the map matches\n"
              "korvanta: t.csv: row 4 \"wages\": no pattern of the map matches\n"
              "korvanta: u.csv: row 2 \"tax\": no pattern of the map matches\n");
}

TEST(ImportRefusal, AnExistingFileIsReplacedOnlyWhenAskedKeepingItsMode) {
    Scratch s;
    spit("t.csv", "Account,2024\ncash,10\n");
    spit("map.toml", "[lines]\ncash = [\"cash\"]\n");
    spit("X   61", "old");
    chmod("X   61", 0640);
    Ran r = korvanta("import t.csv -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_EXISTS);
    EXPECT_EQ(r.err, "korvanta: X   61: exists; --replace replaces it\n");
    EXPECT_EQ(slurp("X   61"), "old");
    r = korvanta("import t.csv -n x -m map.toml --replace");
    EXPECT_EQ(r.code, 1) << r.err;  // cash alone does not balance
    EXPECT_EQ(slurp("X   61").substr(0, 22), "X    FILE \r\n1|A|10    ");
    struct stat sb;
    ASSERT_EQ(stat("X   61", &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0640u);
    EXPECT_EQ(s.files(), (std::vector<std::string>{"X   61", "X   61.toml", "map.toml", "t.csv"}));
}

TEST(ImportRefusal, OfTwentyRunsRacingForOneNameExactlyOneWrites) {
    Scratch s;
    copy_fixture("trio3.61", "TRIO61");
    ASSERT_EQ(shell(shell_word(KV_BINARY) + " report trio -f json > r.json").code, 0);
    ASSERT_EQ(shell("for i in $(seq 20); do (" + shell_word(KV_BINARY) +
                    " import r.json -n race > out.$i 2> err.$i; echo $? > rc.$i) & done; wait")
                  .code,
              0);
    int wrote = 0, refused = 0;
    for (int i = 1; i <= 20; ++i) {
        std::string rc = slurp("rc." + std::to_string(i)), err = slurp("err." + std::to_string(i));
        if (rc == "0\n" || rc == "1\n") ++wrote;
        else if (rc == std::to_string(EXIT_EXISTS) + "\n" && err == "korvanta: RACE61: exists; --replace replaces it\n")
            ++refused;
        else ADD_FAILURE() << "run " << i << ": exit " << rc << err;
    }
    EXPECT_EQ(wrote, 1);
    EXPECT_EQ(refused, 19);
    EXPECT_EQ(dataline("RACE61"), dataline("TRIO61"));
    for (const std::string& f : s.files()) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

// No control byte of a path or a label reaches the terminal: ESC, BEL and
// the C1 bytes show as every command shows them.
TEST(ImportRefusal, ControlBytesOfNamesAndLabelsArePrintedAsGlyphs) {
    Scratch s;
    const std::string src = "t\x1b]0;x\x07\x9b.csv";
    spit(src, "Account,2024\ncash,10\nre\x1b[2Jnt\x9b,5\n");
    spit("map.toml", "[lines]\ncash = [\"cash\"]\n");
    spit("o\x1b[31m.csv",
         "Account,FY\x1b"
         "24\ncash,10\n");
    // Valid UTF-8 without a control character but the line end.
    auto plain = [](const std::string& t) {
        for (size_t i = 0; i < t.size();) {
            unsigned char c = (unsigned char)t[i];
            size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            char32_t cp = n == 1 ? c : c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) {
                unsigned char d = i + k < t.size() ? (unsigned char)t[i + k] : 0;
                if ((d & 0xC0) != 0x80) n = 0;
                cp = cp << 6 | (d & 0x3F);
            }
            if (n == 0 || (cp < 32 && cp != '\n') || (cp >= 127 && cp < 0xA0))
                return ::testing::AssertionFailure() << "byte " << (int)c << " at " << i << " of " << t;
            i += n;
        }
        return ::testing::AssertionSuccess();
    };
    Ran r = korvanta("import " + shell_word(src) + " -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_UNMAPPED);
    EXPECT_NE(r.err.find(".csv: row 3 \"re"), std::string::npos) << r.err;
    EXPECT_TRUE(plain(r.err));
    r = korvanta("import " + shell_word("none\x1b[2J.csv") + " -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_TRUE(plain(r.err));
    r = korvanta("import " + shell_word("o\x1b[31m.csv") + " -n x -m map.toml");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("1 period from o"), std::string::npos) << r.out;
    EXPECT_TRUE(plain(r.out));
    EXPECT_TRUE(plain(r.err));
    // A heading's control byte reaches the file of facts as its glyph.
    EXPECT_TRUE(plain(slurp("X   61.toml")));
    EXPECT_EQ(reportjson("x")["period_labels"][0],
              "FY\u2190"
              "24");
}

// Workbooks made to mislead the reader or to exhaust it: each refused by
// name, in the memory of an ordinary import.
TEST(ImportRefusal, AWorkbookBuiltToMisleadOrExhaustTheReaderIsRefused) {
    Scratch s;
    spit("map.toml", "[lines]\ncash = [\"cash\"]\n");
    spit("make.py", R"py(import sys, zipfile, warnings
warnings.simplefilter("ignore")
kind, out = sys.argv[1], sys.argv[2]
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
strings = ["Account", "2024", "cash"]
cells = '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
cell = "A3"
if kind == "huge":
    strings.append("x" * (10 << 20))
    cells += '<row r="2">' + "".join('<c t="s"><v>3</v></c>' for _ in range(150)) + "</row>"
if kind == "farrow":
    cell = "A18446744073709551617"
cells += '<row r="3"><c r="%s" t="s"><v>2</v></c><c r="B3"><v>10</v></c></row>' % cell
z = zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED)
book = ('<workbook %s xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
z.writestr("xl/workbook.xml", book)
if kind == "twice":
    z.writestr("xl/workbook.xml", book.replace('name="S"', 'name="T"'))
z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>'
           '</Relationships>')
z.writestr("xl/sharedStrings.xml", "<sst %s>" % ns + "".join("<si><t>%s</t></si>" % t for t in strings) + "</sst>")
z.writestr("xl/worksheets/sheet1.xml", "<worksheet %s><sheetData>%s</sheetData></worksheet>" % (ns, cells))
z.close()
)py");
    const struct {
        const char* kind;
        int code;
        const char* says;
    } cases[] = {
        {"plain", 0, ""},
        {"huge", EXIT_FILE, "w.xlsx: xl/worksheets/sheet1.xml: cells holding more than 32 MB of text\n"},
        {"farrow", EXIT_FILE, "w.xlsx: xl/worksheets/sheet1.xml: a cell reference A18446744073709551617\n"},
        {"twice", EXIT_FILE, "w.xlsx: not a workbook: the part xl/workbook.xml is in it twice\n"},
    };
    // Half a gigabyte of address space: the 10 MB string copied into 150
    // cells asks for 1.5 GB.
    std::string limit = tmuxpane::sanitized() ? "" : "ulimit -v 524288; ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(shell(python() + " make.py " + c.kind + " w.xlsx").code, 0);
        EXPECT_LT(fs::file_size("w.xlsx"), 64u << 10);
        std::vector<std::string> before = s.files();
        Ran r = shell(limit + shell_word(KV_BINARY) + " import w.xlsx -n x -m map.toml");
        EXPECT_EQ(r.code, c.code == 0 ? 1 : c.code) << r.err;  // cash alone does not balance
        if (c.code) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(s.files(), before);
        }
        fs::remove("X   61");
        fs::remove("X   61.toml");
    }
}

// ------------------------------------------------------------ figures

TEST(ImportFigures, ExportFormsAreReadExactly) {
    struct Case {
        const char* text;
        bool comma;
        const char* whole;  // nullptr: refused
    };
    const Case cases[] = {
        {"1,234,567", false, "1234567"},
        {"(1,200)", false, "-1200"},
        {"1,200-", false, "-1200"},
        {"$1,234.50", false, "1235"},
        {"-$1,234.49", false, "-1234"},
        {"1234 EUR", false, "1234"},
        {"USD 12", false, "12"},
        {"\u20AC 7", false, "7"},
        {"1 234 567", false, "1234567"},
        {"1\u00A0234", false, "1234"},
        {"", false, "0"},
        {" - ", false, "0"},
        {"0.5", false, "1"},
        {"-0.5", false, "-1"},
        {"-0.4", false, "0"},
        {"1.234.567,89", true, "1234568"},
        {"(12,5)", true, "-13"},
        {"120000000", false, "12e7"},
        {"99999999", false, "99999999"},
        {"-9999999", false, "-9999999"},
        {"1,500", true, "2"},
        {"1,5", false, nullptr},
        {"12 5", false, nullptr},
        {"1,2345", false, nullptr},
        {"1e3", false, nullptr},
        {"n/a", false, nullptr},
        {"--5", false, nullptr},
        {"(-5)", false, nullptr},
        {"1.2.3", false, nullptr},
        {"10 EUR, 5 USD", false, nullptr},
        {"10K", false, nullptr},
        {"5 MM", false, nullptr},
        {"1,200 DR", false, nullptr},
        {"12 XYZ", false, nullptr},
        {"12 chf", false, "12"},
        {"123456789", false, nullptr},
        {"1,234,567.8.9", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixed v;
        std::string out;
        bool ok = readfig(c.text, c.comma, false, v) == FIG_OK && wholefig(v, 1, out);
        EXPECT_EQ(ok, c.whole != nullptr) << out;
        if (ok && c.whole) {
            EXPECT_EQ(out, c.whole);
        }
    }
    // Many exact decimals sum without a rounding error to tip the whole.
    Fixed sum = 0, v;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(readfig("0.05", false, false, v), FIG_OK);
        sum += v;
    }
    std::string out;
    ASSERT_TRUE(wholefig(sum, 1, out));
    EXPECT_EQ(out, "1");  // 0.5 exactly, half away from zero
    ASSERT_EQ(readfig("123,456,789", false, false, v), FIG_OK);
    ASSERT_TRUE(wholefig(v, 1000, out));
    EXPECT_EQ(out, "123457");
}

TEST(ImportFigures, ScaleAndDecimalCommaThroughTheCommand) {
    Scratch s;
    spit("map.toml", "[lines]\ncash = [\"bank\"]\naccountpay = [\"payables\"]\n");
    // The delimiter is the one the first line holds, or the one named.
    const char* tables[][2] = {
        {"Konto;2025\nbank;\"123.456.789,00 \xE2\x82\xAC\"\npayables;(1.000)\n", ""},
        {"Konto,2025\nbank,\"123.456.789,00 \xE2\x82\xAC\"\npayables,\"(1.000)\"\n", ""},
        {"Konto\t2025\nbank\t123.456.789,00\npayables\t(1.000)\n", ""},
        {"Konto, Stand;2025\nbank;123.456.789,00\npayables;(1.000)\n", " --delimiter ';'"},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t[0]);
        spit("t.csv", t[0]);
        Ran r = korvanta(std::string("import t.csv -n x -m map.toml --decimal-comma --scale 1000 --replace") + t[1]);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.out.find("figures divided by 1000"), std::string::npos) << r.out;
        json f = reportjson("x");
        EXPECT_EQ(values(f, "cash")[0], 123457);
        EXPECT_EQ(values(f, "accountpay")[0], -1);
    }
}

TEST(ImportFigures, DotsBetweenThousandsWithoutDecimalCommaAreRefusedWithTheHint) {
    Scratch s;
    spit("map.toml", "[lines]\ncash = [\"bank\"]\naccountpay = [\"payables\"]\ninventory = [\"stock\"]\n");
    spit("t.csv", "Konto;31.12.2025\nbank;1.234\npayables;\"(1.234,56)\"\nstock;0.125\n");
    Ran r = korvanta("import t.csv -n x -m map.toml");
    EXPECT_EQ(r.code, EXIT_FIGURE);
    EXPECT_EQ(r.err,
              "korvanta: t.csv: row 2 \"bank\", column B \"31.12.2025\": \"1.234\" is written with a decimal comma or "
              "dots between thousands; give --decimal-comma\n"
              "korvanta: t.csv: row 3 \"payables\", column B \"31.12.2025\": \"(1.234,56)\" is written with a decimal "
              "comma or dots between thousands; give --decimal-comma\n");
    EXPECT_EQ(s.files(), (std::vector<std::string>{"map.toml", "t.csv"}));
    r = korvanta("import t.csv -n x -m map.toml --delimiter x");
    EXPECT_EQ(r.code, EXIT_USAGE);
}

// A figure keeps the decimals its 8 characters hold; where one must be
// rounded, the period's balance sheet is rounded to one unit and still
// balances, and the line that carries the rounding unit is named.
TEST(ImportFigures, RoundedFiguresStillBalanceNamingTheLineThatCarriesTheUnit) {
    Scratch s;
    spit("map.toml",
         "[lines]\ncash = [\"bank\"]\naccrec = [\"due\"]\ninventory = [\"stock\"]\n"
         "commonst = [\"capital\"]\ngrossale = [\"sales\"]\n");
    spit("t.csv",
         "Account,2025,2024\nbank,1000000.4,81475.48\ndue,0.3,0.3\nstock,0.3,-0.25\n"
         "capital,1000001,81475.53\nsales,1234567.89,0.125\n");
    Ran r = korvanta("import t.csv -n x -m map.toml");
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("(2025): balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 1000001\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("(2024): balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 81475.53\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("t.csv: column \"2025\": the balance sheet's figures rounded to whole units; the rounding "
                         "unit is carried by cash (1000001 for 1000000.4)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("column \"2024\": the balance"), std::string::npos) << r.err;
    // The income statement's lines round each on its own, and say so.
    EXPECT_NE(r.err.find("t.csv: column \"2025\": rounded to fit 8 characters: grossale 1234568 for 1234567.89"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("column \"2024\": rounded"), std::string::npos) << r.err;
    // Present year, then year 2: the cents kept where they fit.
    EXPECT_EQ(dataline("X   61").substr(0, 40), "2|A|1000001 |0|0       |0|0       |0|0|0");
    EXPECT_NE(dataline("X   61").find("|81475.48|0|0.3     |0|-0.25   |"), std::string::npos) << dataline("X   61");
}

// Single-precision totals past 2^24 differ where the figures balance
// exactly: the check sums the typed figures in decimal.
TEST(ImportFigures, BalanceIsJudgedFromTheExactSumsOfTheFigures) {
    Scratch s;
    spit("map.toml", "[lines]\ncash = [\"bank\"]\ncommonst = [\"capital\"]\nlongdebt = [\"loan\"]\n");
    spit("t.csv", "Account,2025\nbank,16777219\ncapital,16777217\nloan,2\n");
    Ran r = korvanta("import t.csv -n x -m map.toml");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 16777219"), std::string::npos)
        << r.out;
    r = korvanta("check x");
    EXPECT_EQ(r.code, 0) << r.out;
    spit("t.csv", "Account,2025\nbank,16777219\ncapital,16777217\nloan,3\n");
    r = korvanta("import t.csv -n y -m map.toml");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("difference -1"), std::string::npos) << r.out;
    r = korvanta("check y");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("difference -1"), std::string::npos) << r.out;
}

// The module and its readers' libraries are mapped only by import: between
// the least memory a report runs in and what loading them needs, a run
// ends as a shortage (exit 4, one line), as any other shortage does.
TEST(ImportModule, NoRoomToLoadItIsAShortageOfMemory) {
    Scratch s;
    spit("ORIG61", fixture("trio3.61"));
    std::string cli = shell_word((fs::path(KV_BINARY).parent_path() / "korvanta-cli").string());
    if (shell("ulimit -v 1048576; " + cli + " import --help >/dev/null").code != 0)
        GTEST_SKIP() << "the program does not run under an address-space limit (a sanitizer build)";
    auto limited = [&](int kb, const std::string& args) {
        return shell("ulimit -v " + std::to_string(kb) + "; " + cli + " " + args + " >/dev/null 2>err.txt");
    };
    int kb = 4096;
    while (kb <= 65536 && limited(kb, "report orig").code != 0) kb += 256;
    int shortages = 0;
    bool done = false;
    for (; kb <= 131072 && !done; kb += 256) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        Ran r = limited(kb, "import --help");
        done = r.code == 0;
        if (!done) {
            ++shortages;
            EXPECT_EQ(r.code, 4);
            EXPECT_EQ(slurp("err.txt"), "korvanta: out of memory\n");
        }
    }
    EXPECT_TRUE(done) << "no limit up to 128 MB let the module load";
    EXPECT_GT(shortages, 0) << "no limit met a shortage";
}

// However little memory a run has once the program has started, import
// ends done or as a shortage (exit 4, saying so), and a shortage writes
// nothing: no data file, no temporary file, a file to be replaced as it
// was. Each reader, the module's loading and the data file's writing in
// turn run short as the limit grows.
TEST(ImportModule, AShortageOfMemoryAnywhereEndsInExit4WithNothingWritten) {
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitized program needs more address space than any limit leaves";
#ifdef KV_COVERAGE_BUILD
    GTEST_SKIP() << "the coverage counters cannot be written without memory";
#endif
    Scratch s;
    spit("ORIG61", fixture("trio3.61"));
    ASSERT_EQ(korvanta("report orig -f json -o r.json").code, 0);
    ASSERT_EQ(korvanta("report orig -f xlsx -o r.xlsx").code, 0);
    spit("t.csv",
         "Account,2024,2025\nassets:current:bank,\"1,000\",\"2,000\"\nliabilities:current:payable,(500),(700)\n");
    spit("map.toml", "[lines]\ncash = [\"assets:*\"]\naccountpay = [\"-liabilities:*\"]\n");
    const std::string orig = slurp("ORIG61");
    for (const char* args :
         {"r.json -n new", "r.xlsx -n new", "t.csv -n new -m map.toml", "r.json -n orig --replace"}) {
        SCOPED_TRACE(args);
        const std::vector<std::string> files = s.files();
        bool done = under_limits(std::string("import ") + args, 4096, 65536, 32, [&](long kb, const Ran& r) {
            if (r.code == 0 || r.code == 1) return;
            SCOPED_TRACE("ulimit -v " + std::to_string(kb));
            EXPECT_EQ(r.code, 4) << r.err;
            EXPECT_NE(r.err.find("korvanta: out of memory\n"), std::string::npos) << r.err;
            EXPECT_EQ(s.files(), files) << "a file was left behind";
            EXPECT_EQ(slurp("ORIG61"), orig);
            fs::remove("NEW 61");
        });
        EXPECT_TRUE(done) << "no limit up to 64 MB let the import end";
        fs::remove("NEW 61");
    }
}
