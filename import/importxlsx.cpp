// A workbook's sheets as tables: the archive through libzip, its XML
// through expat. Only what a table needs is read: the sheet names, the
// shared strings, and each cell's value (a formula's cached one).
#include <expat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "import/import.h"

namespace {

// Parts larger than this are no workbook a table comes from, nor sheets
// wider or with more room for cells.
constexpr zip_uint64_t MAXPART = 256u << 20;
constexpr size_t MAXCOLS = 1024;
constexpr size_t MAXROOM = 16u << 20;
// What the cells' texts may expand to: one shared string is stored once
// but copied into every cell that names it.
constexpr size_t MAXTEXT = 32u << 20;

struct Archive {
    zip_t* z = nullptr;
    ~Archive() {
        if (z) zip_discard(z);
    }
};

// True for libzip's word for a shortage, its own or zlib's while
// inflating: thrown as one, where any other error is the archive's.
bool nomem(const zip_error_t* e) {
    int code = zip_error_code_zip(e);
    return code == ZIP_ER_MEMORY || (code == ZIP_ER_ZLIB && zip_error_code_system(e) == Z_MEM_ERROR);
}

// Every part named once: of two parts of one name, which one a reader takes
// is the archive's accident.
bool onceeach(Archive& a, std::string& why) {
    zip_int64_t n = zip_get_num_entries(a.z, 0);
    std::unordered_set<std::string> seen;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(a.z, (zip_uint64_t)i, ZIP_FL_ENC_RAW);
        if (!name) continue;
        if (!seen.insert(name).second) {
            why = std::string("not a workbook: the part ") + name + " is in it twice";
            return false;
        }
    }
    return true;
}

bool openzip(const std::string& bytes, Archive& a, std::string& why) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src) a.z = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!a.z && src) zip_source_free(src);
    bool shortage = !a.z && nomem(&err);
    if (!a.z && !shortage) why = std::string("not a workbook: ") + zip_error_strerror(&err);
    zip_error_fini(&err);
    if (shortage) throw std::bad_alloc();
    return a.z != nullptr && onceeach(a, why);
}

// One part of the archive; false when it is not there (why says so).
bool part(Archive& a, const std::string& name, std::string& out, std::string& why) {
    out.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(a.z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        if (nomem(zip_get_error(a.z))) throw std::bad_alloc();
        why = "not a workbook: no " + name;
        return false;
    }
    if (st.size > MAXPART) {
        why = name + ": too large";
        return false;
    }
    zip_file_t* f = zip_fopen(a.z, name.c_str(), 0);
    if (!f) {
        if (nomem(zip_get_error(a.z))) throw std::bad_alloc();
        why = name + ": " + zip_strerror(a.z);
        return false;
    }
    try {
        out.resize(st.size);
    } catch (const std::bad_alloc&) {
        zip_fclose(f);
        throw;
    }
    zip_int64_t n = st.size ? zip_fread(f, out.data(), st.size) : 0;
    bool shortage = n < 0 && nomem(zip_file_get_error(f));
    zip_fclose(f);
    if (shortage) throw std::bad_alloc();
    if (n < 0 || (zip_uint64_t)n != st.size) {
        why = name + ": cannot be read";
        return false;
    }
    return true;
}

// The local name of an element ("x:c" is "c").
const char* local(const char* name) {
    const char* c = std::strrchr(name, ':');
    return c ? c + 1 : name;
}

const char* attr(const char** atts, const char* name) {
    for (int i = 0; atts[i]; i += 2)
        if (std::strcmp(local(atts[i]), name) == 0) return atts[i + 1];
    return nullptr;
}

// What expat's handlers reach: the handler object, and the parser to stop
// when the handler runs short.
template <class H>
struct Parse {
    H* h;
    XML_Parser p;
    bool shortage = false;
};

// Calls f on the handler; a shortage stops the parser, as nothing may
// unwind through expat's C frames.
template <class H, class F>
void guarded(void* u, F f) {
    auto* x = static_cast<Parse<H>*>(u);
    try {
        f(*x->h);
    } catch (const std::bad_alloc&) {
        x->shortage = true;
        XML_StopParser(x->p, XML_FALSE);
    }
}

