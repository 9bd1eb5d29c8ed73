// korvanta compare: the figures of many files for one period, with their
// statistics, as text, CSV, JSON, a page and a workbook.
#include "report/compare.h"

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "model/figtext.h"
#include "model/figures.h"
#include "report/analysis.h"
#include "report/jsonout.h"
#include "report/report.h"
#include "report/trend.h"

namespace {

bool statementsfile(const std::string& base) {
    if (base.size() != 6 || base.compare(4, 2, "61") != 0) return false;
    std::string up = base;
    strup(up.data());
    return up == base && fileok(base.c_str());
}

std::string basename(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

// QUARTILE's inclusive rule: the point (n - 1) q of the sorted values,
// between its two neighbours.
double quartile(const std::vector<double>& s, double q) {
    double at = (double)(s.size() - 1) * q;
    size_t lo = (size_t)at;
    if (lo + 1 >= s.size()) return s[lo];
    return s[lo] + (at - (double)lo) * (s[lo + 1] - s[lo]);
}

std::string shown(const Peers& p, size_t f, size_t row) {
    const PeerRow& r = p.rows[row];
    if (!p.has[f]) return "no period";
    float v = p.at(f, row);
    if (r.fig >= 0) return figshown(figtable()[r.fig], v);
    if (undefined(v)) return "n/a";
    return figtext(v, ratwhole(r.ratio));
}

std::string statshown(const Peers& p, size_t row, double v) {
    const PeerRow& r = p.rows[row];
    if (r.fig >= 0) return figshown(figtable()[r.fig], (float)v);
    return figtext((float)v, ratwhole(r.ratio));
}

}  // namespace

const char* periodtitle(const Peers& p) { return p.label.empty() ? periodname[p.period] : p.label.c_str(); }

const char* rankorder(const PeerRow& r) {
    if (r.zone) return "";
    return r.direction > 0 ? "1 = highest (best)" : r.direction < 0 ? "1 = lowest (best)" : "1 = largest";
}

void peerstart(Peers& p, int period) {
    p.period = period;
    p.rows.clear();
    for (int k = 0; k < 17; ++k) p.rows.push_back({k, -1, ratiokey(k), ratlabel[k], "", false, ratiofig[k].direction});
    const std::vector<FigDef>& tb = figtable();
    for (size_t k = 0; k < tb.size(); ++k)
        if (tb[k].peer)
            p.rows.push_back({-1, (int)k, tb[k].key, tb[k].label, tb[k].unit, tb[k].form == FIG_ZONE, tb[k].direction});
}

bool peernames(const char* name, std::vector<std::string>& out, std::string& why) {
    struct stat sb;
    std::string n = name;
    if (stat(name, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        DIR* d = opendir(name);
        if (!d && errno == ENOMEM) throw std::bad_alloc();
        if (!d) {
            why = systext(n) + ": " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> found;
        while (dirent* e = readdir(d))
            if (statementsfile(e->d_name)) found.push_back(n == "." ? e->d_name : n + "/" + e->d_name);
        closedir(d);
        if (found.empty()) {
            why = systext(n) + ": no statements file (NNNN61) in it";
            return false;
        }
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
        return true;
    }
    if (n.find_first_of("*?[") != std::string::npos) {
        glob_t g;
        int found = glob(name, 0, nullptr, &g);
        if (found == GLOB_NOSPACE) {
            globfree(&g);
            throw std::bad_alloc();
        }
        size_t had = out.size();
        if (found == 0)
            for (size_t i = 0; i < g.gl_pathc; ++i)
                if (statementsfile(basename(g.gl_pathv[i]))) out.push_back(g.gl_pathv[i]);
        globfree(&g);
        if (out.size() > had) return true;
        why = systext(n) + ": no statements file matches";
        return false;
    }
    out.push_back(n);
    return true;
}

void peerlabel(Peers& p, const std::string& label) {
    peerstart(p, 0);
    p.label = label;
}

bool peeradd(Peers& p, const char* name, std::string& why) {
    Report r;
    Company c;
    bool has = true;
    if (p.label.empty() && !buildreport(name, nullptr, r, why)) return false;
    if (!p.label.empty()) {
        if (!loadcompany(name, c, why)) return false;
        has = periodreport(c, p.label, r);
        r.path = c.path;
    }
    p.names.push_back(systext(r.path));  // shown, never a control character
    p.companies.push_back(systext(r.facts.company));
    has = has && p.period < r.periods;
    p.has.push_back(has);
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (const PeerRow& row : p.rows) {
        if (!has) p.v.push_back(none);
        else if (row.ratio >= 0)
            p.v.push_back(ratioheld(r, row.ratio, p.period) ? r.ratios[row.ratio].value[p.period] : none);
        else p.v.push_back(r.figures[row.fig].value[p.period]);
    }
    return true;
}

PeerStats peerstats(const Peers& p, size_t row) {
    PeerStats s;
    s.rank.assign(p.names.size(), 0);
    if (p.rows[row].zone) return s;
    std::vector<double> vals;
    for (size_t f = 0; f < p.names.size(); ++f) {
        float v = p.at(f, row);
        if (std::isfinite(v)) vals.push_back(v);
    }
    std::sort(vals.begin(), vals.end());
    s.count = (int)vals.size();
    if (vals.empty()) return s;
    s.median = quartile(vals, 0.5);
    s.lower = quartile(vals, 0.25);
    s.upper = quartile(vals, 0.75);
    for (size_t f = 0; f < p.names.size(); ++f) {
        float v = p.at(f, row);
        if (!std::isfinite(v)) continue;
        // 1 + the number of better figures (larger ones without a
        // direction), as RANK counts.
        s.rank[f] = p.rows[row].direction < 0
                        ? 1 + (int)(std::lower_bound(vals.begin(), vals.end(), (double)v) - vals.begin())
                        : 1 + (int)(vals.end() - std::upper_bound(vals.begin(), vals.end(), (double)v));
    }
    return s;
}

// ------------------------------------------------------------ text

int peertext(const Peers& p, FILE* out) {
    size_t n = p.names.size();
    std::string head = "COMPARE: " + std::string(periodtitle(p)) + ", " + std::to_string(n) +
                       (n == 1 ? " file" : " files") +
                       " (n/a: undefined; ranks: 1 the best, or the largest, as each row says)\n\n";
    // A column is headed by its file's name. Where two heads would be the
    // same (2024/ACME61 and 2025/ACME61), one does not fit its column or a
    // rank's head would cut a character, the files are numbered instead, and
    // a legend gives each number's path.
    // A file with a file of facts is headed by its company.
    std::vector<std::string> heads, ranks;
    for (size_t f = 0; f < n; ++f) {
        heads.push_back(peerhead(p, f, basename(p.names[f])));
        ranks.push_back("rank " + heads.back().substr(0, 4));
    }
    bool legend = false;
    for (const std::vector<std::string>* h : {&heads, &ranks}) {
        std::vector<std::string> sorted = *h;
        std::sort(sorted.begin(), sorted.end());
        legend = legend || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    for (const std::string& h : heads) legend = legend || h.size() >= 10 || (h.size() > 4 && (h[4] & 0xC0) == 0x80);
    for (size_t f = 0; legend && f < n; ++f) {
        heads[f] = "#" + std::to_string(f + 1);
        ranks[f] = "rank " + heads[f];
        head.insert(head.size() - 1, heads[f] + "  " + peerhead(p, f, p.names[f]) +
                                         (peerhead(p, f, "").empty() ? "" : " (" + p.names[f] + ")") + "\n");
    }
    std::string cols = std::string(40, ' ');
    auto cell = [](std::string& s, const std::string& t, size_t w) {
        s += t.size() >= w ? " " + t : std::string(w - t.size(), ' ') + t;
    };
    for (const std::string& h : heads) cell(cols, h, 10);
    for (const char* t : {"median", "lower q", "upper q", "files"}) cell(cols, t, 10);
    for (const std::string& r : ranks) cell(cols, r, 10);
    head += cols;
    head.erase(head.find_last_not_of(' ') + 1);
    if (std::fprintf(out, "%s\n", head.c_str()) < 0) return -1;
    for (size_t row = 0; row < p.rows.size(); ++row) {
        PeerStats s = peerstats(p, row);
        std::string l = p.rows[row].label;
        l.resize(40, ' ');
        for (size_t f = 0; f < n; ++f) cell(l, shown(p, f, row), 10);
        if (!p.rows[row].zone) {
            for (double v : {s.median, s.lower, s.upper}) cell(l, s.count ? statshown(p, row, v) : "n/a", 10);
            cell(l, std::to_string(s.count), 10);
            for (size_t f = 0; f < n; ++f) cell(l, s.rank[f] ? std::to_string(s.rank[f]) : "-", 10);
            l += std::string("  ") + rankorder(p.rows[row]);
        }
        l.erase(l.find_last_not_of(' ') + 1);
        if (std::fprintf(out, "%s\n", l.c_str()) < 0) return -1;
    }
    return 0;
}

// ------------------------------------------------------------ CSV

namespace {

std::string csvfield(const std::string& s) {
    std::string o;
    csvcell(o, s);
    return o;
}

std::string csvnum(double v) {
    if (!std::isfinite(v)) return "";
    return numtext((float)v);
}

}  // namespace

int peercsv(const Peers& p, FILE* out) {
    size_t n = p.names.size();
    std::string h = "period,key,label";
    for (size_t f = 0; f < n; ++f) h += "," + csvfield(peerhead(p, f, p.names[f]));
    h += ",median,lower_quartile,upper_quartile,count";
    for (size_t f = 0; f < n; ++f) h += "," + csvfield("rank " + peerhead(p, f, p.names[f]));
    if (std::fprintf(out, "%s,rank_order,note\r\n", h.c_str()) < 0) return -1;
    for (size_t row = 0; row < p.rows.size(); ++row) {
        const PeerRow& r = p.rows[row];
        PeerStats s = peerstats(p, row);
        std::string l = csvfield(periodtitle(p)) + "," + r.key + "," + csvfield(r.label), none, nope;
        for (size_t f = 0; f < n; ++f) {
            float v = p.at(f, row);
            l += ",";
            if (!p.has[f]) nope += (nope.empty() ? "" : "; ") + p.names[f];
            else if (undefined(v)) none += (none.empty() ? "" : "; ") + p.names[f];
            else l += r.zone ? zonename(v) : numtext(v);
        }
        bool stats = !r.zone && s.count;
        l += stats ? "," + csvnum(s.median) + "," + csvnum(s.lower) + "," + csvnum(s.upper) + "," : ",,,,";
        if (!r.zone) l += std::to_string(s.count);
        for (size_t f = 0; f < n; ++f) l += "," + (s.rank[f] ? std::to_string(s.rank[f]) : std::string());
        l += "," + csvfield(rankorder(r));
        std::string note;
        if (!none.empty()) note = "undefined: " + none;
        if (!nope.empty()) note += (note.empty() ? "" : "; ") + std::string("no such period: ") + nope;
        if (std::fprintf(out, "%s,%s\r\n", l.c_str(), csvfield(note).c_str()) < 0) return -1;
    }
    return 0;
}

// ------------------------------------------------------------ JSON

int peerjson(const Peers& p, FILE* out) {
    // Row by row, so that a long run does not hold the document twice; a
    // row's keys in alphabetical order, as the report's.
    Json j;
    j.w.StartObject();
    j.field("program", "korvanta");
    j.field("version", KV_VERSION);
    j.field("period", periodtitle(p));
    j.key("files");
    j.w.StartArray();
    for (size_t f = 0; f < p.names.size(); ++f) {
        j.w.StartObject();
        if (!p.companies[f].empty()) j.field("company", p.companies[f]);
        j.field("file", p.names[f]);
        j.key("has_period");
        j.w.Bool(p.has[f]);
        j.w.EndObject();
    }
    j.w.EndArray();
    if (std::fprintf(out, "%s,\"rows\":[", j.buf.GetString()) < 0) return -1;
    for (size_t row = 0; row < p.rows.size(); ++row) {
        const PeerRow& r = p.rows[row];
        PeerStats s = peerstats(p, row);
        j.buf.Clear();
        j.w.Reset(j.buf);
        j.buf.Put(row ? ',' : '\n');
        if (row) j.buf.Put('\n');
        j.w.StartObject();
        auto stat = [&](const char* key, double v) {
            j.w.Key(key);
            if (s.count) j.num((float)v);
            else j.w.Null();
        };
        if (!r.zone) j.field("count", s.count);
        if (!r.zone) j.field("direction", directionname(r.direction));
        j.field("key", r.key);
        j.field("label", r.label);
        if (!r.zone) {
            stat("lower_quartile", s.lower);
            stat("median", s.median);
            j.key("rank");
            j.w.StartArray();
            for (size_t f = 0; f < p.names.size(); ++f) {
                if (s.rank[f]) j.w.Int(s.rank[f]);
                else j.w.Null();
            }
            j.w.EndArray();
        }
        j.key("shown");
        j.w.StartArray();
        for (size_t f = 0; f < p.names.size(); ++f) j.str(shown(p, f, row));
        j.w.EndArray();
        if (!r.unit.empty()) j.field("unit", r.unit);
        if (!r.zone) stat("upper_quartile", s.upper);
        j.key("value");
        j.w.StartArray();
        for (size_t f = 0; f < p.names.size(); ++f) {
            float x = p.at(f, row);
            if (undefined(x)) j.w.Null();
            else if (r.zone) j.str(zonename(x));
            else j.num(x);
        }
        j.w.EndArray();
        j.w.EndObject();
        if (std::fwrite(j.buf.GetString(), 1, j.buf.GetSize(), out) != j.buf.GetSize()) return -1;
    }
    return std::fputs("\n]}\n", out) < 0 ? -1 : 0;
}

// ------------------------------------------------------------ page

int peerhtml(const Peers& p, FILE* out) {
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>KORVANTA compare: " +
        htmlesc(periodtitle(p)) +
        "</title>\n<style>body{font-family:sans-serif;margin:1em 2em;color:#111}"
        "table{border-collapse:collapse;margin:1em 0}th,td{border:1px solid #bbb;padding:2px 6px}"
        "td{text-align:right;font-variant-numeric:tabular-nums}th[scope=row]{text-align:left;font-weight:normal}"
        "td.na{color:#777}td.better{background:#e3f1e3}td.better::after{content:\" \\25B2\"}"
        "td.worse{background:#f7e1e1}td.worse::after{content:\" \\25BC\"}figure{margin:.3em 0 "
        "1em}figcaption{font-size:90%}"
        ".band{fill:#cfe0f0}.median{stroke:#e08a1e;stroke-width:3}.dot{fill:#1f3b73;fill-opacity:.7}"
        ".axis{stroke:#555}</style>\n</head>\n<body>\n<h1>Compare: " +
        htmlesc(periodtitle(p)) + ", " + std::to_string(p.names.size()) +
        " files</h1>\n<p>n/a: undefined (a zero divisor); no period: the file does not hold the period. Neither "
        "counts in the statistics. Rank 1 is the best figure where a figure has a direction (higher or lower is "
        "better), else the largest; a figure above or below the median is marked better or worse.</p>\n";
    h += "<table class=\"peers\"><thead><tr><th scope=\"col\">Figure</th>";
    for (size_t f = 0; f < p.names.size(); ++f)
        h += "<th scope=\"col\">" + htmlesc(peerhead(p, f, p.names[f])) + "</th>";
    h += "<th scope=\"col\">Median</th><th scope=\"col\">Lower quartile</th><th scope=\"col\">Upper quartile</th>"
         "<th scope=\"col\">Files</th></tr></thead>\n<tbody>\n";
    for (size_t row = 0; row < p.rows.size(); ++row) {
        PeerStats s = peerstats(p, row);
        const PeerRow& pr = p.rows[row];
        std::string order = pr.zone ? "" : std::string(" title=\"ranks: ") + rankorder(pr) + "\"";
        h += "<tr id=\"" + htmlesc(pr.key) + "\" data-direction=\"" + directionname(pr.direction) +
             "\"><th scope=\"row\"" + order + ">" + htmlesc(pr.label) + "</th>";
        for (size_t f = 0; f < p.names.size(); ++f) {
            std::string t = shown(p, f, row);
            float v = p.at(f, row);
            // Which side of the median, as good or bad where the figure has a direction.
            std::string side;
            if (pr.direction != 0 && s.count && std::isfinite(v) && v != s.median)
                side = (v > s.median) == (pr.direction > 0) ? "better" : "worse";
            std::string rank = s.rank[f] ? " title=\"rank " + std::to_string(s.rank[f]) +
                                               (side.empty() ? "" : ", " + side + " than the median") + "\""
                                         : "";
            std::string cls = side.empty() ? "" : " class=\"" + side + "\"";
            h += (undefined(v) ? "<td class=\"na\">" : "<td" + cls + rank + ">") + htmlesc(t) + "</td>";
        }
        if (p.rows[row].zone) h += "<td></td><td></td><td></td><td></td>";
        else
            for (double v : {s.median, s.lower, s.upper})
                h += "<td>" + htmlesc(s.count ? statshown(p, row, v) : "n/a") + "</td>";
        if (!p.rows[row].zone) h += "<td>" + std::to_string(s.count) + "</td>";
        h += "</tr>\n";
    }
    h += "</tbody></table>\n<h2>Each figure on one scale</h2>\n";
    if (std::fputs(h.c_str(), out) < 0) return -1;
    // One chart per figure: a dot per file, the quartile band and the median.
    const int W = 640, H = 44, X0 = 20, X1 = W - 20;
    for (size_t row = 0; row < p.rows.size(); ++row) {
        PeerStats s = peerstats(p, row);
        if (p.rows[row].zone || !s.count) continue;
        double lo = s.lower, hi = s.upper;
        for (size_t f = 0; f < p.names.size(); ++f)
            if (std::isfinite(p.at(f, row)))
                lo = std::min(lo, (double)p.at(f, row)), hi = std::max(hi, (double)p.at(f, row));
        if (hi == lo) hi = lo + 1, lo -= 1;
        auto x = [&](double v) { return X0 + (v - lo) / (hi - lo) * (X1 - X0); };
        char b[256];
        std::string c = "<figure><figcaption>" + htmlesc(p.rows[row].label) + " (median " +
                        htmlesc(statshown(p, row, s.median)) + ", quartiles " + htmlesc(statshown(p, row, s.lower)) +
                        " to " + htmlesc(statshown(p, row, s.upper)) + ", " + std::to_string(s.count) +
                        " files)</figcaption>\n";
        std::snprintf(b, sizeof b,
                      "<svg class=\"peerchart\" role=\"img\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">"
                      "<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>",
                      W, H, W, H, X0, H / 2, X1, H / 2);
        c += b;
        std::snprintf(b, sizeof b, "<rect class=\"band\" x=\"%.2f\" y=\"6\" width=\"%.2f\" height=\"%d\"/>", x(s.lower),
                      std::max(1.0, x(s.upper) - x(s.lower)), H - 12);
        c += b;
        std::snprintf(b, sizeof b, "<line class=\"median\" x1=\"%.2f\" y1=\"4\" x2=\"%.2f\" y2=\"%d\"/>", x(s.median),
                      x(s.median), H - 4);
        c += b;
        for (size_t f = 0; f < p.names.size(); ++f) {
            float v = p.at(f, row);
            if (!std::isfinite(v)) continue;
            std::snprintf(b, sizeof b, "<circle class=\"dot\" cx=\"%.2f\" cy=\"%d\" r=\"5\">", x(v), H / 2);
            c += b;
            c += "<title>" + htmlesc(p.names[f]) + ": " + htmlesc(shown(p, f, row)) + "</title></circle>";
        }
        c += "</svg></figure>\n";
        if (std::fputs(c.c_str(), out) < 0) return -1;
    }
    return std::fputs("</body>\n</html>\n", out) < 0 ? -1 : 0;
}
