// The page and the workbook, checked in the programs their readers use: the
// page rendered by headless Chromium, the workbook recomputed by headless
// LibreOffice, every figure against the program's own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/figtext.h"
#include "pane.h"
#include "report/analysis.h"
#include "report/compare.h"
#include "report/report.h"
#include "streams.h"
#include "support.h"

namespace {

// A scratch directory, the current one while the test runs.
struct Workdir : Scratch {
    Workdir() : Scratch("kvviews-") {}
    ~Workdir() { app_reset(); }  // the reports are computed in the program-wide data
};

// The program's own figures, as the test data files give them.
// The program's report of a data file in the current directory.
Report built(const char* file, const char* growfile = nullptr) {
    Report r;
    std::string why;
    EXPECT_TRUE(buildreport(file, growfile, r, why)) << why;
    return r;
}

// VIEW61 as the program reports it; with sales, present-year Sales replaced
// in a copy of the file (field 21 of the data line: the two set-up fields,
// then Sales as the 19th line).
Report views(const char* sales = nullptr) {
    if (!sales) return built("VIEW61");
    std::string bytes = slurp("VIEW61");
    size_t at = bytes.find('\n') + 1;
    for (int k = 0; k < 20; ++k) at = bytes.find('|', at) + 1;
    bytes.replace(at, bytes.find('|', at) - at, sales);
    spit("VIEX61", bytes);
    return built("VIEX61");
}

// Writes the reports to the file path with one of the writers: the
// writer's result, -1 when the file cannot be made or closed.
int writeto(const char* path, const RepStream& writer, const std::vector<Report>& reps) {
    FILE* f = std::fopen(path, "w");
    if (!f) return -1;
    int rc = streamed(writer, reps, f);
    return std::fclose(f) == 0 ? rc : -1;
}

// Runs a command line under a time limit; its exit status.
int timed(const std::string& cmd, int seconds) {
    return shell("timeout -k 5 " + std::to_string(seconds) + " " + cmd).code;
}

std::string tail(const std::string& s) { return s.size() > 1500 ? s.substr(s.size() - 1500) : s; }

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> v;
    std::string cur;
    for (char c : s) {
        if (c == sep) v.push_back(cur), cur.clear();
        else cur += c;
    }
    v.push_back(cur);
    return v;
}

// ------------------------------------------------------------ workbook

using Sheet = std::vector<std::vector<std::string>>;

Sheet readcsv(const std::string& text) {
    Sheet rows(1);
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += '"', ++i;
            else if (c == '"') quoted = false;
            else cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(cell), cell.clear();
        } else if (c == '\n') {
            rows.back().push_back(cell), cell.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (!cell.empty() || !rows.back().empty()) rows.back().push_back(cell);
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

double csvnum(const std::string& s) {
    double v = std::strtod(s.c_str(), nullptr);
    return !s.empty() && s.back() == '%' ? v / 100 : v;
}

// Recomputes a workbook in LibreOffice (recalculation forced on load) and
// returns each sheet's values, at full precision, by sheet name.
std::map<std::string, Sheet> recompute(const std::string& xlsx) {
    std::string soffice = on_path("soffice");
    if (soffice.empty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not on PATH: scripts/setup.sh installs libreoffice-calc-nogui";
        return {};
    }
    fs::path prof = fs::absolute("lo-profile");
    fs::create_directories(prof / "user");
    spit(prof / "user" / "registrymodifications.xcu",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
         "oor:op=\"fuse\"><value>0</value></prop></item>\n</oor:items>\n");
    fs::create_directories("csv");
    // Every sheet to a file of its own, raw values, UTF-8.
    std::string cmd = shell_word(soffice) + " -env:UserInstallation=file://" + prof.string() +
                      " --headless --norestore --nologo --convert-to "
                      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' --outdir csv " +
                      shell_word(xlsx) + " >lo.log 2>&1";
    int rc = timed(cmd, 120);
    std::map<std::string, Sheet> sheets;
    std::string stem = fs::path(xlsx).stem().string() + "-";
    for (auto& e : fs::directory_iterator("csv")) {
        std::string n = e.path().stem().string();
        if (n.rfind(stem, 0) == 0) sheets[n.substr(stem.size())] = readcsv(slurp(e.path()));
    }
    if (rc != 0 || sheets.empty())
        ADD_FAILURE() << "LibreOffice did not convert the workbook (exit " << rc << "):\n" << tail(slurp("lo.log"));
    return sheets;
}

// A formula cell as the workbook stores it: its formula and cached result.
struct Stored {
    bool formula = false;
    std::string cached;
};

// The cells of each sheet part of the workbook, by reference.
std::map<std::string, Stored> stored(const std::string& xlsx, int sheet) {
    std::string xml;
    std::string cmd =
        "unzip -p " + shell_word(xlsx) + " xl/worksheets/sheet" + std::to_string(sheet) + ".xml > part.xml";
    EXPECT_EQ(timed(cmd, 30), 0) << "unzip could not read the workbook";
    xml = slurp("part.xml");
    std::map<std::string, Stored> cells;
    static const std::regex c(R"re(<c r="([A-Z]+[0-9]+)"[^>]*?(?:/>|>(.*?)</c>))re");
    static const std::regex v("<v>([^<]*)</v>");
    for (std::sregex_iterator i(xml.begin(), xml.end(), c), end; i != end; ++i) {
        Stored s;
        std::string body = (*i)[2];
        s.formula = body.find("<f>") != std::string::npos;
        std::smatch m;
        if (std::regex_search(body, m, v)) s.cached = m[1];
        cells[(*i)[1]] = s;
    }
    return cells;
}

// out.xlsx again as changed.xlsx, the first sheet's first cell holding
// 32457 (present-year Sales) now 40000. The first sheet's XML as it was,
// for a caller's checks of where that cell stands; "" when it failed.
std::string changesales() {
    if (timed("mkdir -p x/xl/worksheets && unzip -p out.xlsx xl/worksheets/sheet1.xml > x/xl/worksheets/sheet1.xml",
              30) != 0)
        return "";
    std::string was = slurp("x/xl/worksheets/sheet1.xml"), xml = was;
    size_t at = xml.find("<v>32457</v>");
    if (at == std::string::npos) return "";
    xml.replace(at, 12, "<v>40000</v>");
    spit("x/xl/worksheets/sheet1.xml", xml);
    if (timed("cp out.xlsx changed.xlsx && cd x && zip -q ../changed.xlsx xl/worksheets/sheet1.xml", 30) != 0)
        return "";
    return was;
}

std::string ref(size_t row, size_t col) { return std::string(1, (char)('A' + col)) + std::to_string(row + 1); }

// One figure the program computes, where the workbook must hold it as a
// formula: the sheet, the row's label (and which of the rows of that label),
// the column, and the figure in the screen's form.
struct Want {
    std::string sheet, label;
    int nth;
    int col;
    int form;  // 0 whole, 2 two decimals, '%' percent (of a fraction)
    float value;
};

std::string trimlead(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

std::string shown(double v, int form) {
    return form == '%' ? pcttextof((float)(v * 100)) : figtext((float)v, form == 0);
}

std::vector<Want> wanted(const Report& r, const std::string& prefix) {
    std::vector<Want> w;
    for (const RepLine& l : r.lines)
        if (l.total >= 0)
            for (int t = 0; t < r.periods; ++t) w.push_back({prefix + "Statements", l.label, 0, 1 + t, 0, l.value[t]});
    for (const RepRatio& q : r.ratios)
        for (int t = 0; t < r.periods; ++t)
            w.push_back({prefix + "Ratios", q.label, 0, 1 + t, q.whole ? 0 : 2, q.value[t]});
    std::map<std::string, int> seen;
    auto grow = [&](const std::string& label, int row, int form) {
        int nth = seen[label]++;
        bool fromfin = r.growsrc == "statements";
        auto among = [row](const auto& rows) {
            return std::find(std::begin(rows), std::end(rows), row) != std::end(rows);
        };
        const int fixedrows[] = {GR_REINVESTED, GR_NEW_DEBT, GR_NEW_EQUITY};
        bool carried = among(GROW_YEARLY), first = among(GROW_PRESENT), fixed = among(fixedrows);
        for (int c = 0; c < 5; ++c) {
            // Fixed cells and the inputs read from a growth file are numbers.
            if ((c == 0 && fixed) || (!fromfin && (carried || (c == 0 && first)))) continue;
            float v = r.grow[row][c];
            if (form == '%') v = tofloat(v / 100.0L);
            w.push_back({prefix + "Growth", label, nth, 1 + c, form, v});
        }
    };
    for (const RepGrowLine& g : r.growlines) {
        if (g.row < 0) continue;
        grow(trimlead(g.label), g.row, g.form);
        if (g.row == GR_INTEREST) grow("Profit before Taxes", GR_PRETAX, 0);
    }
    return w;
}

// Single and double precision may round a figure that lies within their
// difference of a rounding edge to neighbouring last digits.
bool edgecase(double x, float v, int form) {
    double unit = form == 0 ? 1 : form == 2 ? 0.01 : 0.0001;
    double tol = 1e-5 * std::max(1.0, std::fabs((double)v));
    double edge = (std::floor(x / unit) + 0.5) * unit;
    return std::fabs(x - v) <= tol && std::fabs(x - edge) <= tol;
}

// Checks every wanted figure: a formula in the workbook whose cached result
// and recomputed value both show as the program's figure.
void agree(const std::vector<Want>& want, const std::map<std::string, Sheet>& sheets,
           const std::map<std::string, std::map<std::string, Stored>>& parts, bool cache) {
    ASSERT_FALSE(sheets.empty());
    ASSERT_FALSE(want.empty());
    for (const Want& w : want) {
        SCOPED_TRACE(w.sheet + " / " + w.label + " / column " + std::to_string(w.col));
        auto s = sheets.find(w.sheet);
        ASSERT_NE(s, sheets.end());
        int seen = 0;
        size_t row = 0;
        for (; row < s->second.size(); ++row)
            if (!s->second[row].empty() && s->second[row][0] == w.label && seen++ == w.nth) break;
        ASSERT_LT(row, s->second.size()) << "no row of this label";
        ASSERT_LT((size_t)w.col, s->second[row].size());
        std::string text = shown(w.value, w.form);
        double x = csvnum(s->second[row][w.col]);
        if (!edgecase(x, w.value, w.form)) {
            EXPECT_EQ(shown(x, w.form), text) << "recomputed " << s->second[row][w.col];
        }
        const Stored& st = parts.at(w.sheet).at(ref(row, w.col));
        EXPECT_TRUE(st.formula) << "a value where a formula belongs";
        if (cache) {
            EXPECT_EQ(shown(std::strtod(st.cached.c_str(), nullptr), w.form), text) << "cached " << st.cached;
        }
    }
}

TEST(Workbook, EveryTotalRatioAndProjectionIsAFormulaThatAgreesWithTheProgram) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("gro.62", "GRO 62");
    std::vector<Report> reps{views(), built("VIEW61", "GRO 62")};
    ASSERT_EQ(writeto("out.xlsx", xlsxstream, reps), 0);
    std::map<std::string, std::map<std::string, Stored>> parts;
    std::vector<Want> want;
    const char* const kinds[3] = {"Statements", "Ratios", "Growth"};
    for (int i = 0; i < 2; ++i) {
        std::string prefix = std::to_string(i + 1) + " VIEW61 ";
        for (int k = 0; k < 3; ++k) parts[prefix + kinds[k]] = stored("out.xlsx", 3 * i + k + 1);
        for (Want& w : wanted(reps[i], prefix)) want.push_back(w);
    }
    agree(want, recompute("out.xlsx"), parts, true);
}

TEST(Workbook, AChangedSalesFigureFlowsThroughTotalsRatiosAndProjection) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    Report before = views();
    Report after = views("40000");
    ASSERT_NE(figtext(after.grow[GR_EQUITY][4], true), figtext(before.grow[GR_EQUITY][4], true));
    ASSERT_EQ(writeto("out.xlsx", xlsxstream, {before}), 0);
    std::map<std::string, std::map<std::string, Stored>> parts;
    const char* const kinds[3] = {"Statements", "Ratios", "Growth"};
    for (int k = 0; k < 3; ++k) parts[kinds[k]] = stored("out.xlsx", k + 1);

    // Present-year Sales is the only cell of the first sheet holding 32457.
    std::string xml = changesales();
    ASSERT_FALSE(xml.empty()) << "the workbook could not be changed";
    ASSERT_EQ(xml.find("<v>32457</v>", xml.find("<v>32457</v>") + 1), std::string::npos);
    agree(wanted(after, ""), recompute("changed.xlsx"), parts, false);
}

