// The JSON report: one document, {"program", "version", "files": [...]},
// each file an object on a line of its own. A value that is not a finite
// number is null; "shown" beside it holds the text the screen shows.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/report.h"

using nlohmann::json;

namespace {

// The shortest decimal that reads back as the single-precision value, so
// that 0.1f is written 0.1, not the digits of its double.
json num(float v) {
    if (!std::isfinite(v)) return nullptr;
    if (v == std::nearbyint(v) && std::fabs(v) < 9007199254740992.0f && !(v == 0 && std::signbit(v)))
        return (long long)v;
    return std::strtod(numtext(v).c_str(), nullptr);
}

json nums(const float* v, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(num(v[i]));
    return a;
}

template <class F>
json shown(const float* v, int n, F form) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(trimmed(form(v[i])));
    return a;
}

json filejson(const Report& r) {
    json f;
    f["name"] = r.name;
    f["file"] = r.path;
    f["periods"] = r.periods;
    f["period_kind"] = std::string(1, r.kind);
    f["period_name"] = kindname(r.kind);
    f["annualising_factor"] = r.mult;
    json lines = json::array(), totals = json::array();
    for (const RepLine& l : r.lines) {
        json o;
        o["screen"] = screenname[l.screen];
        o["row"] = l.row;
        o["key"] = l.key;
        o["label"] = trimmed(l.label);
        o["value"] = nums(l.value, r.periods);
        if (l.total >= 0) {
            o["shown"] = shown(l.value, r.periods, wholeform);
            totals.push_back(o);
        } else {
            json t = json::array();
            for (int i = 0; i < r.periods; ++i) t.push_back(l.text[i]);
            o["text"] = t;
            lines.push_back(o);
        }
    }
    f["statements"] = lines;
    f["rates"] = {{"short", {{"text", r.sint}, {"value", num(r.sintv)}}},
                  {"long", {{"text", r.lint}, {"value", num(r.lintv)}}}};
    f["totals"] = totals;
    json rats = json::array();
    for (const RepRatio& q : r.ratios) {
        json o;
        o["row"] = q.row;
        o["label"] = q.label;
        o["group"] = q.group;
        o["form"] = q.whole ? "whole" : "decimal";
        o["value"] = nums(q.value, r.periods);
        o["shown"] = q.whole ? shown(q.value, r.periods, wholeform) : shown(q.value, r.periods, decform);
        rats.push_back(o);
    }
    f["ratios"] = rats;
    json rows = json::array();
    for (const RepGrowLine& g : r.growlines) {
        if (g.row < 0) continue;
        json o;
        o["screen"] = gscreenname[g.screen == 0 ? 0 : 1];
        o["row"] = g.row;
        o["label"] = trimmed(g.label);
        o["form"] = g.form == '%' ? "percent" : g.form == 2 ? "decimal" : "whole";
        o["value"] = nums(r.grow[g.row], 5);
        o["shown"] = g.form == '%' ? shown(r.grow[g.row], 5, pctform)
                     : g.form == 2 ? shown(r.grow[g.row], 5, decform)
                                   : shown(r.grow[g.row], 5, wholeform);
        rows.push_back(o);
    }
    f["projection"] = {{"source", r.growsrc}, {"rows", rows}};
    json further = json::array();
    for (const RepFigure& g : r.figures) {
        const FigDef& d = figtable()[g.def];
        int n = figslots(d, r.periods);
        json o = {{"key", d.key},       {"section", d.section}, {"label", d.label}, {"unit", d.unit},
                  {"formula", d.words}, {"expression", d.expr}, {"from", d.from}};
        json v = json::array(), s = json::array(), of = json::array();
        for (int i = 0; i < n; ++i) {
            bool none = undefined(g.value[i]);
            v.push_back(none ? json(nullptr) : d.form == FIG_ZONE ? json(zonename(g.value[i])) : num(g.value[i]));
            s.push_back(figshown(d, g.value[i]));
            of.push_back(d.change ? changename(i) : periodname[i]);
        }
        o[d.change ? "compares" : "periods"] = of;
        o["value"] = v;
        o["shown"] = s;
        further.push_back(o);
    }
    f["analysis"] = further;
    return f;
}

int jsonbegin(FILE* out) {
    std::string head = std::string("{\"program\":\"korvanta\",\"version\":") + json(KV_VERSION).dump() + ",\"files\":[";
    return std::fputs(head.c_str(), out) < 0 ? -1 : 0;
}

int jsonone(const Report& r, int index, FILE* out) {
    std::string s = (index ? ",\n" : "\n") + filejson(r).dump(-1, ' ', false, json::error_handler_t::replace);
    return std::fputs(s.c_str(), out) < 0 ? -1 : 0;
}

int jsonend(FILE* out, int count) { return std::fputs(count ? "\n]}\n" : "]}\n", out) < 0 ? -1 : 0; }

}  // namespace

const RepStream jsonstream = {jsonbegin, jsonone, jsonend};

int writejson(const std::vector<Report>& reps, FILE* out) { return writestream(jsonstream, reps, out); }
