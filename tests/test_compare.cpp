// korvanta compare through the program: the statistics worked by hand, the
// files a name stands for, the formats agreeing, and a wrong command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "report/cli.h"
#include "support.h"

namespace {

// A data file whose current ratio is cash / short-term debt, each period
// one pair; the other lines 0.
void company(const std::string& file, const std::vector<std::pair<int, int>>& years) {
    std::string s = "PEER FILE \r\n" + std::to_string(years.size()) + "|A|";
    for (auto [cash, debt] : years) {
        s += std::to_string(cash) + "|";
        for (int k = 1; k < 27; ++k) s += (k == 10 ? std::to_string(debt) : std::string("0")) + "|";
    }
    spit(file, s + "0|0|\r\n");
}

struct Peers : Scratch {
    Peers() : Scratch("kvcompare-") {
        // Current ratios 1, 2, 3 and 4, and one without short-term debt
        // (undefined); AAAA holds the present year only.
        company("AAAA61", {{100, 100}});
        company("BBBB61", {{200, 100}, {300, 100}});
        company("CCCC61", {{300, 100}, {100, 100}});
        company("DDDD61", {{400, 100}, {200, 100}});
        company("EEEE61", {{500, 0}, {500, 0}});
    }
};

nlohmann::json row(const nlohmann::json& doc, const std::string& key) {
    for (const auto& r : doc["rows"])
        if (r["key"] == key) return r;
    ADD_FAILURE() << "no row " << key;
    return {};
}

TEST(Compare, MedianQuartilesAndRanksWorkedByHand) {
    Peers p;
    Ran r = korvanta("compare aaaa bbbb cccc dddd eeee -f json");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json cur = row(nlohmann::json::parse(r.out), "current_ratio");
    // Sorted 1 2 3 4: the median halfway between 2 and 3; the quartiles at
    // (4 - 1) / 4 = 0.75 and 2.25 of the way: 1 + 0.75 and 3 + 0.25.
    EXPECT_EQ(cur["count"], 4);
    EXPECT_EQ(cur["median"], 2.5);
    EXPECT_EQ(cur["lower_quartile"], 1.75);
    EXPECT_EQ(cur["upper_quartile"], 3.25);
    EXPECT_EQ(cur["rank"], nlohmann::json::parse("[4,3,2,1,null]"));
    EXPECT_EQ(cur["value"][4], nullptr);
    EXPECT_EQ(cur["shown"][4], "n/a");

    // Year 2: AAAA has no such period; 3, 1, 2 and the undefined one.
    r = korvanta("compare aaaa bbbb cccc dddd eeee -p 2 -f json");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["period"], "Year 2");
    EXPECT_EQ(doc["files"][0]["has_period"], false);
    cur = row(doc, "current_ratio");
    EXPECT_EQ(cur["shown"][0], "no period");
    EXPECT_EQ(cur["count"], 3);
    EXPECT_EQ(cur["median"], 2);
    EXPECT_EQ(cur["rank"], nlohmann::json::parse("[null,1,3,2,null]"));
}

// Rank 1 is the best figure: the largest where higher is better, the
// smallest where lower is; the largest where a figure has no direction.
// The page marks each side of the median better or worse.
TEST(Compare, RankOneIsTheBestWhicheverWayAFigureIsBetter) {
    Peers p;
    Ran r = korvanta("compare aaaa bbbb cccc dddd eeee -f json");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);
    const struct {
        const char* key;
        const char* direction;
        const char* rank;
        const char* how;
    } cases[] = {
        {"current_ratio", "higher", "[4,3,2,1,null]", "1, 2, 3, 4 and one undefined"},
        {"debt_ratio", "lower", "[5,4,3,2,1]", "debt / cash: 1, 0.5, 0.33, 0.25, 0"},
        {"all_liabilities", "none", "[1,1,1,1,5]", "100 each, and 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.how);
        nlohmann::json row = ::row(doc, c.key);
        EXPECT_EQ(row["direction"], c.direction);
        EXPECT_EQ(row["rank"], nlohmann::json::parse(c.rank));
    }
    Ran page = korvanta("compare aaaa bbbb cccc dddd eeee -f html");
    ASSERT_EQ(page.code, 0) << page.err;
    size_t at = page.out.find("<tr id=\"debt_ratio\"");
    ASSERT_NE(at, std::string::npos);
    std::string tr = page.out.substr(at, page.out.find("</tr>", at) - at);
    std::vector<std::string> sides;
    for (size_t i = 0; (i = tr.find("<td", i)) != std::string::npos && sides.size() < 5; ++i) {
        size_t end = tr.find('>', i);
        std::string td = tr.substr(i, end - i);
        sides.push_back(td.find("better") != std::string::npos  ? "better"
                        : td.find("worse") != std::string::npos ? "worse"
                                                                : "");
    }
    // The median is CCCC's 0.33.
    EXPECT_EQ(sides, (std::vector<std::string>{"worse", "worse", "", "better", "better"}));
    EXPECT_NE(tr.find("ranks: 1 = lowest (best)"), std::string::npos) << tr;
}