TEST(Workbook, GoesWholeThroughAPipe) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    std::vector<Report> reps{views()};
    ASSERT_EQ(writeto("file.xlsx", xlsxstream, reps), 0);
    FILE* pipe = popen("cat > piped.xlsx", "w");
    ASSERT_TRUE(pipe);
    EXPECT_EQ(streamed(xlsxstream, reps, pipe), 0);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(timed("unzip -tq piped.xlsx >/dev/null", 30), 0) << "not a whole workbook";
    for (int sheet = 1; sheet <= 3; ++sheet) {
        std::string part = "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
        ASSERT_EQ(timed("unzip -p file.xlsx " + part + " > a.xml && unzip -p piped.xlsx " + part + " > b.xml", 30), 0);
        EXPECT_EQ(slurp("b.xml"), slurp("a.xml")) << part;
    }
}

// A workbook of many files: the reports of the three fixtures in turn,
// every third with the growth file's inputs.
std::vector<Report> manyreports(int n) {
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("trio3.61", "TRIO61");
    copy_fixture("default1.61", "DEFA61");
    copy_fixture("gro.62", "GRO 62");
    const char* const names[3] = {"VIEW61", "TRIO61", "DEFA61"};
    std::vector<Report> reps;
    for (int i = 0; i < n; ++i) reps.push_back(built(names[i % 3], i % 3 == 2 ? "GRO 62" : nullptr));
    return reps;
}

TEST(Workbook, ManyFilesShareFourTablesThatRecomputeToTheProgramsFigures) {
    Workdir s;
    std::vector<Report> reps = manyreports(10);
    ASSERT_EQ(writeto("out.xlsx", xlsxstream, reps), 0);
    std::map<std::string, Sheet> sheets = recompute("out.xlsx");
    ASSERT_EQ(sheets.size(), 4u);
    size_t periods = 0;
    for (const Report& r : reps) periods += (size_t)r.periods;
    const char* const kinds[4] = {"Statements", "Ratios", "Growth", "Analysis"};
    const size_t rows[4] = {1 + periods, 1 + periods, 1 + 5 * reps.size(), 1 + periods};
    int formulas = 0;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kinds[k]);
        const Sheet& sheet = sheets[kinds[k]];
        ASSERT_EQ(sheet.size(), rows[k]) << "a header row and one row per file and period (year)";
        EXPECT_EQ(sheet[0][0], "File");
        EXPECT_EQ(sheet[1][0], reps[0].name);
        EXPECT_EQ(sheet.back()[0], reps.back().name);
        // Every formula's recomputed value is its cached figure, the
        // program's, within the single-precision steps of a long projection.
        for (const auto& [at, cell] : stored("out.xlsx", k + 1)) {
            if (!cell.formula) continue;
            size_t col = (size_t)(at[0] - 'A'), row = (size_t)std::atoi(at.c_str() + 1) - 1;
            if (at[1] >= 'A') col = 26 * (col + 1) + (size_t)(at[1] - 'A'), row = (size_t)std::atoi(at.c_str() + 2) - 1;
            ASSERT_LT(row, sheet.size()) << at;
            ASSERT_LT(col, sheet[row].size()) << at;
            double x = csvnum(sheet[row][col]), v = std::strtod(cell.cached.c_str(), nullptr);
            EXPECT_NEAR(x, v, 1e-5 * std::max(1.0, std::fabs(v))) << at << " recomputed " << sheet[row][col];
            ++formulas;
        }
    }
    EXPECT_GT(formulas, 100 * (int)reps.size());
}

// The Python that reads the workbook: Debian's own, which python3-openpyxl
// serves, where another comes first on PATH.
std::string openpyxl_python() {
    for (const char* py : {"python3", "/usr/bin/python3"})
        if (shell(std::string(py) + " -c 'import openpyxl'").code == 0) return py;
    ADD_FAILURE() << "no python3 with openpyxl: scripts/setup.sh installs python3-openpyxl";
    return "";
}

