// The trend's text, CSV and JSON: the same value, periods oldest first.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/figures.h"
#include "report/jsonout.h"
#include "report/report.h"
#include "report/trend.h"

namespace {

std::string shown(const TrendRow& row, float v) {
    if (std::isnan(v)) return "n/a";
    if (row.def >= 0) return figshown(figtable()[(size_t)row.def], v);
    return figtext(v, row.ratio < 0 || ratwhole(row.ratio));
}

std::string pct(float v) { return std::isnan(v) ? "n/a" : trimmed(pctform(tofloat((long double)v * 100))); }

// ------------------------------------------------------------ text

int textone(const Trend& t, int index, FILE* out) {
    if (index > 0 && std::fputs(isatty(fileno(out)) ? "\n" : "\f\n", out) < 0) return -1;
    std::string s = systext(t.path) + ": " + std::to_string(t.periods) + (t.periods == 1 ? " period" : " periods") +
                    ", " + kindname(t.kind) +
                    (t.present >= 0 ? ", present year " + systext(t.labels[(size_t)t.present]) : "") + "\n";
    size_t lw = 0;
    for (const TrendRow& r : t.rows) lw = std::max(lw, r.label.size());
    lw = std::min<size_t>(lw, 44) + 2;
    std::vector<size_t> cw;
    for (size_t c = 0; c < t.labels.size(); ++c) {
        size_t w = systext(t.labels[c]).size();
        for (const TrendRow& r : t.rows) w = std::max(w, shown(r, r.v[c]).size());
        cw.push_back(w + 2);
    }
    auto cell = [](std::string& line, const std::string& v, size_t w) {
        line += std::string(w > v.size() ? w - v.size() : 1, ' ') + v;
    };
    auto head = [&](const std::string& title, bool growth) {
        std::string line = title;
        line.resize(std::max(line.size(), lw), ' ');
        for (size_t c = 0; c < t.labels.size(); ++c)
            if (!growth || c < (size_t)t.periods) cell(line, systext(t.labels[c]), cw[c]);
        if (!growth)
            for (const char* g : {"CAGR", "CAGR 3y", "CAGR 5y"}) cell(line, g, 9);
        s += line + "\n";
    };
    std::string group;
    for (const TrendRow& r : t.rows) {
        if (r.group != group) {
            group = r.group;
            s += "\n";
            head(group, false);
        }
        std::string line = "  " + r.label;
        line.resize(std::max(line.size() + 1, lw), ' ');
        for (size_t c = 0; c < t.labels.size(); ++c) cell(line, shown(r, r.v[c]), cw[c]);
        if (r.amount())
            for (float g : {r.cagr, r.cagr3, r.cagr5}) cell(line, pct(g), 9);
        line.erase(line.find_last_not_of(' ') + 1);
        s += line + "\n";
    }
    s += "\n";
    head("CHANGE FROM THE PERIOD BEFORE", true);
    for (const TrendRow& r : t.rows) {
        if (!r.amount()) continue;
        std::string line = "  " + r.label;
        line.resize(std::max(line.size() + 1, lw), ' ');
        for (int c = 0; c < t.periods; ++c) cell(line, shown(r, r.change[(size_t)c]), cw[(size_t)c]);
        s += line + "\n";
    }
    return std::fwrite(s.data(), 1, s.size(), out) == s.size() ? 0 : -1;
}

int nothing(FILE*) { return 0; }
int nothingend(FILE*, int) { return 0; }

// ------------------------------------------------------------ CSV

void num(std::string& b, float v) {
    b += ',';
    if (std::isfinite(v)) b += numtext(v);
}

int csvbegin(FILE* out) {
    return std::fputs("file,period,key,label,unit,value,change,cagr,cagr3,cagr5\r\n", out) < 0 ? -1 : 0;
}

int csvone(const Trend& t, int, FILE* out) {
    std::string b;
    for (size_t c = 0; c < t.labels.size(); ++c)
        for (const TrendRow& r : t.rows) {
            csvcell(b, systext(t.path));
            b += ',';
            csvcell(b, systext(t.labels[c]));
            b += ',';
            csvcell(b, r.key);
            b += ',';
            csvcell(b, r.label);
            b += ',';
            b += r.unit;
            num(b, r.v[c]);
            bool growth = r.amount() && c < (size_t)t.periods;
            num(b, growth ? r.change[c] : NAN);
            for (float g : {r.cagr, r.cagr3, r.cagr5}) num(b, growth ? g : NAN);
            b += "\r\n";
        }
    return std::fwrite(b.data(), 1, b.size(), out) == b.size() ? 0 : -1;
}

// ------------------------------------------------------------ JSON

int jsonbegin(FILE* out) {
    Json j;
    j.str(KV_VERSION);
    std::string head = std::string("{\"program\":\"korvanta\",\"version\":") + j.buf.GetString() + ",\"companies\":[";
    return std::fputs(head.c_str(), out) < 0 ? -1 : 0;
}

int jsonone(const Trend& t, int index, FILE* out) {
    Json j;
    j.buf.Put(index ? ',' : '\n');
    if (index) j.buf.Put('\n');
    j.w.StartObject();
    j.field("name", systext(t.name));
    j.field("path", systext(t.path));
    j.field("kind", kindname(t.kind));
    j.key("present");
    if (t.present >= 0) j.str(systext(t.labels[(size_t)t.present]));
    else j.w.Null();
    j.key("periods");
    j.w.StartArray();
    for (size_t c = 0; c < t.labels.size(); ++c) {
        j.w.StartObject();
        j.field("label", systext(t.labels[c]));
        j.key("ttm");
        j.w.Bool(c >= (size_t)t.periods);
        for (const TrendRow& r : t.rows) {
            j.w.Key(r.key.c_str());
            j.num(r.v[c]);
        }
        if (c < (size_t)t.periods) {
            j.key("change");
            j.w.StartObject();
            for (const TrendRow& r : t.rows)
                if (r.amount()) {
                    j.w.Key(r.key.c_str());
                    j.num(r.change[c]);
                }
            j.w.EndObject();
        }
        j.w.EndObject();
    }
    j.w.EndArray();
    j.key("growth");
    j.w.StartObject();
    for (const TrendRow& r : t.rows) {
        if (!r.amount()) continue;
        j.w.Key(r.key.c_str());
        j.w.StartObject();
        j.key("cagr");
        j.num(r.cagr);
        j.key("cagr3");
        j.num(r.cagr3);
        j.key("cagr5");
        j.num(r.cagr5);
        j.w.EndObject();
    }
    j.w.EndObject();
    j.w.EndObject();
    return std::fwrite(j.buf.GetString(), 1, j.buf.GetSize(), out) == j.buf.GetSize() ? 0 : -1;
}

int jsonend(FILE* out, int count) { return std::fputs(count ? "\n]}\n" : "]}\n", out) < 0 ? -1 : 0; }

}  // namespace

const TrendStream trendtext = {nothing, textone, nothingend};
const TrendStream trendcsv = {csvbegin, csvone, nothingend};
const TrendStream trendjson = {jsonbegin, jsonone, jsonend};