// Runs expat over one part with a handler object H (start, end, text).
template <class H>
bool parsexml(const std::string& xml, H& h, const std::string& name, std::string& why) {
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> p(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!p) throw std::bad_alloc();
    Parse<H> x{&h, p.get()};
    XML_SetUserData(p.get(), &x);
    XML_SetElementHandler(
        p.get(), [](void* u, const char* n, const char** a) { guarded<H>(u, [&](H& hh) { hh.start(local(n), a); }); },
        [](void* u, const char* n) { guarded<H>(u, [&](H& hh) { hh.end(local(n)); }); });
    XML_SetCharacterDataHandler(
        p.get(), [](void* u, const char* s, int len) { guarded<H>(u, [&](H& hh) { hh.text(s, (size_t)len); }); });
    bool ok = XML_Parse(p.get(), xml.data(), (int)xml.size(), 1) != XML_STATUS_ERROR;
    if (x.shortage || (!ok && XML_GetErrorCode(p.get()) == XML_ERROR_NO_MEMORY)) throw std::bad_alloc();
    if (!ok) {
        why = name + ": line " + std::to_string(XML_GetCurrentLineNumber(p.get())) + ": " +
              XML_ErrorString(XML_GetErrorCode(p.get()));
        return false;
    }
    return true;
}

struct Sheets {
    std::vector<std::string> names, ids;
    bool date1904 = false;  // day 0 is 1904-01-01, as a Mac's workbooks may count
    void start(const char* n, const char** a) {
        if (std::strcmp(n, "workbookPr") == 0) {
            const char* d = attr(a, "date1904");
            date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        }
        if (std::strcmp(n, "sheet") != 0) return;
        const char* nm = attr(a, "name");
        const char* id = attr(a, "id");
        names.push_back(nm ? nm : "");
        ids.push_back(id ? id : "");
    }
    void end(const char*) {}
    void text(const char*, size_t) {}
};

struct Rels {
    std::vector<std::pair<std::string, std::string>> links;  // id, target
    void start(const char* n, const char** a) {
        if (std::strcmp(n, "Relationship") != 0) return;
        const char* id = attr(a, "Id");
        const char* t = attr(a, "Target");
        if (id && t) links.push_back({id, t});
    }
    void end(const char*) {}
    void text(const char*, size_t) {}
};

// Shared strings: each <si>'s text runs joined, phonetic runs left out.
struct Strings {
    std::vector<std::string> all;
    std::string cur;
    bool in_t = false;
    int skip = 0;
    void start(const char* n, const char**) {
        if (std::strcmp(n, "si") == 0) cur.clear();
        else if (std::strcmp(n, "rPh") == 0) ++skip;
        else if (std::strcmp(n, "t") == 0) in_t = true;
    }
    void end(const char* n) {
        if (std::strcmp(n, "si") == 0) all.push_back(cur);
        else if (std::strcmp(n, "rPh") == 0) --skip;
        else if (std::strcmp(n, "t") == 0) in_t = false;
    }
    void text(const char* s, size_t len) {
        if (in_t && !skip) cur.append(s, len);
    }
};

// Whether a number format shows a date: a built-in date format, or a
// format of its own with a day or a year outside its quoted texts.
bool datecode(const std::string& code) {
    bool quoted = false;
    int bracket = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (c == '[') ++bracket;
        else if (c == ']' && bracket) --bracket;
        else if (!bracket && (c == 'd' || c == 'D' || c == 'y' || c == 'Y')) return true;
    }
    return false;
}