TEST(Workbook, OpensInOpenpyxlWithItsPrintSettingsFewFilesOrMany) {
    Workdir s;
    std::vector<Report> reps = manyreports(300);
    ASSERT_EQ(writeto("many.xlsx", xlsxstream, reps), 0);
    ASSERT_EQ(writeto("one.xlsx", xlsxstream, {reps[0]}), 0);
    std::string py = openpyxl_python();
    ASSERT_NE(py, "");
    size_t periods = 0;
    for (const Report& r : reps) periods += (size_t)r.periods;
    spit("check.py", R"py(import sys, openpyxl
many, one, periods, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def bare(ref):
    if isinstance(ref, list):
        ref = ",".join(ref)
    return (ref or "").replace("$", "")
wb = openpyxl.load_workbook(many)
assert wb.sheetnames == ["Statements", "Ratios", "Growth", "Analysis"], wb.sheetnames
want = {"Statements": (1 + periods, "D2"), "Ratios": (1 + periods, "C2"), "Growth": (1 + 5 * files, "D2"),
        "Analysis": (1 + periods, "C2")}
for ws in wb:
    rows, freeze = want[ws.title]
    assert ws.max_row == rows, (ws.title, ws.max_row)
    assert ws.freeze_panes == freeze, (ws.title, ws.freeze_panes)
    assert ws.auto_filter.ref and ws.auto_filter.ref.startswith("A1:"), ws.auto_filter.ref
    assert bare(ws.print_title_rows) == "1:1", ws.print_title_rows
    assert bare(ws.print_title_cols).startswith("A:"), ws.print_title_cols
    assert bare(ws.print_area).endswith(":%s%d" % (openpyxl.utils.get_column_letter(ws.max_column), rows)), ws.print_area
    assert ws.page_setup.orientation == "landscape"
    # A file's formulas name its own row (and, for the projection, the year before);
    # the earliest period has no changes, the analysis's last columns.
    last = ws.cell(row=rows, column=3 if ws.title == "Analysis" else ws.max_column)
    assert isinstance(last.value, str) and last.value.startswith("="), (ws.title, last.value)
    assert str(rows) in last.value or str(rows - 4) in last.value, (ws.title, last.value)
st = wb["Statements"]
assert st["A1"].value == "File" and st["C2"].value == "Present Year"
an = wb["Analysis"]
heads = [an.cell(row=1, column=c).value for c in range(3, an.max_column + 1)]
assert len(set(heads)) == len(heads), "two figures under one head"
for c in range(3, an.max_column + 1):
    note = an.cell(row=1, column=c).comment
    assert note and "\nfrom " in note.text and "undefined" in note.text, (heads[c - 3], note)
assert "change" in heads[-1] and "against the one before" in an.cell(row=1, column=an.max_column).comment.text

wb = openpyxl.load_workbook(one)
assert wb.sheetnames == ["Statements", "Ratios", "Growth", "Analysis"], wb.sheetnames
for ws in wb:
    assert ws.sheet_properties.pageSetUpPr.fitToPage, ws.title
    # One page wide (the default width of a fit), as many pages down as it takes.
    assert int(ws.page_setup.fitToWidth or 1) == 1 and int(ws.page_setup.fitToHeight) == 0, ws.title
    assert bare(ws.print_title_cols) == "A:A", (ws.title, ws.print_title_cols)
    assert bare(ws.print_area).endswith(str(ws.max_row)), (ws.title, ws.print_area, ws.max_row)
print("ok")
)py");
    Ran r = shell(shell_word(py) + " check.py many.xlsx one.xlsx " + std::to_string(periods) + " " +
                  std::to_string(reps.size()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

TEST(Workbook, AShortageOfMemoryEndsTheRunWithoutACrashOrATemporaryFile) {
    Workdir s;
    fs::create_directories("d");
    fs::create_directories("tmpd");
    std::string bytes = fixture("views3.61");
    for (int i = 0; i < 2000; ++i) spit("d/F" + std::to_string(10000 + i) + ".61", bytes);
    std::string cli = shell_word((fs::path(KV_BINARY).parent_path() / "korvanta-cli").string());
    if (shell("ulimit -v 1048576; " + cli + " report d/F10000.61 -f xlsx -o probe.xlsx").code != 0)
        GTEST_SKIP() << "the program does not run under an address-space limit (a sanitizer build)";
    // From the least memory the program reports one file in, up to what
    // the whole run needs: every run between ends by the shortage, as a
    // shortage (exit 4, one line), never inside the workbook library by a
    // crash, and leaves no temporary file.
    auto limited = [&](int kb, const std::string& args) {
        return shell("ulimit -v " + std::to_string(kb) + "; TMPDIR=tmpd " + cli + " " + args + " 2>err.txt");
    };
    int kb = 8192;
    while (kb <= 65536 && limited(kb, "report d/F10000.61 -o one.txt").code != 0) kb += 256;
    int shortages = 0;
    bool done = false;
    for (; kb <= 65536 && !done; kb += 512) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        Ran r = limited(kb, "report d/*.61 -f xlsx -o out.xlsx");
        std::string err = slurp("err.txt");
        done = r.code == 0;
        if (!done) {
            ++shortages;
            EXPECT_EQ(r.code, 4) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        EXPECT_TRUE(fs::is_empty("tmpd")) << "a temporary file was left";
        for (const auto& e : fs::directory_iterator("."))
            EXPECT_NE(e.path().filename().string().rfind(".korvanta", 0), 0u) << e.path();
    }
    EXPECT_TRUE(done) << "no limit up to 64 MB let the run end";
    EXPECT_GT(shortages, 0) << "no limit met a shortage";
}

// ------------------------------------------------------------ page

// Runs headless Chromium on a page with the given options; its standard
// output. Fails the test when the browser cannot start.
std::string chromium(const std::string& opts, const std::string& page, std::string* err = nullptr) {
    std::string bin = on_path("chromium");
    if (bin.empty()) {
        ADD_FAILURE() << "chromium is not on PATH: scripts/setup.sh installs it";
        return "";
    }
    std::string tmpl = fs::absolute("chrome-XXXXXX").string();
    std::string profile = mkdtemp(tmpl.data());
    std::string cmd = shell_word(bin) +
                      " --headless --disable-gpu --no-first-run --disable-background-networking"
                      " --disable-component-update --disable-sync --hide-scrollbars --enable-logging=stderr --v=0"
                      " --user-data-dir=" +
                      shell_word(profile) + (geteuid() == 0 ? " --no-sandbox " : " ") + opts + " " +
                      shell_word("file://" + fs::absolute(page).string()) + " >chrome.out 2>chrome.err";
    int rc = timed(cmd, 120);
    std::string out = slurp("chrome.out");
    if (err) *err = slurp("chrome.err");
    if (rc != 0) ADD_FAILURE() << "chromium failed (exit " << rc << "):\n" << tail(slurp("chrome.err"));
    std::error_code ec;
    fs::remove_all(profile, ec);
    return out;
}

std::string unescape(std::string s) {
    static const std::pair<const char*, const char*> ents[] = {{"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""},
                                                               {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (auto [e, c] : ents)
        for (size_t i; (i = s.find(e)) != std::string::npos;) s.replace(i, std::strlen(e), c);
    return s;
}

// Loads the report in a frame and writes out what the browser rendered:
// the header, the text of every table row, every misaligned figure, every
// chart mark's value, the position of its value end, its hover title, the
// figure written beside it and how far that is from it, and where the mark
// stands across its axis; the ticks of every value axis, the years, the box
// of every figure and tick label, the points of every line, and what the
// page fetched.
const char* const WRAPPER = R"page(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function measure(){
 var f=document.getElementById('f'),d=f.contentDocument,w=f.contentWindow,o=[];
 function apart(a,b){return Math.max(0,a.left-b.right,b.left-a.right)+Math.max(0,a.top-b.bottom,b.top-a.bottom);}
 d.querySelectorAll('section.report').forEach(function(sec){
  o.push(['H',sec.id,'name',sec.querySelector('h1').innerText.trim()].join('\t'));
  sec.querySelectorAll('dl.meta dt').forEach(function(dt){
   o.push(['H',sec.id,dt.innerText.trim(),dt.nextElementSibling.innerText.trim()].join('\t'));
  });
  sec.querySelectorAll('table').forEach(function(t){
   var cap=t.caption?t.caption.innerText.trim():'';
   t.querySelectorAll('tbody tr').forEach(function(tr){
    var cells=['T',sec.id,cap];
    tr.querySelectorAll('th,td').forEach(function(c){cells.push(c.innerText.trim());});
    o.push(cells.join('\t'));
    tr.querySelectorAll('td').forEach(function(c){if(w.getComputedStyle(c).textAlign!='right')o.push('L\t'+c.innerText);});
   });
  });
  sec.querySelectorAll('svg.chart').forEach(function(s){
   o.push(['C',sec.id,s.id,s.querySelector(':scope>title')?1:0,s.querySelector(':scope>desc')?1:0].join('\t'));
   s.querySelectorAll('.mark').forEach(function(m){
    var r=m.getBoundingClientRect(),v=parseFloat(m.dataset.value),y=m.dataset.axis=='y',p;
    if(m.tagName=='circle')p=y?-(r.top+r.bottom)/2:(r.left+r.right)/2;
    else if(y)p=v>=0?-r.top:-r.bottom;else p=v>=0?r.right:r.left;
    var t=m.parentNode.querySelector('text.val'),tl=m.querySelector('title');
    o.push(['M',s.id,m.dataset.scale,v,p,tl?tl.textContent:'',t?t.textContent:'',
            t?apart(r,t.getBoundingClientRect()):-1,y?(r.left+r.right)/2:-(r.top+r.bottom)/2].join('\t'));
   });
   s.querySelectorAll('.valueaxis').forEach(function(a){
    var c=['A',s.id,a.dataset.scale];
    a.querySelectorAll('line.tick').forEach(function(l){
     var r=l.getBoundingClientRect();
     c.push(a.dataset.axis=='y'?-(r.top+r.bottom)/2:(r.left+r.right)/2);c.push(l.nextElementSibling.textContent);
    });
    o.push(c.join('\t'));
   });
   s.querySelectorAll('text.year').forEach(function(t){
    var r=t.getBoundingClientRect();o.push(['Y',s.id,(r.left+r.right)/2].join('\t'));
   });
   s.querySelectorAll('text.val,text.tick,text.year').forEach(function(t){
    var r=t.getBoundingClientRect(),k=t.classList.contains('val')?'val':t.classList.contains('year')?'year':'tick';
    o.push(['B',s.id,k,r.left,r.top,r.right,r.bottom,t.textContent].join('\t'));
   });
   s.querySelectorAll('polyline').forEach(function(l){
    var m=l.getScreenCTM(),c=['P',s.id];
    for(var i=0;i<l.points.numberOfItems;++i){var q=l.points.getItem(i).matrixTransform(m);c.push(q.x,q.y);}
    o.push(c.join('\t'));
   });
  });
 });
 o.push('R\t'+w.performance.getEntriesByType('resource').length);
 document.getElementById('out').textContent=o.join('\n');
}
</script></head><body><iframe id="f" src="report.html" style="width:1000px;height:900px" onload="measure()"></iframe>
<pre id="out"></pre></body></html>
)page";

// Runs the wrapper page in the browser; the lines it wrote out.
std::vector<std::string> rendered(const std::string& wrapper) {
    spit("wrapper.html", wrapper);
    std::string err;
    std::string dom = unescape(chromium("--allow-file-access-from-files --dump-dom", "wrapper.html", &err));
    size_t a = dom.find("<pre id=\"out\">"), b = dom.find("</pre>");
    if (a == std::string::npos || b == std::string::npos) {
        ADD_FAILURE() << "no measurements:\n" << tail(dom);
        return {};
    }
    EXPECT_EQ(err.find(":CONSOLE"), std::string::npos) << "the browser logged:\n" << tail(err);
    return split(dom.substr(a + 14, b - a - 14), '\n');
}

// The rows every table of one report must show, as "caption|th|td|td...".
std::vector<std::string> tablerows(const Report& r) {
    static const char* const screens[3] = {"Assets", "Liabilities and equity", "Income statement"};
    std::vector<std::string> v;
    auto trim = [](const std::string& s) {
        size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    for (int s = 0; s < 3; ++s)
        for (const RepLine& l : r.lines) {
            if (l.screen != s) continue;
            std::string row = std::string(screens[s]) + "|" + trim(l.label);
            if (l.item >= 0 || l.total >= 0)
                for (int t = 0; t < r.periods; ++t)
                    row += "|" + (l.item >= 0 ? trim(l.text[t]) : figtext(l.value[t], true));
            v.push_back(row);
        }
    v.push_back("Interest rates (percent)|Short-Term Interest Rate|" + trim(r.sint));
    v.push_back("Interest rates (percent)|Long-Term Interest Rate|" + trim(r.lint));
    for (int k = 0; k < 17; ++k) {
        if (k == 0 || std::strcmp(r.ratios[k].group, r.ratios[k - 1].group) != 0)
            v.push_back(std::string("Ratios|") + r.ratios[k].group);
        std::string row = std::string("Ratios|") + r.ratios[k].label;
        for (int t = 0; t < r.periods; ++t) row += "|" + figtext(r.ratios[k].value[t], r.ratios[k].whole);
        v.push_back(row);
    }
    // The further analysis, a table per heading, each figure as the text
    // report shows it ("n/a" where undefined).
    const std::vector<FigDef>& tb = figtable();
    for (size_t k = 0; k < tb.size(); ++k) {
        int n = figslots(tb[k], r.periods);
        if (n < 1) continue;
        std::string row = tb[k].section + "|" + tb[k].label;
        for (int t = 0; t < n; ++t) row += "|" + figshownin(r, k, t);
        v.push_back(row);
    }
    static const char* const gs[2] = {"Capitalization", "Profitability"};
    for (int s = 0; s < 2; ++s)
        for (const RepGrowLine& g : r.growlines) {
            if (g.screen != s || !g.label[0]) continue;
            std::string row = std::string(gs[s]) + "|" + trim(g.label);
            if (g.row >= 0)
                for (int c = 0; c < 5; ++c) {
                    float x = r.grow[g.row][c];
                    row += "|" + (g.form == '%' ? pcttextof(x) : figtext(x, g.form != 2));
                }
            v.push_back(row);
        }
    return v;
}

// A chart mark as the browser drew it.
struct Mark {
    std::string scale;
    double v, pos;
    std::string title, text;  // its hover title, the figure written beside it
    double apart;             // from the mark to that figure, in pixels
    double across = 0;        // where it stands across its axis
};

// A text's box as the browser drew it.
struct Box {
    std::string kind, text;  // "val" (a mark's figure), "tick" or "year"
    double x0, y0, x1, y1;
};

// Everything the wrapper wrote out, sorted by what it belongs to.
struct Drawn {
    std::map<std::string, std::vector<std::string>> rows;               // per report section
    std::map<std::string, std::map<std::string, std::string>> header;   // per report section
    std::map<std::string, std::vector<Mark>> marks;                     // per chart
    std::map<std::string, std::vector<std::string>> charts;             // per report section
    std::map<std::string, std::vector<std::string>> axes;               // per scale: tick position, label, ...
    std::map<std::string, std::vector<double>> years;                   // per chart: the years' middles
    std::map<std::string, std::vector<Box>> boxes;                      // per chart
    std::map<std::string, std::vector<std::vector<double>>> polylines;  // per chart: x, y, x, y, ...
};

Drawn drawn(const std::vector<std::string>& lines) {
    Drawn d;
    auto num = [](const std::string& t) { return std::strtod(t.c_str(), nullptr); };
    for (const std::string& l : lines) {
        std::vector<std::string> c = split(l, '\t');
        if (c[0] == "H") {
            d.header[c[1]][c[2]] = c[3];
        } else if (c[0] == "T") {
            std::string row = c[2];
            for (size_t i = 3; i < c.size(); ++i) row += "|" + c[i];
            d.rows[c[1]].push_back(row);
        } else if (c[0] == "L") {
            ADD_FAILURE() << "figure not right-aligned: " << c[1];
        } else if (c[0] == "C") {
            d.charts[c[1]].push_back(c[2]);
            EXPECT_EQ(c[3] + c[4], "11") << c[2] << ": title and description for screen readers";
            d.marks[c[2]];
        } else if (c[0] == "M" && c.size() == 9) {
            d.marks[c[1]].push_back({c[2], num(c[3]), num(c[4]), c[5], c[6], num(c[7]), num(c[8])});
        } else if (c[0] == "A") {
            d.axes[c[2]].assign(c.begin() + 3, c.end());
        } else if (c[0] == "Y") {
            d.years[c[1]].push_back(num(c[2]));
        } else if (c[0] == "B" && c.size() == 8) {
            d.boxes[c[1]].push_back({c[2], c[7], num(c[3]), num(c[4]), num(c[5]), num(c[6])});
        } else if (c[0] == "P") {
            std::vector<double> pts;
            for (size_t i = 2; i < c.size(); ++i) pts.push_back(num(c[i]));
            d.polylines[c[1]].push_back(pts);
        } else if (c[0] == "R") {
            EXPECT_EQ(c[1], "0") << "the page fetched something";
        } else {
            ADD_FAILURE() << "unread measurement: " << l;
        }
    }
    return d;
}

// What a chart's marks must say, in the order they are drawn: the scale,
// the value, the hover title and the figure beside the mark.
std::vector<Mark> wantmarks(const Report& r, const std::string& chart) {
    std::vector<Mark> w;
    if (chart.find("-proj") != std::string::npos) {
        static const int rows[3] = {GR_EQUITY, GR_TOTAL_DEBT, GR_ASSETS};
        static const char* const names[3] = {"Total Equity", "Total Debt", "Total Assets"};
        for (int c = 0; c < 5; ++c)
            for (int s = 0; s < 3; ++s) {
                float v = r.grow[rows[s]][c];
                std::string t = figtext(v, true);
                w.push_back({chart + "-amount", v, 0,
                             std::string(names[s]) + ", Year" + std::to_string(c + 1) + ": " + t, t, 0});
            }
        for (int c = 0; c < 5; ++c) {
            float v = r.grow[GR_DEBT_EQUITY][c];
            std::string t = figtext(v, false);
            w.push_back({chart + "-ratio", v, 0, "Debt/equity ratio, Year" + std::to_string(c + 1) + ": " + t, t, 0});
        }
        return w;
    }
    int k0 = std::atoi(chart.c_str() + chart.rfind("-g") + 2);
    for (int k = k0; k < 17 && std::strcmp(r.ratios[k].group, r.ratios[k0].group) == 0; ++k)
        for (int t = 0; t < r.periods; ++t) {
            const RepRatio& q = r.ratios[k];
            std::string txt = figtext(q.value[t], q.whole);
            w.push_back({chart + "-" + std::to_string(k), q.value[t], 0,
                         std::string(q.label) + ", " + periodname[t] + ": " + txt, txt, 0});
        }
    return w;
}

// A tick label as people read it, back to its value: digits grouped by
// thousands, perhaps a named multiple (2 M, 1.5 bn, 3 tn) or a power of ten
// (5×10³⁷). False for any other form, an exponent such as 2e6 among them.
bool tickvalue(const std::string& t, double* v) {
    static const std::regex form(
        "(-?[0-9]{1,3}(?:,[0-9]{3})*(?:\\.[0-9]+)?)( M| bn| tn|×10((?:⁰|¹|²|³|⁴|⁵|⁶|⁷|⁸|⁹)+))?");
    std::smatch m;
    if (!std::regex_match(t, m, form)) return false;
    std::string digits = m[1];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    *v = std::strtod(digits.c_str(), nullptr);
    std::string unit = m[2];
    if (unit == " M") *v *= 1e6;
    else if (unit == " bn") *v *= 1e9;
    else if (unit == " tn") *v *= 1e12;
    else if (!unit.empty()) {
        static const char* const sup[10] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
        int e = 0;
        for (std::string p = m[3]; !p.empty();)
            for (int k = 0; k < 10; ++k)
                if (p.rfind(sup[k], 0) == 0) {
                    e = 10 * e + k;
                    p.erase(0, std::strlen(sup[k]));
                    break;
                }
        *v *= std::pow(10.0, e);
    }
    return true;
}

// Whether the segment from (ax, ay) to (bx, by) passes through the box.
bool crosses(const Box& b, double ax, double ay, double bx, double by) {
    double t0 = 0, t1 = 1;
    const double p[4] = {ax - bx, bx - ax, ay - by, by - ay}, q[4] = {ax - b.x0, b.x1 - ax, ay - b.y0, b.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

bool meet(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Checks every chart of the reports as drawn: one mark per figure with its
// title and its figure beside it, larger values further out, every value
// axis of round ticks as people read them, with every mark where its value
// lies between them; in the projection each mark over its year, and no
// figure on the line, on a tick label or on another figure.
void checkcharts(const std::vector<Report>& reps, const Drawn& d) {
    for (auto& [chart, ms] : d.marks) {
        SCOPED_TRACE(chart);
        const Report& r = reps[std::atoi(chart.c_str() + 1)];
        std::vector<Mark> want = wantmarks(r, chart);
        ASSERT_EQ(ms.size(), want.size());
        for (size_t i = 0; i < ms.size(); ++i) {
            SCOPED_TRACE(want[i].title);
            EXPECT_EQ(ms[i].scale, want[i].scale);
            EXPECT_TRUE((float)ms[i].v == (float)want[i].v || (std::isnan(ms[i].v) && std::isnan(want[i].v)))
                << ms[i].v;
            EXPECT_EQ(ms[i].title, want[i].title);
            EXPECT_EQ(ms[i].text, want[i].text);
            EXPECT_LE(ms[i].apart, 12) << "the figure is not beside its mark";
        }
        // Along each scale a larger value lies further out; an infinite one
        // furthest.
        std::map<std::string, std::pair<double, double>> span;  // per scale, of the finite values
        for (const Mark& x : ms) {
            if (!std::isfinite(x.v)) continue;
            auto [it, fresh] = span.try_emplace(x.scale, x.v, x.v);
            it->second = {std::min(it->second.first, x.v), std::max(it->second.second, x.v)};
        }
        for (const Mark& x : ms)
            for (const Mark& y : ms) {
                if (x.scale != y.scale || !(x.v < y.v)) continue;
                auto [lo, hi] = span[x.scale];
                double gap = std::isinf(x.v) || std::isinf(y.v) || y.v - x.v > (hi - lo) / 100 ? 0.5 : -0.01;
                EXPECT_GT(y.pos - x.pos, gap) << x.v << " is not drawn short of " << y.v;
            }
        // Each value axis: round ticks that include 0, and every mark
        // where its figure lies between them; an infinite one past them.
        std::set<std::string> scales;
        for (const Mark& m : want) scales.insert(m.scale);
        for (const std::string& sc : scales) {
            SCOPED_TRACE(sc);
            auto ax = d.axes.find(sc);
            ASSERT_NE(ax, d.axes.end()) << "no value axis";
            const std::vector<std::string>& a = ax->second;
            ASSERT_GE(a.size(), 4u) << "fewer than two ticks";
            std::vector<double> pos, val;
            for (size_t i = 0; i + 1 < a.size(); i += 2) {
                pos.push_back(std::strtod(a[i].c_str(), nullptr));
                double v = 0;
                EXPECT_TRUE(tickvalue(a[i + 1], &v)) << "tick label " << a[i + 1];
                val.push_back(v);
            }
            EXPECT_NE(std::find(val.begin(), val.end(), 0.0), val.end()) << "no tick at 0";
            for (size_t i = 1; i < pos.size(); ++i) {
                EXPECT_GT(val[i], val[i - 1]);
                EXPECT_GT(pos[i], pos[i - 1]);
            }
            for (const Mark& m : ms) {
                if (m.scale != sc || std::isnan(m.v)) continue;
                if (std::isinf(m.v)) {
                    EXPECT_TRUE(m.v > 0 ? m.pos > pos.back() + 2 : m.pos < pos.front() - 2) << m.title;
                    continue;
                }
                double at = pos.front() + (m.v - val.front()) / (val.back() - val.front()) * (pos.back() - pos.front());
                EXPECT_NEAR(m.pos, at, 1.0) << m.title;
            }
        }
        if (chart.find("-proj") == std::string::npos) continue;
        // Over its year: the ratio's mark, and the middle of the year's bars.
        auto yr = d.years.find(chart);
        ASSERT_NE(yr, d.years.end());
        ASSERT_EQ(yr->second.size(), 5u);
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE("Year" + std::to_string(c + 1));
            EXPECT_NEAR(ms[15 + c].across, yr->second[c], 1.0) << "the ratio's mark is not over its year";
            EXPECT_NEAR(ms[3 * c + 1].across, yr->second[c], 1.0) << "the bars are not over their year";
        }
        const std::vector<Box>& bs = d.boxes.at(chart);
        for (size_t i = 0; i < bs.size(); ++i) {
            if (bs[i].kind != "val") continue;
            SCOPED_TRACE("figure " + bs[i].text);
            auto pls = d.polylines.find(chart);
            if (pls != d.polylines.end()) {
                for (const std::vector<double>& pl : pls->second)
                    for (size_t k = 0; k + 3 < pl.size(); k += 2)
                        EXPECT_FALSE(crosses(bs[i], pl[k], pl[k + 1], pl[k + 2], pl[k + 3])) << "on the line";
            }
            for (size_t k = 0; k < bs.size(); ++k) {
                if (k == i) continue;
                EXPECT_FALSE(meet(bs[i], bs[k])) << "on the " << bs[k].kind << " " << bs[k].text;
            }
        }
    }
}

TEST(Page, TheBrowserShowsEveryFigureAndDrawsEveryChartMarkInOrder) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("default1.61", "NAME61");
    // The third: present-year Sales beyond every number, so that ratios and
    // projection hold infinite and undefined figures.
    std::vector<Report> reps{views(), built("NAME61"), views("1e400")};
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    int rc = writeto("report.html", htmlstream, reps);
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(rc, 0);
    std::string page = slurp("report.html");
    // Self-contained: no script and no reference to anything outside it.
    for (const char* bad : {"<script", "src=", "href=", "url(", "@import", "http:", "https:"})
        EXPECT_EQ(page.find(bad), std::string::npos) << bad;
    std::vector<std::string> lines = rendered(WRAPPER);
    ASSERT_FALSE(lines.empty());
    Drawn d = drawn(lines);
    for (size_t i = 0; i < reps.size(); ++i) {
        const Report& r = reps[i];
        std::string id = "r" + std::to_string(i);
        SCOPED_TRACE(id);
        EXPECT_EQ(d.rows[id], tablerows(r));
        std::string periods = std::to_string(r.periods) + " (";
        for (int t = 0; t < r.periods; ++t) periods += std::string(t ? ", " : "") + periodname[t];
        std::map<std::string, std::string> want = {
            {"name", r.name},
            {"Data file", r.path},
            {"Periods", periods + ")"},
            {"Kind of period",
             std::string(kindname(r.kind)) + " (ratios annualised by " + std::to_string(r.mult) + ")"},
            {"Growth inputs", "from the statements"},
            {"Date of the run", "2023-11-14"},
        };
        EXPECT_EQ(d.header[id], want);
        // The projection, and one chart per ratio group when there is more
        // than one period to compare.
        size_t n = r.periods > 1 ? 5 : 1;
        ASSERT_EQ(d.charts[id].size(), n);
    }
    checkcharts(reps, d);
    int infinite = 0, undefined = 0;
    for (auto& [chart, ms] : d.marks)
        for (const Mark& m : ms) infinite += std::isinf(m.v), undefined += std::isnan(m.v);
    EXPECT_GT(infinite, 0);
    EXPECT_GT(undefined, 0);
}

// The projection chart over figures of every size and a ratio of every
// shape: each mark over its year, no figure on the line or on a tick, and
// ticks as people read them.
// A data file with a file of facts: the page and the workbook, as the
// browser and a spreadsheet library read them, name whose figures they are,
// their unit and periods, and group the amounts by thousands.
TEST(Page, AndWorkbookSayWhoseFiguresInWhatUnitForWhichPeriods) {
    Workdir s;
    copy_fixture("trio3.61", "TRIO61");
    spit("TRIO61.toml",
         "company = \"Acme & Co\"\ncurrency = \"EUR\"\nscale = 1000\n"
         "period_labels = [\"2025\", \"2024\", \"2023\"]\n");
    ASSERT_EQ(korvanta("report trio -f html -o report.html").code, 0);
    std::string dom = unescape(chromium("--dump-dom", "report.html"));
    EXPECT_NE(dom.find("<h1>Acme & Co (EUR, in thousands)</h1>"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find("<th scope=\"col\">Line</th><th scope=\"col\">2025</th><th scope=\"col\">2024</th>"
                       "<th scope=\"col\">2023</th>"),
              std::string::npos);
    EXPECT_NE(dom.find("<th scope=\"row\">Cash</th><td>1,000</td><td>2,000</td>"), std::string::npos);
    EXPECT_EQ(dom.find("Present Year"), std::string::npos);

    ASSERT_EQ(korvanta("report trio -f xlsx -o book.xlsx").code, 0);
    std::string py = openpyxl_python();
    ASSERT_NE(py, "");
    spit("check.py", R"py(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
st = wb["Statements"]
assert st["A6"].value == "Acme & Co (EUR, in thousands)", st["A6"].value
assert [st.cell(7, c).value for c in (2, 3, 4)] == ["2025", "2024", "2023"], [c.value for c in st[7]]
assert st["A9"].value == "Cash", st["A9"].value
for c in (st["B9"], st["C9"]):
    assert isinstance(c.value, (int, float)) and c.number_format == "#,##0", (c.value, c.number_format)
assert st["B9"].value == 1000, st["B9"].value
ra = wb["Ratios"]
assert ra["C1"].value == "Acme & Co (EUR, in thousands)", ra["C1"].value
assert [ra.cell(2, c).value for c in (2, 3, 4)] == ["2025", "2024", "2023"]
assert wb["Growth"]["A2"].value == "Acme & Co (EUR, in thousands)"
print("ok")
)py");
    Ran r = shell(py + " check.py book.xlsx");
    EXPECT_EQ(r.out, "ok\n") << r.err;
}

TEST(Page, TheProjectionChartKeepsItsFiguresClearAtEverySize) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    struct Case {
        const char* what;
        double amount;   // the size of the amounts
        float ratio[5];  // the debt/equity ratio per year
    } cases[] = {
        {"a zigzag beside its ticks", 2.5e7, {0.2f, 1.9f, 0.25f, 1.85f, 0.94f}},
        {"a steep peak", 4e5, {0.1f, 0.5f, 3.0f, 0.5f, 0.1f}},
        {"falling through 1", 1.5e9, {2.0f, 1.5f, 1.0f, 0.94f, 0.5f}},
        {"negative equity", -3e12, {-0.5f, -2.0f, 1.0f, 3.0f, -1.0f}},
        {"wide figures by the ratio's ticks", 4e20, {123456.78f, 1.0f, 99999.99f, 5.5f, 123456.78f}},
        {"below one", 0.4, {0.01f, 0.02f, 0.015f, 0.0f, 0.03f}},
        {"beyond every number", -INFINITY, {INFINITY, NAN, 1.0f, -INFINITY, 2.0f}},
    };
    std::vector<Report> reps;
    for (const Case& k : cases) {
        Report r = views();
        r.name = k.what;
        for (int c = 0; c < 5; ++c) {
            double f = 1 + 0.37 * c;
            r.grow[GR_EQUITY][c] = (float)(k.amount * f * (k.amount < 0 ? 1 : 0.45));
            r.grow[GR_TOTAL_DEBT][c] = (float)(std::fabs(k.amount) * f * 0.55);
            r.grow[GR_ASSETS][c] = (float)(std::fabs(k.amount) * f);
            r.grow[GR_DEBT_EQUITY][c] = k.ratio[c];
        }
        reps.push_back(r);
    }
    ASSERT_EQ(writeto("report.html", htmlstream, reps), 0);
    std::vector<std::string> lines = rendered(WRAPPER);
    ASSERT_FALSE(lines.empty());
    Drawn d = drawn(lines);
    for (size_t i = 0; i < reps.size(); ++i) EXPECT_EQ(d.rows["r" + std::to_string(i)], tablerows(reps[i]));
    checkcharts(reps, d);
}

// The date of the run from SOURCE_DATE_EPOCH, as a build tool sets it: a
// value that is not whole seconds since 1970, or is past the year 9999, is
// refused with one line before anything is written.
TEST(Page, TheDateOfTheRunIsTakenFromSourceDateEpochOrRefused) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    struct Case {
        const char* value;
        const char* date;  // nullptr: refused
    } cases[] = {
        {"0", "1970-01-01"},
        {"1700000000", "2023-11-14"},
        {"253402300799", "9999-12-31"},
        {"abc", nullptr},
        {"1e9", nullptr},
        {"-1", nullptr},
        {" 1700000000", nullptr},
        {"1700000000.5", nullptr},
        {"253402300800", nullptr},
        {"99999999999999999999999", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        fs::remove("out.html");
        Ran r = shell("SOURCE_DATE_EPOCH=" + shell_word(k.value) + " " + shell_word(KV_BINARY) +
                      " report VIEW -f html -o out.html");
        if (k.date) {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_NE(slurp("out.html").find(std::string("<dt>Date of the run</dt><dd>") + k.date + "</dd>"),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("out.html"));
    }
}

// The command line under an address-space limit (KiB): its exit status and
// what it wrote to standard error.
Ran limited(long kb, const std::string& args) {
    return shell("ulimit -v " + std::to_string(kb) + " && exec " + shell_word(KV_BINARY) + " " + args);
}

// The least address space, to 16 KiB, in which the command runs through
// with its output thrown away; -1 when it does not run in `most`.
long needed(long least, long most, const std::string& args) {
    auto runs = [&](long kb) { return limited(kb, args + " -o /dev/null").code == 0; };
    if (!runs(most)) return -1;
    while (most - least > 16) {
        long mid = (least + most) / 2;
        (runs(mid) ? most : least) = mid;
    }
    return most;
}

// The page is written as the reports come: two thousand files need the
// memory of one, and short of it the command ends with exit 4, one line,
// and nothing left behind.
TEST(Page, TwoThousandFilesArePagedInTheMemoryOfOne) {
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitized program needs more address space than any limit leaves";
    Workdir s;
    std::string names;
    for (int i = 0; i < 2000; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "%c%03d", 'A' + i / 1000, i % 1000);
        copy_fixture("views3.61", std::string(n) + "61");
        names += std::string(" ") + n;
    }
    long one = needed(1024, 1 << 20, "report A000 -f html");
    ASSERT_GT(one, 0) << "one file's page does not run in 1 GiB";
    // From below one's figure, which the search may overstate by its 16 KiB step.
    long all = needed(one - 256, one + (64 << 10), "report" + names + " -f html");
    ASSERT_GT(all, 0) << "two thousand files' page does not run in 64 MiB more than one file's";
    std::printf("address space needed: one file %ld KiB, 2,000 files %ld KiB\n", one, all);
    EXPECT_LT(all - one, 1024) << "the page grows with the files";
    std::set<std::string> files;
    for (auto& e : fs::directory_iterator(".")) files.insert(e.path().filename().string());
    for (long kb : {all - 32, all - 64}) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        Ran r = limited(kb, "report" + names + " -f html -o out.html");
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        std::set<std::string> now;
        for (auto& e : fs::directory_iterator(".")) now.insert(e.path().filename().string());
        EXPECT_EQ(now, files) << "a file was left behind";
    }
}

TEST(Page, PrintsToPdfAndScreenshotForAPersonToLookAt) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    ASSERT_EQ(writeto("report.html", htmlstream, {views()}), 0);
    // Beside the test programs, where they stay after the run.
    fs::path out = fs::path(KV_BINARY).parent_path() / "test-output";
    fs::create_directories(out);
    fs::path png = out / "report.png", pdf = out / "report.pdf";
    fs::remove(png);
    fs::remove(pdf);
    chromium("--window-size=1000,1400 --screenshot=" + shell_word(png.string()), "report.html");
    chromium("--no-pdf-header-footer --print-to-pdf=" + shell_word(pdf.string()), "report.html");
    std::string shot = slurp(png), doc = slurp(pdf);
    EXPECT_EQ(shot.substr(0, 8), "\x89PNG\r\n\x1a\n") << png;
    ASSERT_EQ(doc.substr(0, 5), "%PDF-") << pdf;
    // Statements, ratios with their charts, projection: several pages.
    int pages = 0;
    for (size_t i = 0; (i = doc.find("/Type /Page", i)) != std::string::npos; i += 11)
        if (doc.compare(i + 11, 1, "s") != 0) ++pages;
    EXPECT_GE(pages, 3) << pdf;
}

// Loads a page in a frame of the given width and writes out the width the
// page takes, and each chart's height and how it may break.
const char* const PRINTWRAPPER = R"page(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function measure(){
 var f=document.getElementById('f'),d=f.contentDocument,w=f.contentWindow,o=[];
 o.push(['W',d.documentElement.scrollWidth,d.documentElement.clientWidth].join('\t'));
 d.querySelectorAll('figure').forEach(function(g){
  o.push(['F',g.querySelector('svg').id,g.getBoundingClientRect().height,w.getComputedStyle(g).breakInside].join('\t'));
 });
 document.getElementById('out').textContent=o.join('\n');
}
</script></head><body style="margin:0"><iframe id="f" src="print.html" style="border:0;width:WIDTHmm;height:HEIGHTmm"
 onload="measure()"></iframe><pre id="out"></pre></body></html>
)page";

TEST(Page, EveryChartFitsOnePrintedPageOfA4AndOfLetter) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    ASSERT_EQ(writeto("report.html", htmlstream, {views()}), 0);
    std::string page = slurp("report.html");
    const double margin = 14;  // the page's own @page margin, in mm
    struct Paper {
        const char* size;
        double w, h;  // mm
    } papers[] = {{"A4", 210, 297}, {"letter", 215.9, 279.4}};
    for (const Paper& p : papers) {
        SCOPED_TRACE(p.size);
        // Printed on this paper.
        std::string sized = page;
        sized.insert(sized.find("<style>") + 7, std::string("@page{size:") + p.size + "}");
        spit("sized.html", sized);
        std::string pdf = fs::absolute(std::string("report-") + p.size + ".pdf").string();
        chromium("--no-pdf-header-footer --print-to-pdf=" + shell_word(pdf), "sized.html");
        std::string doc = slurp(pdf);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(doc, m, std::regex(R"(/MediaBox \[\s*0 0 ([0-9.]+) ([0-9.]+)\s*\])")));
        EXPECT_NEAR(std::stod(m[1]), p.w / 25.4 * 72, 2) << "the paper's width in points";
        EXPECT_NEAR(std::stod(m[2]), p.h / 25.4 * 72, 2) << "the paper's height in points";

        // Its print rules for every medium, in a frame of the printable area.
        std::string print = sized;
        for (size_t i; (i = print.find("@media print{")) != std::string::npos;) print.replace(i, 13, "@media all{");
        spit("print.html", print);
        double w = p.w - 2 * margin, h = p.h - 2 * margin;
        std::string wrapper = PRINTWRAPPER;
        wrapper.replace(wrapper.find("WIDTH"), 5, std::to_string(w));
        wrapper.replace(wrapper.find("HEIGHT"), 6, std::to_string(h));
        std::vector<std::string> lines = rendered(wrapper);
        int figures = 0;
        for (const std::string& l : lines) {
            std::vector<std::string> c = split(l, '\t');
            if (c[0] == "W") {
                EXPECT_LE(std::stod(c[1]), std::stod(c[2])) << "the page is wider than the printable width";
            } else if (c[0] == "F") {
                ++figures;
                EXPECT_LE(std::stod(c[2]), h / 25.4 * 96) << c[1] << " is taller than the printable height";
                EXPECT_EQ(c[3], "avoid") << c[1] << " may break across pages";
            }
        }
        EXPECT_EQ(figures, 6);  // the ratio groups', the cash flows' and the projection's
    }
}

