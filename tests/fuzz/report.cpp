// The report path: any bytes as a financial data file, then the report and
// its writers. Whatever the file holds, each output must stay readable by
// the programs that read it: the JSON parses, every CSV row has as many
// fields as the header, and the page's tags nest.
#include <csv.h>
#include <libxml/HTMLparser.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../streams.h"
#include "fuzz.h"
#include "report/report.h"

namespace {

// What a writer wrote, in memory.
std::string render(const RepStream& writer, const std::vector<Report>& reps) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(streamed(writer, reps, f) == 0);
    FUZZ_CHECK(std::fclose(f) == 0);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

struct Rows {
    size_t fields = 0;
    std::vector<size_t> widths;
};

void csv_field(void*, size_t, void* p) { ++static_cast<Rows*>(p)->fields; }
void csv_row(int, void* p) {
    auto* r = static_cast<Rows*>(p);
    r->widths.push_back(r->fields);
    r->fields = 0;
}

void check_csv(const std::string& csv) {
    csv_parser p;
    FUZZ_CHECK(csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) == 0);
    Rows rows;
    FUZZ_CHECK(csv_parse(&p, csv.data(), csv.size(), csv_field, csv_row, &rows) == csv.size());
    FUZZ_CHECK(csv_fini(&p, csv_field, csv_row, &rows) == 0);
    csv_free(&p);
    FUZZ_CHECK(rows.widths.size() > 1);
    for (size_t w : rows.widths) FUZZ_CHECK(w == rows.widths[0]);
}

// The page's own tags are HTML5 (section, figure, svg), which the parser
// does not know; any other complaint is a finding.
void html_error(void* p, xmlErrorPtr e) {
    if (e->code != XML_HTML_UNKNOWN_TAG) {
        std::fprintf(stderr, "html: line %d: code %d: %s", e->line, e->code, e->message);
        *static_cast<bool*>(p) = false;
    }
}

void check_html(const std::string& html) {
    htmlParserCtxtPtr ctx = htmlNewParserCtxt();
    FUZZ_CHECK(ctx != nullptr);
    bool sound = true;
    xmlSetStructuredErrorFunc(&sound, html_error);
    htmlDocPtr doc = htmlCtxtReadMemory(ctx, html.data(), (int)html.size(), "page.html", "UTF-8", HTML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    FUZZ_CHECK(doc != nullptr);
    FUZZ_CHECK(sound);
    xmlFreeDoc(doc);
    htmlFreeParserCtxt(ctx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_scratch();
    {
        std::ofstream f("FUZZ61", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    Report built;
    std::string why;
    if (!buildreport("fuzz", nullptr, built, why)) {
        FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos);
        return 0;
    }
    // Two reports, so that what stands between reports is written too.
    std::vector<Report> reps = {built, built};
    render(textstream, reps);
    check_csv(render(csvstream, reps));
    nlohmann::json j = nlohmann::json::parse(render(jsonstream, reps), nullptr, false);
    FUZZ_CHECK(!j.is_discarded());
    check_html(render(htmlstream, reps));
    return 0;
}