bool datefmt(unsigned long id, const std::vector<std::pair<unsigned long, std::string>>& own) {
    for (const auto& [i, code] : own)
        if (i == id) return datecode(code);
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// The styles: which cell formats (the s of a cell) show a date.
struct Styles {
    std::vector<std::pair<unsigned long, std::string>> own;  // numFmtId, formatCode
    std::vector<unsigned long> xf;                           // each cell format's numFmtId
    bool inxfs = false;
    void start(const char* n, const char** a) {
        if (std::strcmp(n, "numFmt") == 0) {
            const char* id = attr(a, "numFmtId");
            const char* code = attr(a, "formatCode");
            if (id && code) own.push_back({std::strtoul(id, nullptr, 10), code});
        } else if (std::strcmp(n, "cellXfs") == 0) {
            inxfs = true;
        } else if (std::strcmp(n, "xf") == 0 && inxfs) {
            const char* id = attr(a, "numFmtId");
            xf.push_back(id ? std::strtoul(id, nullptr, 10) : 0);
        }
    }
    void end(const char* n) {
        if (std::strcmp(n, "cellXfs") == 0) inxfs = false;
    }
    void text(const char*, size_t) {}
    std::vector<bool> dates() const {
        std::vector<bool> d;
        for (unsigned long id : xf) d.push_back(datefmt(id, own));
        return d;
    }
};

// A date cell's serial number as yyyy-mm-dd; false for one out of range.
bool serialdate(const std::string& val, bool date1904, std::string& out) {
    char* end;
    double v = std::strtod(val.c_str(), &end);
    if (*end || !(v >= 1 && v < 2958466)) return false;  // up to 9999-12-31
    long n = (long)v;
    // Days since 1970-01-01; the 1900 system counts a 29 February 1900.
    long days = date1904 ? n - 24107 : n < 60 ? n - 25568 : n - 25569;
    // Civil from days (H. Hinnant's algorithm).
    days += 719468;
    long era = days / 146097;
    long doe = days - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
    out = buf;
    return true;
}

// The column index from 0 and row from 0 of a reference such as "AB12".
bool cellref(const char* r, size_t& col, size_t& row) {
    col = 0;
    row = 0;
    const char* p = r;
    // Bounded as they are read: a long reference never wraps to a small one.
    while (*p >= 'A' && *p <= 'Z' && col <= 16384) col = col * 26 + (size_t)(*p++ - 'A' + 1);
    if (p == r || col > 16384) return false;
    const char* d = p;
    while (*p >= '0' && *p <= '9' && row <= 1048576) row = row * 10 + (size_t)(*p++ - '0');
    if (p == d || *p || row == 0 || row > 1048576) return false;
    --col;
    --row;
    return true;
}

struct Cells {
    const std::vector<std::string>* strings;
    Table* t;
    std::string type, val, istr, bad;
    const std::vector<bool>* dates;  // by cell format: whether it shows a date
    bool date1904;
    size_t style = 0;
    size_t col = 0, row = 0, nextcol = 0, currow = 0, room = 0, textbytes = 0;
    bool in_v = false, in_is = false, in_t = false, formula = false, inrow = false;
    void start(const char* n, const char** a) {
        if (std::strcmp(n, "row") == 0) {
            const char* r = attr(a, "r");
            currow = r ? (size_t)std::strtoul(r, nullptr, 10) - 1 : currow + (inrow ? 1 : 0);
            if (currow > 1048575) bad = "a row beyond the sheet";
            nextcol = 0;
            inrow = true;
        } else if (std::strcmp(n, "c") == 0) {
            const char* r = attr(a, "r");
            const char* ty = attr(a, "t");
            type = ty ? ty : "n";
            const char* st = attr(a, "s");
            style = st ? std::strtoul(st, nullptr, 10) : 0;
            val.clear();
            istr.clear();
            formula = false;
            row = currow;
            col = nextcol;
            if (r && !cellref(r, col, row)) bad = std::string("a cell reference ") + r;
            nextcol = col + 1;
        } else if (std::strcmp(n, "v") == 0) {
            in_v = true;
        } else if (std::strcmp(n, "f") == 0) {
            formula = true;
        } else if (std::strcmp(n, "is") == 0) {
            in_is = true;
        } else if (std::strcmp(n, "t") == 0 && in_is) {
            in_t = true;
        }
    }
    void end(const char* n) {
        if (std::strcmp(n, "v") == 0) in_v = false;
        else if (std::strcmp(n, "is") == 0) in_is = false;
        else if (std::strcmp(n, "t") == 0) in_t = false;
        else if (std::strcmp(n, "row") == 0) ++currow, inrow = false;
        else if (std::strcmp(n, "c") == 0 && bad.empty()) put();
    }
    void text(const char* s, size_t len) {
        if (in_v) val.append(s, len);
        else if (in_t) istr.append(s, len);
    }
    void put() {
        TCell c;
        c.formula = formula;
        if (type == "s") {
            char* end;
            unsigned long i = std::strtoul(val.c_str(), &end, 10);
            if (val.empty() || *end || i >= strings->size()) {
                bad = "a shared string that is not there";
                return;
            }
            textbytes += (*strings)[i].size();
            if (textbytes > MAXTEXT) {
                bad = "cells holding more than " + std::to_string(MAXTEXT >> 20) + " MB of text";
                return;
            }
            c.text = (*strings)[i];
        } else if (type == "inlineStr") {
            c.text = istr;
        } else if (type == "b") {
            c.text = val == "1" ? "TRUE" : "FALSE";  // never a figure
        } else if (type == "e") {
            c.text = val.empty() ? "#ERROR" : val;
        } else {
            c.text = val;
            c.number = type == "n" && !val.empty();
            // A date is read as the spreadsheet shows it, never as its day count.
            if (c.number && style < dates->size() && (*dates)[style] && serialdate(val, date1904, c.text))
                c.number = false;
        }
        if (c.text.empty() && !c.formula) return;
        if (col >= MAXCOLS) {
            bad = "a cell beyond column " + colname(MAXCOLS - 1);
            return;
        }
        if (t->rows.size() <= row) t->rows.resize(row + 1);
        auto& r = t->rows[row];
        if (r.size() <= col) {
            room += col + 1 - r.size();
            if (room > MAXROOM) {
                bad = "too many cells";
                return;
            }
            r.resize(col + 1);
        }
        r[col] = std::move(c);
    }
};

// The part a sheet lives in, from the workbook's relations.
bool sheetpart(Archive& a, const std::string& sheet, std::string& out, std::string& why) {
    std::string xml;
    Sheets s;
    Rels r;
    if (!part(a, "xl/workbook.xml", xml, why) || !parsexml(xml, s, "xl/workbook.xml", why)) return false;
    if (!part(a, "xl/_rels/workbook.xml.rels", xml, why) || !parsexml(xml, r, "xl/_rels/workbook.xml.rels", why))
        return false;
    for (size_t i = 0; i < s.names.size(); ++i) {
        if (s.names[i] != sheet) continue;
        for (const auto& [id, target] : r.links)
            if (id == s.ids[i]) {
                out = target[0] == '/' ? target.substr(1) : "xl/" + target;
                return true;
            }
    }
    why = "no sheet \"" + sheet + "\"";
    return false;
}

}  // namespace