// The waterfall of each period with one before it: from 0 to the opening
// cash, each part of the statement of cash flows from where the last ended,
// and from 0 to the closing cash, which the last part reaches.
TEST(Page, TheCashWaterfallStepsFromOpeningToClosingCash) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("default1.61", "NAME61");
    ASSERT_EQ(writeto("report.html", htmlstream, {views(), built("NAME61")}), 0);
    std::string page = slurp("report.html");
    EXPECT_EQ(page.find("id=\"r1-flows\""), std::string::npos) << "one period has no flows";
    size_t at = page.find("id=\"r0-flows\"");
    ASSERT_NE(at, std::string::npos);
    std::string svg = page.substr(at, page.find("</svg>", at) - at);
    static const std::regex step(R"re(class="step" data-from="([^"]+)" data-to="([^"]+)")re");
    std::vector<std::pair<double, double>> steps;
    for (std::sregex_iterator i(svg.begin(), svg.end(), step), end; i != end; ++i)
        steps.push_back({std::stod((*i)[1]), std::stod((*i)[2])});
    Report r = views();
    ASSERT_EQ(steps.size(), 12u) << "six steps for each of two periods";
    const std::vector<FigDef>& tb = figtable();
    auto fig = [&](const char* key, int t) {
        for (size_t k = 0; k < tb.size(); ++k)
            if (tb[k].key == key) return (double)r.figures[k].value[t];
        ADD_FAILURE() << key;
        return 0.0;
    };
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(periodname[t]);
        const auto* b = &steps[6 * (size_t)t];
        EXPECT_EQ(b[0].first, 0);
        EXPECT_EQ(b[0].second, fig("cash_opening", t));
        const char* parts[4] = {"operating_cash_flow", "investing_cash_flow", "financing_cash_flow", "cash_flow_other"};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(b[i].first, b[i - 1].second) << parts[i - 1];
            EXPECT_NEAR(b[i].second - b[i].first, fig(parts[i - 1], t), 1e-3) << parts[i - 1];
        }
        EXPECT_NEAR(b[4].second, fig("cash_closing", t), 1e-3);
        EXPECT_EQ(b[5].first, 0);
        EXPECT_EQ(b[5].second, fig("cash_closing", t));
    }
}

