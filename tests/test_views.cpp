// The page and the workbook, checked in the programs their readers use: the
// page rendered by headless Chromium, the workbook recomputed by headless
// LibreOffice, every figure against the program's own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/report.h"
#include "app/repviews.h"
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
int writeto(const char* path, int (*writer)(const std::vector<Report>&, FILE*), const std::vector<Report>& reps) {
    FILE* f = std::fopen(path, "w");
    if (!f) return -1;
    int rc = writer(reps, f);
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
        bool carried = row == 4 || row == 5 || row == 6 || row == 7 || row == 23;
        bool first = row == 1 || row == 3 || row == 11 || row == 16 || row == 19;
        for (int c = 0; c < 5; ++c) {
            // Fixed cells and the inputs read from a growth file are numbers.
            if ((c == 0 && (row == 0 || row == 2 || row == 23)) || (!fromfin && (carried || (c == 0 && first))))
                continue;
            float v = r.grow[row][c];
            if (form == '%') v = tofloat(v / 100.0L);
            w.push_back({prefix + "Growth", label, nth, 1 + c, form, v});
        }
    };
    for (const RepGrowLine& g : r.growlines) {
        if (g.row < 0) continue;
        grow(trimlead(g.label), g.row, g.form);
        if (g.row == 13) grow("Profit before Taxes", 14, 0);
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
        std::string want = shown(w.value, w.form);
        double x = csvnum(s->second[row][w.col]);
        if (!edgecase(x, w.value, w.form)) {
            EXPECT_EQ(shown(x, w.form), want) << "recomputed " << s->second[row][w.col];
        }
        const Stored& st = parts.at(w.sheet).at(ref(row, w.col));
        EXPECT_TRUE(st.formula) << "a value where a formula belongs";
        if (cache) {
            EXPECT_EQ(shown(std::strtod(st.cached.c_str(), nullptr), w.form), want) << "cached " << st.cached;
        }
    }
}

TEST(Workbook, EveryTotalRatioAndProjectionIsAFormulaThatAgreesWithTheProgram) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("gro.62", "GRO 62");
    std::vector<Report> reps{views(), built("VIEW61", "GRO 62")};
    ASSERT_EQ(writeto("out.xlsx", writexlsx, reps), 0);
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
    ASSERT_NE(figtext(after.grow[1][4], true), figtext(before.grow[1][4], true));
    ASSERT_EQ(writeto("out.xlsx", writexlsx, {before}), 0);
    std::map<std::string, std::map<std::string, Stored>> parts;
    const char* const kinds[3] = {"Statements", "Ratios", "Growth"};
    for (int k = 0; k < 3; ++k) parts[kinds[k]] = stored("out.xlsx", k + 1);

    // Present-year Sales is the only cell of the first sheet holding 32457.
    ASSERT_EQ(
        timed("mkdir -p x/xl/worksheets && unzip -p out.xlsx xl/worksheets/sheet1.xml > x/xl/worksheets/sheet1.xml",
              30),
        0);
    std::string xml = slurp("x/xl/worksheets/sheet1.xml");
    size_t at = xml.find("<v>32457</v>");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(xml.find("<v>32457</v>", at + 1), std::string::npos);
    xml.replace(at, 12, "<v>40000</v>");
    spit("x/xl/worksheets/sheet1.xml", xml);
    ASSERT_EQ(timed("cp out.xlsx changed.xlsx && cd x && zip -q ../changed.xlsx xl/worksheets/sheet1.xml", 30), 0)
        << "zip could not update the workbook";
    agree(wanted(after, ""), recompute("changed.xlsx"), parts, false);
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
// the text of every table row, every misaligned figure, every chart mark's
// value and the position of its value end, and what the page fetched.
const char* const WRAPPER = R"page(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function measure(){
 var f=document.getElementById('f'),d=f.contentDocument,w=f.contentWindow,o=[];
 d.querySelectorAll('section.report').forEach(function(sec){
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
    o.push(['M',s.id,m.dataset.scale,v,p].join('\t'));
   });
  });
 });
 o.push('R\t'+w.performance.getEntriesByType('resource').length);
 document.getElementById('out').textContent=o.join('\n');
}
</script></head><body><iframe id="f" src="report.html" style="width:1000px;height:900px" onload="measure()"></iframe>
<pre id="out"></pre></body></html>
)page";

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

