// The JSON report: one document, {"program", "version", "files": [...]},
// each file an object on a line of its own, its keys in alphabetical order.
// A value that is not a finite number is null; "shown" beside it holds the
// text the screen shows. Written as a stream, one file at a time. A typed
// text is as the data file holds it, blanks included, so that it can be
// written back unchanged.
#include <cmath>
#include <string>
#include <vector>

#include "model/figures.h"
#include "report/jsonout.h"
#include "report/report.h"

namespace {

const char* formname(int form) { return form == '%' ? "percent" : form == 2 ? "decimal" : "whole"; }

void line(Json& j, const Report& r, const RepLine& l) {
    j.w.StartObject();
    j.field("key", l.key);
    j.field("label", trimmed(l.label));
    j.field("row", l.row);
    j.field("screen", screenname[l.screen]);
    if (l.total >= 0) {
        j.shown(l.value, r.periods, wholeform);
        j.nums("value", l.value, r.periods);
    } else {
        j.key("text");
        j.w.StartArray();
        for (int i = 0; i < r.periods; ++i) j.str(screentext(l.typed[i]));
        j.w.EndArray();
        j.nums("value", l.read, r.periods);
    }
    j.w.EndObject();
}

void rate(Json& j, bool shortrate, const char* key, const std::string& text, double v) {
    if (shortrate) j.key("short");
    else j.key("long");
    j.w.StartObject();
    j.field("key", key);
    j.field("text", screentext(text));
    j.key("value");
    j.num(v);
    j.w.EndObject();
}

// The part of a further figure's object that is the same in every file
// (keys in the order of the others), made once per number of periods: a
// file has some 140 figures.
const std::string& fighead(int def, int periods) {
    static std::vector<std::string> cache[3];
    std::vector<std::string>& c = cache[periods - 1];
    if (c.empty()) c.resize(figtable().size());
    std::string& h = c[def];
    if (!h.empty()) return h;
    const FigDef& d = figtable()[def];
    int n = figslots(d, periods);
    // Built with std::string, whose failure to allocate is a shortage the
    // run ends on, not a writer's unchecked buffer.
    auto q = [](const std::string& t) {
        std::string o = "\"";
        for (char ch : t) {
            if (ch == '"' || ch == '\\') o += '\\';
            o += ch;
        }
        return o + "\"";
    };
    auto slots = [&] {
        std::string o = "[";
        for (int i = 0; i < n; ++i) o += (i ? "," : "") + q(d.change ? changename(i) : std::string(periodname[i]));
        return o + "]";
    };
    std::string o = "{";
    if (d.change) o += "\"compares\":" + slots() + ",";
    o += "\"expression\":" + q(figexpression(def)) + ",\"formula\":" + q(d.words) + ",\"from\":[";
    for (size_t i = 0; i < d.from.size(); ++i) o += (i ? "," : "") + q(d.from[i]);
    o += "],\"key\":" + q(d.key) + ",\"label\":" + q(d.label);
    if (!d.change) o += ",\"periods\":" + slots();
    o += ",\"section\":" + q(d.section);
    h = o;
    return h;
}

// The further figures; their shown texts and units need no escaping.
void analysis(Json& j, const Report& r) {
    j.key("analysis");
    j.w.StartArray();
    for (const RepFigure& g : r.figures) {
        const FigDef& d = figtable()[g.def];
        int n = figslots(d, r.periods);
        j.raw(fighead(g.def, r.periods), rapidjson::kObjectType);
        j.put(",\"shown\":[");
        for (int i = 0; i < n; ++i) {
            j.put(i ? ",\"" : "\"");
            j.put(figshownin(r, (size_t)g.def, i));
            j.put("\"");
        }
        j.put("],\"unit\":\"");
        j.put(d.unit);
        j.put("\",\"value\":[");
        for (int i = 0; i < n; ++i) {
            float v = g.value[i];
            if (i) j.put(",");
            if (d.form == FIG_ZONE && !undefined(v)) {
                j.put("\"");
                j.put(zonename(v));
                j.put("\"");
            } else {
                j.put(std::isfinite(v) ? numtext(v) : "null");
            }
        }
        j.put("]}");
    }
    j.w.EndArray();
}

// A text of the file of facts, or null where it names none.
void fact(Json& j, const std::string& t) {
    if (t.empty()) j.w.Null();
    else j.str(systext(t));
}

void file(Json& j, const Report& r) {
    const Facts& f = r.facts;
    j.w.StartObject();
    analysis(j, r);
    j.field("annualising_factor", r.mult);
    if (f.known) {
        j.key("company");
        fact(j, f.company);
        j.key("currency");
        fact(j, f.currency);
    }
    j.field("file", systext(r.path));
    j.field("name", systext(r.name));
    j.field("period_kind", std::string(1, r.kind));
    if (f.known) {
        j.key("period_labels");
        j.w.StartArray();
        for (int t = 0; t < r.periods; ++t) fact(j, (size_t)t < f.period_labels.size() ? f.period_labels[t] : "");
        j.w.EndArray();
    }
    j.field("period_name", kindname(r.kind));
    j.field("periods", r.periods);

    j.key("projection");
    j.w.StartObject();
    j.key("rows");
    j.w.StartArray();
    for (const RepGrowLine& g : r.growlines) {
        if (g.row < 0) continue;
        const float* v = r.grow[g.row];
        j.w.StartObject();
        j.field("form", formname(g.form));
        j.field("key", g.key);
        j.field("label", trimmed(g.label));
        j.field("row", g.row);
        j.field("screen", gscreenname[g.screen == 0 ? 0 : 1]);
        if (g.form == '%') j.shown(v, 5, pctform);
        else j.shown(v, 5, g.form == 2 ? decform : wholeform);
        j.field("unit", g.unit);
        j.nums("value", v, 5);
        j.w.EndObject();
    }
    j.w.EndArray();
    j.field("source", systext(r.growsrc));
    j.w.EndObject();

    j.key("rates");
    j.w.StartObject();
    rate(j, false, "lint", r.linttyped, r.lintread);
    rate(j, true, "sint", r.sinttyped, r.sintread);
    j.w.EndObject();

    j.key("ratios");
    j.w.StartArray();
    for (size_t k = 0; k < 17; ++k) {
        const RepRatio& q = r.ratios[k];
        j.w.StartObject();
        j.field("expression", ratioexpression((int)k));
        j.field("form", q.whole ? "whole" : "decimal");
        j.field("formula", ratiofig[k].words);
        j.key("from");
        j.w.StartArray();
        for (const std::string& from : ratiofrom((int)k)) j.str(from);
        j.w.EndArray();
        j.field("group", q.group);
        j.field("key", q.key);
        j.field("label", q.label);
        j.field("row", q.row);
        j.shown(q.value, r.periods, q.whole ? wholeform : decform);
        j.field("unit", q.unit);
        j.nums("value", q.value, r.periods);
        j.w.EndObject();
    }
    j.w.EndArray();

    if (f.known) {
        j.key("scale");
        j.w.Int64(f.scale);
    }
    for (int total = 0; total < 2; ++total) {
        if (total) j.key("totals");
        else j.key("statements");
        j.w.StartArray();
        for (const RepLine& l : r.lines)
            if ((l.total >= 0) == (total == 1)) line(j, r, l);
        j.w.EndArray();
    }
    j.w.EndObject();
}

int jsonbegin(FILE* out) {
    Json j;
    j.str(KV_VERSION);
    std::string head = std::string("{\"program\":\"korvanta\",\"version\":") + j.buf.GetString() + ",\"files\":[";
    return std::fputs(head.c_str(), out) < 0 ? -1 : 0;
}

int jsonone(const Report& r, int index, FILE* out) {
    // One buffer for the run: a file's text is some 10 KB.
    static Json j;
    j.buf.Clear();
    j.w.Reset(j.buf);
    j.buf.Put(index ? ',' : '\n');
    if (index) j.buf.Put('\n');
    file(j, r);
    return std::fwrite(j.buf.GetString(), 1, j.buf.GetSize(), out) == j.buf.GetSize() ? 0 : -1;
}

int jsonend(FILE* out, int count) { return std::fputs(count ? "\n]}\n" : "]}\n", out) < 0 ? -1 : 0; }

}  // namespace

const RepStream jsonstream = {jsonbegin, jsonone, jsonend};