// ------------------------------------------------------------ further analysis

// VIEW61 with some of its present-year lines replaced (by index in the data
// file's order), saved under name.
Report edited(const char* name, const std::vector<std::pair<int, const char*>>& lines) {
    std::string bytes = slurp("VIEW61");
    for (const auto& [k, text] : lines) {
        size_t at = bytes.find('\n') + 1;
        for (int i = 0; i < k + 2; ++i) at = bytes.find('|', at) + 1;
        bytes.replace(at, bytes.find('|', at) - at, text);
    }
    spit(name, bytes);
    return built(name);
}

// VIEW61 and the shapes that break naive code: zero equity, zero sales and
// negative equity (lines 16 and 17 the equity, 18 sales).
std::vector<Report> shapes() {
    return {views(), edited("VZEQ61", {{16, "0"}, {17, "0"}}), edited("VZSA61", {{18, "0"}}),
            edited("VNEQ61", {{17, "-90000"}})};
}

// The further figures a workbook must hold as formulas: the defined,
// finite ones; the rest are checked by what they show.
std::vector<Want> wantfigs(const Report& r, const std::string& sheet) {
    std::vector<Want> w;
    const std::vector<FigDef>& tb = figtable();
    std::map<std::string, int> seen;
    for (size_t k = 0; k < tb.size(); ++k) {
        const FigDef& d = tb[k];
        int nth = seen[d.label]++;
        if (d.form == FIG_ZONE) continue;
        int form = d.form == FIG_SHARE ? '%' : d.form == FIG_TIMES ? 2 : 0;
        for (int t = 0; t < figslots(d, r.periods); ++t)
            if (std::isfinite(r.figures[k].value[t]))
                w.push_back({sheet, d.label, nth, 1 + t, form, r.figures[k].value[t]});
    }
    return w;
}