TEST(Page, TheBrowserShowsEveryFigureAndDrawsEveryChartMarkInOrder) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    copy_fixture("default1.61", "NAME61");
    std::vector<Report> reps{views(), built("NAME61")};
    ASSERT_EQ(writeto("report.html", writehtml, reps), 0);
    std::string page = slurp("report.html");
    // Self-contained: no script and no reference to anything outside it.
    for (const char* bad : {"<script", "src=", "href=", "url(", "@import", "http:", "https:"})
        EXPECT_EQ(page.find(bad), std::string::npos) << bad;
    spit("wrapper.html", WRAPPER);

    std::string err;
    std::string dom = unescape(chromium("--allow-file-access-from-files --dump-dom", "wrapper.html", &err));
    size_t a = dom.find("<pre id=\"out\">"), b = dom.find("</pre>");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << tail(dom);
    std::vector<std::string> lines = split(dom.substr(a + 14, b - a - 14), '\n');
    EXPECT_EQ(err.find(":CONSOLE"), std::string::npos) << "the browser logged:\n" << tail(err);

    std::map<std::string, std::vector<std::string>> rows;  // per report section
    struct Mark {
        std::string scale;
        double v, pos;
    };
    std::map<std::string, std::vector<Mark>> marks;          // per chart
    std::map<std::string, std::vector<std::string>> charts;  // per report section
    for (const std::string& l : lines) {
        std::vector<std::string> c = split(l, '\t');
        if (c[0] == "T") {
            std::string row = c[2];
            for (size_t i = 3; i < c.size(); ++i) row += "|" + c[i];
            rows[c[1]].push_back(row);
        } else if (c[0] == "L") {
            ADD_FAILURE() << "figure not right-aligned: " << c[1];
        } else if (c[0] == "C") {
            charts[c[1]].push_back(c[2]);
            EXPECT_EQ(c[3] + c[4], "11") << c[2] << ": title and description for screen readers";
            marks[c[2]];
        } else if (c[0] == "M") {
            marks[c[1]].push_back({c[2], std::strtod(c[3].c_str(), nullptr), std::strtod(c[4].c_str(), nullptr)});
        } else if (c[0] == "R") {
            EXPECT_EQ(c[1], "0") << "the page fetched something";
        }
    }
    for (size_t i = 0; i < reps.size(); ++i) {
        std::string id = "r" + std::to_string(i);
        EXPECT_EQ(rows[id], tablerows(reps[i]));
        // The projection, and one chart per ratio group when there is more
        // than one period to compare.
        size_t want = reps[i].periods > 1 ? 5 : 1;
        ASSERT_EQ(charts[id].size(), want);
    }
    // One mark per data point; along each scale a larger value lies further out.
    for (auto& [chart, ms] : marks) {
        SCOPED_TRACE(chart);
        bool proj = chart.find("-proj") != std::string::npos;
        int points = 20;
        if (!proj) {
            int k0 = std::atoi(chart.c_str() + chart.rfind("-g") + 2), k1 = k0;
            while (k1 < 17 && std::strcmp(reps[0].ratios[k1].group, reps[0].ratios[k0].group) == 0) ++k1;
            points = (k1 - k0) * reps[0].periods;
        }
        EXPECT_EQ((int)ms.size(), points);
        std::map<std::string, std::pair<double, double>> span;  // per scale
        for (const Mark& x : ms) {
            auto [it, fresh] = span.try_emplace(x.scale, x.v, x.v);
            it->second = {std::min(it->second.first, x.v), std::max(it->second.second, x.v)};
        }
        for (const Mark& x : ms)
            for (const Mark& y : ms) {
                if (x.scale != y.scale || !(x.v < y.v)) continue;
                auto [lo, hi] = span[x.scale];
                double gap = y.v - x.v > (hi - lo) / 100 ? 0.5 : -0.01;
                EXPECT_GT(y.pos - x.pos, gap) << x.v << " is not drawn short of " << y.v;
            }
    }
}

TEST(Page, PrintsToPdfAndScreenshotForAPersonToLookAt) {
    Workdir s;
    copy_fixture("views3.61", "VIEW61");
    ASSERT_EQ(writeto("report.html", writehtml, {views()}), 0);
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

}  // namespace