TEST(Compare, TextCsvAndJsonAgree) {
    Peers p;
    Ran text = korvanta("compare aaaa bbbb cccc dddd eeee"), csv = korvanta("compare aaaa bbbb cccc dddd eeee -f csv");
    ASSERT_EQ(text.code + csv.code, 0) << text.err << csv.err;
    EXPECT_NE(csv.out.find("period,key,label,AAAA61,BBBB61,CCCC61,DDDD61,EEEE61,median,lower_quartile,"
                           "upper_quartile,count,rank AAAA61,"),
              std::string::npos);
    EXPECT_NE(csv.out.find("\r\nPresent Year,current_ratio,Current Ratio,1,2,3,4,,2.5,1.75,3.25,4,4,3,2,1,,"
                           "1 = highest (best),undefined: EEEE61\r\n"),
              std::string::npos)
        << csv.out;
    size_t at = text.out.find("\nCurrent Ratio ");
    ASSERT_NE(at, std::string::npos);
    std::string line = text.out.substr(at + 1, text.out.find('\n', at + 1) - at - 1);
    std::istringstream in(line.substr(40));
    std::vector<std::string> cells;
    for (std::string c; in >> c;) cells.push_back(c);
    EXPECT_EQ(cells, (std::vector<std::string>{"1.00", "2.00", "3.00", "4.00", "n/a", "2.50", "1.75", "3.25", "4", "4",
                                               "3", "2", "1", "-", "1", "=", "highest", "(best)"}));
}