// The undefined figures recompute to empty cells, the zones to their names;
// the number of undefined cells.
int emptyandzones(const Report& r, const Sheet& sheet) {
    const std::vector<FigDef>& tb = figtable();
    std::map<std::string, int> seen;
    int empty = 0;
    for (size_t k = 0; k < tb.size(); ++k) {
        const FigDef& d = tb[k];
        int nth = seen[d.label]++, at = 0;
        size_t row = 0;
        for (; row < sheet.size(); ++row)
            if (!sheet[row].empty() && sheet[row][0] == d.label && at++ == nth) break;
        if (row == sheet.size()) {
            ADD_FAILURE() << "no row " << d.label;
            continue;
        }
        for (int t = 0; t < figslots(d, r.periods); ++t) {
            float v = r.figures[k].value[t];
            std::string cell = (size_t)t + 1 < sheet[row].size() ? sheet[row][(size_t)t + 1] : "";
            if (undefined(v)) {
                EXPECT_EQ(cell, "") << d.key << " " << t;
                ++empty;
            } else if (d.form == FIG_ZONE) {
                EXPECT_EQ(cell, zonename(v)) << d.key << " " << t;
            }
        }
    }
    return empty;
}

TEST(Workbook, FurtherFiguresAreLiveFormulasThatLibreOfficeRecalculates) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    std::vector<Report> reps = shapes();
    ASSERT_EQ(writeto("out.xlsx", xlsxstream, reps), 0);
    std::map<std::string, std::map<std::string, Stored>> parts;
    std::vector<Want> want;
    std::vector<std::string> names;
    for (size_t i = 0; i < reps.size(); ++i) {
        // Each report's analysis sheet follows every report's own three.
        std::string sheet = std::to_string(i + 1) + " " + reps[i].name + " Analysis";
        names.push_back(sheet);
        parts[sheet] = stored("out.xlsx", (int)(3 * reps.size() + i + 1));
        for (Want& w : wantfigs(reps[i], sheet)) want.push_back(w);
    }
    std::map<std::string, Sheet> sheets = recompute("out.xlsx");
    agree(want, sheets, parts, true);
    int empty = 0;
    for (size_t i = 0; i < reps.size(); ++i) {
        SCOPED_TRACE(names[i]);
        empty += emptyandzones(reps[i], sheets[names[i]]);
    }
    EXPECT_GT(empty, 0) << "the shapes hold undefined figures";

    // Present-year Sales changed in the first report's statements: the
    // recalculated figures are the program's for the changed file.
    ASSERT_FALSE(changesales().empty()) << "the workbook could not be changed";
    Report after = views("40000");
    agree(wantfigs(after, names[0]), recompute("changed.xlsx"), parts, false);
}