std::string colname(size_t col) {
    std::string s;
    for (size_t c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), (char)('A' + (c - 1) % 26));
    return s;
}

bool isxlsx(const std::string& bytes) { return bytes.compare(0, 4, "PK\x03\x04") == 0; }

bool xlsxsheets(const std::string& bytes, std::vector<std::string>& names, std::string& why) {
    Archive a;
    if (!openzip(bytes, a, why)) return false;
    std::string xml;
    Sheets s;
    if (!part(a, "xl/workbook.xml", xml, why) || !parsexml(xml, s, "xl/workbook.xml", why)) return false;
    names = s.names;
    return true;
}

bool xlsxtable(const std::string& bytes, const std::string& sheet, Table& t, std::string& why) {
    t.rows.clear();
    Archive a;
    if (!openzip(bytes, a, why)) return false;
    std::string name, xml;
    if (!sheetpart(a, sheet, name, why)) return false;
    Strings ss;
    if (zip_name_locate(a.z, "xl/sharedStrings.xml", 0) >= 0) {
        if (!part(a, "xl/sharedStrings.xml", xml, why) || !parsexml(xml, ss, "xl/sharedStrings.xml", why)) return false;
    }
    Styles st;
    if (zip_name_locate(a.z, "xl/styles.xml", 0) >= 0) {
        if (!part(a, "xl/styles.xml", xml, why) || !parsexml(xml, st, "xl/styles.xml", why)) return false;
    }
    std::vector<bool> dates = st.dates();
    Sheets wb;
    if (!part(a, "xl/workbook.xml", xml, why) || !parsexml(xml, wb, "xl/workbook.xml", why)) return false;
    if (!part(a, name, xml, why)) return false;
    Cells c{&ss.all, &t, "", "", "", "", &dates, wb.date1904};
    if (!parsexml(xml, c, name, why)) return false;
    if (!c.bad.empty()) {
        why = name + ": " + c.bad;
        return false;
    }
    return true;
}