// The text heads each column by its file's name; files whose heads would be
// the same (one name in two directories, or names alike in their first four
// characters, which head the ranks), too wide for the column or cut inside a
// character are numbered, and a legend gives each number's path.
TEST(Compare, TextHeadsTellEveryFileApart) {
    Peers p;
    fs::create_directories("2024");
    fs::create_directories("2025");
    company("2024/ACME61", {{100, 100}});
    company("2025/ACME61", {{300, 100}});
    company("acme-2024", {{100, 100}});
    company("acme-2025", {{300, 100}});
    company("clients-acme", {{100, 100}});
    company("caf\u00e9", {{100, 100}});
    const struct {
        std::string args, legend, heads;
    } cases[] = {
        {"aaaa bbbb", "", "AAAA61    BBBB61    median"},
        {"2024 2025", "#1  2024/ACME61\n#2  2025/ACME61\n", "#1        #2    median"},
        {"acme-2024 acme-2025", "#1  acme-2024\n#2  acme-2025\n", "#1        #2    median"},
        {"clients-acme aaaa", "#1  clients-acme\n#2  AAAA61\n", "#1        #2    median"},
        {"caf\u00e9 aaaa", "#1  caf\u00e9\n#2  AAAA61\n", "#1        #2    median"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = korvanta("compare " + c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        std::istringstream in(r.out);
        std::string first, line, legend;
        std::getline(in, first);
        while (std::getline(in, line) && !line.empty()) legend += line + "\n";
        EXPECT_EQ(legend, c.legend);
        std::getline(in, line);
        EXPECT_NE(line.find(c.heads), std::string::npos) << line;
        if (!c.legend.empty()) {
            EXPECT_NE(line.find("rank #1   rank #2"), std::string::npos) << line;
        }
        // The columns stay over their figures: each head ends where they do.
        std::string figures;
        std::getline(in, figures);
        for (const std::string* l : {&line, &figures}) {
            ASSERT_GT(l->size(), 60u);
            EXPECT_TRUE((*l)[49] != ' ' && (*l)[50] == ' ' && (*l)[59] != ' ' && (*l)[60] == ' ') << *l;
        }
    }
    // The figures of the two ACME61 files, in the legend's order.
    Ran r = korvanta("compare 2024 2025");
    size_t at = r.out.find("\nCurrent Ratio ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream row(r.out.substr(at + 41, r.out.find('\n', at + 1) - at - 41));
    std::vector<std::string> cells;
    for (std::string c; row >> c;) cells.push_back(c);
    EXPECT_EQ(cells, (std::vector<std::string>{"1.00", "3.00", "2.00", "1.50", "2.50", "2", "2", "1", "1", "=",
                                               "highest", "(best)"}));
}

TEST(Compare, ADirectoryOrAPatternStandsForItsStatementsFiles) {
    Peers p;
    fs::create_directory("more");
    company("more/ZZZZ61", {{100, 100}});
    spit("more/ZZZZ62", "growth");
    spit("more/notes.txt", "not a data file");
    const struct {
        std::string args;
        std::vector<std::string> files;
    } cases[] = {
        {"-C more compare .", {"ZZZZ61"}},
        {"compare more", {"more/ZZZZ61"}},
        {"compare 'more/*'", {"more/ZZZZ61"}},
        {"compare '[BC]*' aaaa", {"BBBB61", "CCCC61", "AAAA61"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = korvanta(c.args + " -f json");
        ASSERT_EQ(r.code, 0) << r.err;
        nlohmann::json doc = nlohmann::json::parse(r.out);
        std::vector<std::string> got;
        for (const auto& f : doc["files"]) got.push_back(f["file"]);
        EXPECT_EQ(got, c.files);
    }
    // A pattern that matches nothing is named; the others are still compared.
    Ran r = korvanta("compare 'none*' aaaa -f json");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: none*: no statements file matches\n");
    EXPECT_EQ(nlohmann::json::parse(r.out)["files"].size(), 1u);
    // Nothing to compare is a failure that says why, never an empty success.
    fs::create_directory("empty");
    const struct {
        const char* args;
        const char* err;
    } none[] = {
        {"compare empty -f json", "korvanta: empty: no statements file (NNNN61) in it\n"},
        {"-C empty compare .", "korvanta: .: no statements file (NNNN61) in it\n"},
        {"compare 'more/*62' -f csv", "korvanta: more/*62: no statements file matches\n"},
    };
    for (const auto& c : none) {
        Ran n = korvanta(c.args);
        EXPECT_EQ(n.code, EXIT_FILE) << c.args;
        EXPECT_EQ(n.err, c.err);
        EXPECT_EQ(n.out, "") << c.args;
    }
}

TEST(Compare, AWrongCommandLineIsRefusedInOneLine) {
    Peers p;
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"compare aaaa -p 4", "korvanta: period '4' (1, 2 or 3); see 'korvanta --help'\n"},
        {"compare aaaa -f xlsx", "korvanta: format xlsx needs -o FILE (or -o - for a pipe); see 'korvanta --help'\n"},
        {"compare aaaa -f pdf",
         "korvanta: unknown format 'pdf' (text, csv, json, html or xlsx); see 'korvanta --help'\n"},
        {"compare", "korvanta: compare: no NAME given; see 'korvanta --help'\n"},
        {"compare aaaa -g plan", "korvanta: option '--growth' is not for this command; see 'korvanta --help'\n"},
    };
    for (const auto& c : cases) {
        Ran r = korvanta(c.args);
        EXPECT_EQ(r.code, EXIT_USAGE) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST(Compare, HelpNamesTheCommandAndWhatUndefinedMeans) {
    Ran r = korvanta("--help");
    ASSERT_EQ(r.code, 0);
    for (const char* want : {"compare NAME... [-p 1|2|3] [-f FORMAT] [-o FILE]", "-p, --period 1|2|3", "DuPont",
                             "Z'' score", "undefined: n/a in text and HTML, null in JSON"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want;
}

}  // namespace