std::string cellat(size_t row, size_t col) {
    std::string s;
    for (size_t c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), (char)('A' + (c - 1) % 26));
    return s + std::to_string(row + 1);
}

// The analysis table's rows against the program's figures of reps, in order:
// a defined figure a formula that recomputes (and, with cache, is cached) as
// the program shows it, an undefined one an empty formula cell, a zone its
// name; no cell for a change the period has not. The number of undefined.
int agreetable(const std::vector<Report>& reps, const Sheet& sheet, const std::map<std::string, Stored>& part,
               bool cache) {
    const std::vector<FigDef>& tb = figtable();
    size_t row = 1;
    int empty = 0;
    for (const Report& r : reps)
        for (int t = 0; t < r.periods; ++t, ++row) {
            if (row >= sheet.size()) {
                ADD_FAILURE() << "no row for " << r.name << " " << periodname[t];
                return empty;
            }
            EXPECT_EQ(sheet[row][0], r.name);
            EXPECT_EQ(sheet[row][1], periodname[t]);
            for (size_t k = 0; k < tb.size(); ++k) {
                const FigDef& d = tb[k];
                SCOPED_TRACE(r.name + " / " + periodname[t] + " / " + d.key);
                size_t col = 2 + k;
                std::string got = col < sheet[row].size() ? sheet[row][col] : "";
                auto st = part.find(cellat(row, col));
                if (t >= figslots(d, r.periods)) {
                    EXPECT_EQ(got, "");
                    EXPECT_TRUE(st == part.end()) << "a change where the period has none";
                    continue;
                }
                if (st == part.end() || !st->second.formula) {
                    ADD_FAILURE() << "no formula at " << cellat(row, col);
                    continue;
                }
                float v = r.figures[k].value[t];
                if (undefined(v) || d.form == FIG_ZONE) {
                    EXPECT_EQ(got, zonename(v));  // "" when undefined
                    if (cache) {
                        EXPECT_EQ(st->second.cached, zonename(v));
                    }
                    empty += undefined(v);
                    continue;
                }
                int form = d.form == FIG_SHARE ? '%' : d.form == FIG_TIMES ? 2 : 0;
                double x = csvnum(got);
                if (!edgecase(x, v, form)) {
                    EXPECT_EQ(shown(x, form), shown(v, form)) << "recomputed " << got;
                }
                if (cache) {
                    EXPECT_EQ(shown(std::strtod(st->second.cached.c_str(), nullptr), form), shown(v, form));
                }
            }
        }
    EXPECT_EQ(row, sheet.size());
    return empty;
}

// Past the files laid out as their screens, the further figures are a
// table too, a row per file and period over the same rows of the
// statements and ratios tables.
TEST(Workbook, ManyFilesShareAnAnalysisTableThatLibreOfficeRecalculates) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("trio3.61", "TRIO61");
    copy_fixture("default1.61", "DEFA61");
    // Each kind of period: its own annualising factor.
    std::vector<Report> reps = shapes();
    for (const char* name : {"TRIO61", "DEFA61"}) reps.push_back(built(name));
    reps.push_back(edited("VANN61", {{-1, "A"}}));
    reps.push_back(edited("VMON61", {{-1, "M"}}));
    reps.push_back(reps[1]);
    ASSERT_EQ(reps.size(), 9u) << "one above the screens' eight";
    ASSERT_EQ(writeto("out.xlsx", xlsxstream, reps), 0);
    std::map<std::string, Stored> part = stored("out.xlsx", 4);
    std::map<std::string, Sheet> sheets = recompute("out.xlsx");
    ASSERT_TRUE(sheets.count("Analysis"));
    EXPECT_GT(agreetable(reps, sheets["Analysis"], part, true), 0) << "the shapes hold undefined figures";

    // The first file's present-year Sales, the first 32457 of the
    // statements table, changed: its figures follow, the others stay.
    std::string xml = changesales();
    ASSERT_FALSE(xml.empty()) << "the workbook could not be changed";
    size_t at = xml.find("<v>32457</v>");
    ASSERT_LT(xml.find("<row r=\"2\""), at);
    ASSERT_GT(xml.find("<row r=\"3\""), at);
    reps[0] = views("40000");
    reps[0].name = "VIEW61";
    agreetable(reps, recompute("changed.xlsx")["Analysis"], part, false);
}

// compare's workbook: the statistics are live formulas over the files'
// columns, and LibreOffice's MEDIAN, QUARTILE and RANK agree with the
// program's.
TEST(Workbook, CompareStatisticsRecalculateAsTheProgramGivesThem) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("trio3.61", "TRIO61");
    shapes();
    Ran js = korvanta("compare . -f json"), book = korvanta("compare . -f xlsx -o peers.xlsx");
    ASSERT_EQ(js.code + book.code, 0) << js.err << book.err;
    nlohmann::json doc = nlohmann::json::parse(js.out);
    size_t n = doc["files"].size();
    ASSERT_EQ(n, 5u);
    std::map<std::string, Sheet> sheets = recompute("peers.xlsx");
    const Sheet& sh = sheets["Compare"];
    std::map<std::string, Stored> part = stored("peers.xlsx", 1);
    ASSERT_EQ(sh.size(), doc["rows"].size() + 1);
    int checked = 0;
    for (size_t i = 0; i < doc["rows"].size(); ++i) {
        const nlohmann::json& r = doc["rows"][i];
        const std::vector<std::string>& cells = sh[i + 1];
        SCOPED_TRACE(r["key"].get<std::string>());
        EXPECT_EQ(cells[0], r["label"]);
        if (!r.contains("count")) continue;  // the zone: names, no statistics
        EXPECT_EQ(cells[1 + n + 3], std::to_string(r["count"].get<int>()));
        const char* stats[3] = {"median", "lower_quartile", "upper_quartile"};
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(part[ref(i + 1, 1 + n + k)].formula);
            if (r[stats[k]].is_null()) {
                EXPECT_EQ(cells[1 + n + k], "");
                EXPECT_EQ(part[ref(i + 1, 1 + n + k)].cached, "") << "cached as a 0";
                continue;
            }
            double want = r[stats[k]], got = csvnum(cells[1 + n + k]);
            EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(want))) << stats[k];
            ++checked;
        }
        for (size_t f = 0; f < n; ++f) {
            std::string rank = r["rank"][f].is_null() ? "" : std::to_string(r["rank"][f].get<int>());
            EXPECT_EQ(cells[1 + n + 4 + f], rank) << "rank of " << doc["files"][f]["file"];
            EXPECT_EQ(part[ref(i + 1, 1 + n + 4 + f)].cached, rank) << "rank of " << doc["files"][f]["file"];
        }
    }
    EXPECT_GT(checked, 60);
}

// Past the files a sheet's columns hold, compare's workbook has a row per
// file: the statistics and ranks still live formulas, recalculated by
// LibreOffice as the program gives them.
TEST(Workbook, CompareByRowsRecalculatesAsTheProgramGivesThem) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("trio3.61", "TRIO61");
    shapes();
    Peers p;
    peerstart(p, 0);
    for (const char* name : {"TRIO61", "VIEW61", "VNEQ61", "VZEQ61", "VZSA61"}) {
        std::string why;
        ASSERT_TRUE(peeradd(p, name, why)) << why;
    }
    FILE* f = std::fopen("rows.xlsx", "w");
    ASSERT_TRUE(f);
    ASSERT_EQ(peerxlsx(p, f, true), 0);
    ASSERT_EQ(std::fclose(f), 0);
    std::map<std::string, Sheet> sheets = recompute("rows.xlsx");
    const Sheet& sh = sheets["Compare"];
    std::map<std::string, Stored> part = stored("rows.xlsx", 1);
    size_t n = p.names.size(), m = p.rows.size();
    ASSERT_EQ(sh.size(), n + 6) << "a head, the files, a blank row and four statistics";
    const char* const stats[4] = {"Median", "Lower quartile", "Upper quartile", "Files"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sh[n + 2 + k][0], stats[k]);
    int checked = 0;
    size_t rankcol = 2 + m;
    for (size_t row = 0; row < m; ++row) {
        SCOPED_TRACE(p.rows[row].key);
        size_t c = 2 + row;
        EXPECT_EQ(sh[0][c], p.rows[row].label);
        if (p.rows[row].zone) continue;
        PeerStats st = peerstats(p, row);
        const double want[4] = {st.median, st.lower, st.upper, (double)st.count};
        for (int k = 0; k < 4; ++k) {
            const std::string& got = sh[n + 2 + k][c];
            const Stored& cell = part[cellat(n + 2 + k, c)];
            EXPECT_TRUE(cell.formula) << stats[k];
            if (st.count == 0 && k < 3) {
                // Cached empty too: a viewer that does not recompute shows no 0.
                EXPECT_EQ(got, "") << stats[k];
                EXPECT_EQ(cell.cached, "") << stats[k];
                continue;
            }
            EXPECT_NEAR(csvnum(got), want[k], 1e-6 * std::max(1.0, std::fabs(want[k]))) << stats[k];
            ++checked;
        }
        EXPECT_EQ(sh[0][rankcol], "Rank " + p.rows[row].label);
        for (size_t file = 0; file < n; ++file) {
            std::string rank = st.rank[file] ? std::to_string(st.rank[file]) : "";
            const Stored& cell = part[cellat(1 + file, rankcol)];
            EXPECT_EQ(sh[1 + file][rankcol], rank) << p.names[file];
            EXPECT_TRUE(cell.formula);
            EXPECT_EQ(cell.cached, rank) << p.names[file];
        }
        ++rankcol;
    }
    EXPECT_GT(checked, 60);
}

// compare's workbook on each side of the count it lays out a column per
// file: the last has them, one more a row per file, and so have more files
// than a sheet's 16,384 columns would hold; each whole, as openpyxl reads it.
TEST(Workbook, CompareOfManyFilesHasARowPerFile) {
    Workdir s;
    const size_t most = PEERBOOK_COLUMNS, all = 8190;
    // A current ratio of i / 100 each; the other lines 0.
    auto name = [](size_t i) {
        std::string n = "P";
        for (size_t d : {676, 26, 1}) n += (char)('A' + i / d % 26);
        return n + "61";
    };
    std::string first;
    for (size_t i = 0; i < all; ++i) {
        std::string line = "PEER FILE \r\n1|A|" + std::to_string(i) + "|";
        for (int k = 1; k < 27; ++k) line += k == 10 ? "100|" : "0|";
        spit(name(i), line + "0|0|\r\n");
        if (i < most) first += " " + name(i);
    }
    for (const std::string& run :
         {"compare" + first + " -f xlsx -o cols.xlsx", "compare" + first + " " + name(most) + " -f xlsx -o rows.xlsx",
          std::string("compare . -f xlsx -o all.xlsx")}) {
        Ran r = korvanta(run);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::string py = openpyxl_python();
    ASSERT_NE(py, "");
    spit("check.py", R"py(import sys, openpyxl
n = int(sys.argv[1])
def name(i):
    return "P" + "".join(chr(65 + i // d % 26) for d in (676, 26, 1)) + "61"
def rows(book, **how):
    return openpyxl.load_workbook(book, read_only=True, **how)["Compare"].rows

head = [c.value for c in next(rows("cols.xlsx"))]
assert len(head) == 2 * n + 5, len(head)
assert head[0] == "Figure, Present Year" and head[1] == name(0) and head[n] == name(n - 1), head[:2]
assert head[n + 1:n + 5] == ["Median", "Lower quartile", "Upper quartile", "Files"], head[n + 1:n + 5]
assert head[-1] == "Rank " + name(n - 1), head[-1]

n += 1
ws = openpyxl.load_workbook("rows.xlsx")["Compare"]
assert ws.max_row == n + 6, ws.max_row
assert ws.freeze_panes == "C2" and ws.auto_filter.ref.endswith(str(n + 1)), (ws.freeze_panes, ws.auto_filter.ref)
assert ws["A2"].value == name(0) and ws.cell(row=n + 1, column=1).value == name(n - 1)
assert [ws.cell(row=n + 3 + k, column=1).value for k in range(4)] == ["Median", "Lower quartile", "Upper quartile", "Files"]
col = [c for c in range(3, ws.max_column + 1) if ws.cell(row=1, column=c).value == "Current Ratio"][0]
assert ws.cell(row=1, column=col).comment, "the head says what an empty cell is"
letter = openpyxl.utils.get_column_letter(col)
median = ws.cell(row=n + 3, column=col).value
assert median == "=IF(COUNT($%s$2:$%s$%d)=0,\"\",MEDIAN($%s$2:$%s$%d))" % (letter, letter, n + 1, letter, letter, n + 1), median
cached = [[c.value for c in r] for r in rows("rows.xlsx", data_only=True)]
assert abs(cached[n][col - 1] - (n - 1) / 100) < 1e-6, cached[n][col - 1]
assert abs(cached[n + 2][col - 1] - (n - 1) / 200) < 1e-6, cached[n + 2][col - 1]
assert cached[n + 5][col - 1] == n, cached[n + 5][col - 1]
# No file has equity: no median, cached empty rather than 0.
dq = [c for c in range(3, ws.max_column + 1) if ws.cell(row=1, column=c).value == "Debt/Equity Ratio"][0]
assert cached[n + 2][dq - 1] is None and cached[n + 5][dq - 1] == 0, (cached[n + 2][dq - 1], cached[n + 5][dq - 1])

n = int(sys.argv[2])
cached = [[c.value for c in r] for r in rows("all.xlsx", data_only=True)]
assert len(cached) == n + 6 and cached[n][0] == name(n - 1), (len(cached), cached[n][0])
assert abs(cached[n + 2][col - 1] - (n - 1) / 200) < 1e-6, cached[n + 2][col - 1]
print("ok")
)py");
    Ran r = shell(shell_word(py) + " check.py " + std::to_string(most) + " " + std::to_string(all));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

// Loads compare's page in a frame and writes out each table row and, per
// chart, the band, the median line and every dot with its hover title.
const char* const PEERWRAPPER = R"page(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function measure(){
 var f=document.getElementById('f'),d=f.contentDocument,w=f.contentWindow,o=[];
 d.querySelectorAll('table.peers tbody tr').forEach(function(tr){
  var c=['T'];tr.querySelectorAll('th,td').forEach(function(x){c.push(x.innerText.trim());});o.push(c.join('\t'));
 });
 d.querySelectorAll('svg.peerchart').forEach(function(s,i){
  var b=s.querySelector('.band').getBoundingClientRect(),m=s.querySelector('.median').getBoundingClientRect();
  var c=['C',s.parentNode.querySelector('figcaption').innerText,b.left,b.right,(m.left+m.right)/2];
  s.querySelectorAll('circle.dot').forEach(function(x){var r=x.getBoundingClientRect();
   c.push((r.left+r.right)/2);c.push(x.querySelector('title').textContent);});
  o.push(c.join('\t'));
 });
 o.push('R\t'+w.performance.getEntriesByType('resource').length);
 document.getElementById('out').textContent=o.join('\n');
}
</script></head><body><iframe id="f" src="peers.html" style="width:1000px;height:900px" onload="measure()"></iframe>
<pre id="out"></pre></body></html>
)page";

TEST(Page, CompareDrawsADotPerFileWithTheMedianInsideTheQuartileBand) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("trio3.61", "TRIO61");
    shapes();
    Ran js = korvanta("compare . -f json"), page = korvanta("compare . -f html -o peers.html");
    ASSERT_EQ(js.code + page.code, 0) << js.err << page.err;
    std::string html = slurp("peers.html");
    for (const char* bad : {"<script", "src=", "href=", "url(", "@import", "http:", "https:"})
        EXPECT_EQ(html.find(bad), std::string::npos) << bad;
    nlohmann::json doc = nlohmann::json::parse(js.out);
    std::vector<std::string> lines = rendered(PEERWRAPPER);
    ASSERT_FALSE(lines.empty());
    size_t row = 0;
    int charts = 0;
    for (const std::string& l : lines) {
        std::vector<std::string> c = split(l, '\t');
        if (c[0] == "T") {
            // The table: the label, then each file's figure as shown.
            ASSERT_LT(row, doc["rows"].size());
            const nlohmann::json& r = doc["rows"][row++];
            EXPECT_EQ(c[1], r["label"]);
            for (size_t f = 0; f < r["shown"].size(); ++f) EXPECT_EQ(c[2 + f], r["shown"][f]) << c[1];
        } else if (c[0] == "C") {
            ++charts;
            SCOPED_TRACE(c[1]);
            double lo = std::stod(c[2]), hi = std::stod(c[3]), med = std::stod(c[4]);
            EXPECT_LE(lo, med + 0.5);
            EXPECT_GE(hi, med - 0.5);
            // A dot per file with a figure, named on hover, placed in the
            // order of the figures.
            const nlohmann::json* r = nullptr;
            for (const auto& x : doc["rows"])
                if (c[1].rfind(x["label"].get<std::string>() + " (median", 0) == 0) r = &x;
            ASSERT_TRUE(r);
            std::vector<std::pair<double, double>> dots;  // figure, position
            size_t d = 5;
            for (size_t f = 0; f < (*r)["value"].size(); ++f) {
                if ((*r)["value"][f].is_null()) continue;
                ASSERT_LT(d + 1, c.size());
                EXPECT_EQ(c[d + 1],
                          doc["files"][f]["file"].get<std::string>() + ": " + (*r)["shown"][f].get<std::string>());
                dots.push_back({(*r)["value"][f].get<double>(), std::stod(c[d])});
                d += 2;
            }
            EXPECT_EQ(d, c.size()) << "a dot too many";
            for (auto& a : dots)
                for (auto& b : dots) {
                    if (a.first < b.first) {
                        EXPECT_LT(a.second, b.second);
                    }
                }
        } else if (c[0] == "R") {
            EXPECT_EQ(c[1], "0") << "the page fetched something";
        }
    }
    EXPECT_EQ(row, doc["rows"].size());
    EXPECT_GT(charts, 20);
}

}  // namespace
