// The commands of the real binary: report, check and list in a scratch
// directory, their formats, their exit codes and their output files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "pane.h"
#include "report/cli.h"
#include "report/modapi.h"
#include "report/report.h"
#include "support.h"

using namespace std::string_literals;

namespace {

std::string zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "0|";
    return s;
}

// The scratch directory with the fixtures as the program names them.
struct Data : Scratch {
    Data() {
        spit("TRIO61", fixture("trio3.61"));
        spit("GRO 62", fixture("gro.62"));
        spit("ONE 61", fixture("default1.61"));
    }
};

// The records of an RFC 4180 text; false when it is not one: a quote inside
// an unquoted field, a quoted field not closed, or a record not ended by
// CR LF.
bool rfc4180(const std::string& s, std::vector<std::vector<std::string>>& recs) {
    recs.clear();
    size_t i = 0;
    while (i < s.size()) {
        std::vector<std::string> rec;
        for (;;) {
            std::string f;
            if (s[i] == '"') {
                for (++i;; ++i) {
                    if (i >= s.size()) return false;
                    if (s[i] != '"') f += s[i];
                    else if (s.compare(i, 2, "\"\"") == 0) f += s[i++];
                    else break;
                }
                ++i;
            } else {
                for (; i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n'; ++i) {
                    if (s[i] == '"') return false;
                    f += s[i];
                }
            }
            rec.push_back(f);
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (s.compare(i, 2, "\r\n") != 0) return false;
            i += 2;
            break;
        }
        recs.push_back(rec);
    }
    return true;
}

// A CSV number reads back as exactly the value the program computed.
::testing::AssertionResult readsback(const std::string& text, float v) {
    if (std::isnan(v)) {
        if (text == "nan") return ::testing::AssertionSuccess();
    } else {
        char* end = nullptr;
        float got = std::strtof(text.c_str(), &end);
        if (!text.empty() && *end == 0 && std::memcmp(&got, &v, sizeof v) == 0) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" for " << numtext(v);
}

}  // namespace

TEST(Cli, BadFilesAreNamedAndTheOthersStillReported) {
    Data d;
    spit("EMPT61", "EMPT FILE \r\n");
    mkdir("DIRS61", 0755);
    mkfifo("FIFO61", 0644);
    Ran r = korvanta("report nof trio empt dirs fifo one --format csv");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err,
              "korvanta: NOF 61: No such file or directory\n"
              "korvanta: EMPT61: not a data file (no data line)\n"
              "korvanta: DIRS61: Is a directory\n"
              "korvanta: FIFO61: not a regular file\n");
    EXPECT_NE(r.out.find("\r\nTRIO61,ASSETS,cash,Cash,amount,1000,2000,0,,,,,,\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("\r\nONE 61,ASSETS,cash,Cash,amount,0,,,,,,,,\r\n"), std::string::npos);
    if (geteuid() != 0) {
        chmod("TRIO61", 0);
        EXPECT_EQ(korvanta("check trio").err, "korvanta: TRIO61: Permission denied\n");
    }
}

TEST(Cli, OutputFileIsReplacedWholeOrNotAtAll) {
    Data d;
    std::vector<std::string> before = d.files();
    std::string trio = slurp("TRIO61");

    Ran ok = korvanta("report trio -o out.csv -f csv");
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "");
    std::string csv = slurp("out.csv");
    EXPECT_EQ(
        csv.rfind("file,section,key,label,unit,period1,period2,period3,year1,year2,year3,year4,year5,note\r\n", 0), 0u);

    // A run that reports nothing, or cannot write, leaves the old file.
    EXPECT_EQ(korvanta("report nof -o out.csv -f csv").code, EXIT_FILE);
    EXPECT_EQ(slurp("out.csv"), csv);
    EXPECT_EQ(korvanta("report trio -o nodir/out.csv").code, EXIT_OUTPUT);
    // A device is written to, not replaced (through a link here, so that
    // a fault replaces the link, not the device).
    ASSERT_EQ(symlink("/dev/full", "full"), 0);
    EXPECT_EQ(korvanta("report trio -o full").code, EXIT_OUTPUT);
    struct stat sb;
    EXPECT_TRUE(lstat("full", &sb) == 0 && S_ISLNK(sb.st_mode));
    EXPECT_EQ(korvanta("report trio > /dev/full").code, EXIT_OUTPUT);
    Ran data = korvanta("report trio -o 'ONE 61'");
    EXPECT_EQ(data.code, EXIT_OUTPUT);
    EXPECT_EQ(data.err, "korvanta: ONE 61: a data file's name; the commands never write one\n");

    before.push_back("out.csv");
    before.push_back("full");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(d.files(), before);  // no temporary file left, no data file touched
    EXPECT_EQ(slurp("TRIO61"), trio);
}

TEST(Cli, CheckFindsPartReadFiguresAndImbalance) {
    Data d;
    Ran r = korvanta("check trio");
    EXPECT_EQ(r.code, EXIT_FOUND);
    EXPECT_EQ(r.out,
              "TRIO61: ASSETS row 2 \"Cash\", Year 3: \"n/a\" is read as 0\n"
              "TRIO61: LIABILITIES row 3 \"Short-Term Debt\", Year 2: \"12 5\" is read as 12\n"
              "TRIO61: Present Year: not balanced, TOTAL ASSETS 7335, TOTAL LIABILITIES AND EQUITY 10330, "
              "difference -2995\n"
              "TRIO61: Year 2: not balanced, TOTAL ASSETS 12230, TOTAL LIABILITIES AND EQUITY 15992, "
              "difference -3762\n"
              "TRIO61: Year 3: not balanced, TOTAL ASSETS 15230, TOTAL LIABILITIES AND EQUITY 28330, "
              "difference -13100\n");
    Ran clean = korvanta("check one");
    EXPECT_EQ(clean.code, 0);
    EXPECT_EQ(clean.out, "ONE 61: Present Year: balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = 0\n");
    spit("RATE61", "RATE FILE \r\n1|A|" + zeros(27) + "8,5|1.5%|\r\n");
    Ran rate = korvanta("check rate");
    EXPECT_EQ(rate.code, EXIT_FOUND);
    EXPECT_NE(rate.out.find("INCOME STATEMENT row 21 \"Short-Term Interest Rate\": \"8,5\" is read as 8\n"),
              std::string::npos);
    EXPECT_NE(rate.out.find("row 22 \"Long-Term Interest Rate\": \"1.5%\" is read as 1.5\n"), std::string::npos);
}

// A control byte inside a figure ends the number there, as the standard
// conversion stops, and check names the figure; the line end is no part of
// the last field.
TEST(Cli, AControlByteEndsAFigureAndCheckNamesIt) {
    Scratch d;
    const struct {
        std::string cash;
        const char* shown;
        const char* read;
    } cases[] = {
        {"12\0014", "12\u263a4", "12"}, {"7\t5", "7\u25cb5", "7"},    {"3\r9", "3\u266a9", "3"},
        {"\0335", "\u21905", "0"},      {"6\0006"s, "6\u23026", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        spit("CTRL61", "CTRL FILE \r\n1|A|" + c.cash + "|" + zeros(26) + "0|0|\r\n");
        Ran r = korvanta("report ctrl -f csv");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("\r\nCTRL61,ASSETS,cash,Cash,amount," + std::string(c.read) + ",,"), std::string::npos);
        Ran k = korvanta("check ctrl");
        EXPECT_EQ(k.code, EXIT_FOUND);
        EXPECT_EQ(k.out.substr(0, k.out.find('\n') + 1),
                  std::string("CTRL61: ASSETS row 2 \"Cash\", Present Year: \"") + c.shown + "\" is read as " + c.read +
                      "\n");
    }
    // The line end of a well-made file is no figure's.
    spit("CTRL61", "CTRL FILE \r\n1|A|" + zeros(27) + "0|5|\r\n");
    Ran k = korvanta("check ctrl");
    EXPECT_EQ(k.code, 0) << k.out;
    spit("CTRL61", "CTRL FILE \r\n1|A|" + zeros(27) + "0|5\r\n");
    k = korvanta("check ctrl");
    EXPECT_EQ(k.code, 0) << k.out;
}

// -- ends the options of every command, import's own parser too, so that a
// path may start with '-'; without it such a path is an unknown option,
// named by its letter.
TEST(Cli, DoubleDashEndsTheOptionsOfEveryCommand) {
    Data d;
    spit("-TRIO61", fixture("trio3.61"));
    fs::create_directory("-acme");
    spit("-acme/ACME61", fixture("trio3.61"));
    ASSERT_EQ(korvanta("report trio -f json -o -trio.json").code, 0);
    const struct {
        const char* args;
        int code;
        const char* out;
    } cases[] = {
        {"report -- -TRIO61", 0, "-TRIO61: 3 periods, quarterly figures"},
        {"-C . report -- -TRIO61", 0, "-TRIO61: 3 periods"},
        {"check -- -TRIO61", EXIT_FOUND, "-TRIO61: ASSETS row 2"},
        {"compare -f json -- -acme", 0, "\"file\":\"-acme/ACME61\""},
        {"list -- -acme", 0, "ACME  statements"},
        {"import -n dash -- -trio.json", EXIT_FOUND, "DASH61: 3 periods from -trio.json\n"},
    };
    for (const auto& c : cases) {
        Ran r = korvanta(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << ": " << r.out.substr(0, 200);
    }
    // An option after -- is a name too.
    Ran named = korvanta("report -f csv -- -TRIO61 -o");
    EXPECT_EQ(named.code, EXIT_FILE);
    EXPECT_EQ(named.err, "korvanta: -O  61: No such file or directory\n");
    EXPECT_EQ(named.out.rfind("file,section,", 0), 0u);
    const struct {
        const char* args;
        const char* err;
    } refused[] = {
        {"report -TRIO61", "korvanta: unknown option '-T'; see 'korvanta --help'\n"},
        {"import -n dash -trio.json", "korvanta: import: unknown option '-t'; see 'korvanta --help'\n"},
        {"import -n", "korvanta: import: option '-n' needs an argument; see 'korvanta --help'\n"},
        {"import --sheet", "korvanta: import: option '--sheet' needs an argument; see 'korvanta --help'\n"},
    };
    for (const auto& c : refused) {
        Ran r = korvanta(c.args);
        EXPECT_EQ(r.code, EXIT_USAGE) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

TEST(Cli, ListAndDirectory) {
    Data d;
    spit("BAD 61", "no data line");
    spit("notes.txt", "x");
    mkdir("sub", 0755);
    spit("sub/SUB 61", fixture("default1.61"));
    Ran r = korvanta("list");
    EXPECT_EQ(r.code, 0);
    std::vector<std::string> lines;
    for (size_t a = 0, b; (b = r.out.find('\n', a)) != std::string::npos; a = b + 1) {
        std::string l = r.out.substr(a, 48);
        lines.push_back(l.erase(l.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "BAD   statements  not a data file (no data line)",
                         "GRO   growth",
                         "ONE   statements  1 period, annual",
                         "TRIO  statements  3 periods, quarterly",
                     }));
    // -C: the names, the list and the output file are taken in DIR.
    Ran c = korvanta("-C sub report sub -f json -o r.json");
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(nlohmann::json::parse(slurp("sub/r.json"))["files"][0]["file"], "SUB 61");
    EXPECT_NE(korvanta("list -C sub").out.find("SUB   statements"), std::string::npos);
    EXPECT_EQ(korvanta("-C nodir list").code, EXIT_DIR);
}

TEST(Cli, JsonKeysAndValuesThatAreNoNumber) {
    Data d;
    spit("INF 61", "INF FILE \r\n1|M|1e39|0.1|" + zeros(25) + "8|9|\r\n");
    Ran r = korvanta("report inf trio -f json -g gro");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["program"], "korvanta");
    ASSERT_EQ(j["files"].size(), 2u);
    const auto& f = j["files"][0];
    EXPECT_EQ(f["file"], "INF 61");
    EXPECT_EQ(f["period_kind"], "M");
    EXPECT_EQ(f["annualising_factor"], 12);
    EXPECT_EQ(f["statements"][0]["key"], "cash");
    EXPECT_EQ(f["statements"][0]["text"][0], "1e39");
    EXPECT_EQ(f["statements"][0]["value"][0], 1e39);
    EXPECT_EQ(f["statements"][1]["value"][0].dump(), "0.1");
    const auto& tot = f["totals"][1];
    EXPECT_EQ(tot["key"], "totcuras");
    EXPECT_TRUE(tot["value"][0].is_null());
    EXPECT_EQ(tot["shown"][0], "inf");
    EXPECT_EQ(f["rates"]["short"]["value"], 8);
    EXPECT_EQ(f["projection"]["source"], "GRO 62");
    EXPECT_EQ(f["projection"]["rows"][0]["label"], "New Equity");
    EXPECT_EQ(f["ratios"].size(), 17u);
    EXPECT_EQ(f["ratios"][2]["form"], "whole");
}

TEST(Cli, DirectoryForTheInteractiveProgram) {
    Scratch d;
    mkdir("firm", 0755);
    char prog[] = "korvanta", c[] = "-C", dir[] = "firm";
    char* argv[] = {prog, c, dir, nullptr};
    EXPECT_EQ(cli(3, argv), -1);
    EXPECT_EQ(fs::current_path(), d.dir / "firm");
    char* none[] = {prog, nullptr};
    EXPECT_EQ(cli(1, none), -1);
}

// The commands run in a program of their own beside the interactive one;
// without it a command line says so and nothing else runs.
TEST(Cli, CommandsNeedTheirProgramBesideKorvanta) {
    Scratch d;
    fs::copy_file(KV_BINARY, "korvanta");
    Ran r = shell("./korvanta list");
    EXPECT_EQ(r.code, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "korvanta: the commands' program korvanta-cli cannot be run: not installed beside korvanta\n");
    // Installed: bin/korvanta finds libexec/korvanta/korvanta-cli.
    fs::create_directories("p/bin");
    fs::create_directories("p/libexec/korvanta");
    fs::copy_file("korvanta", "p/bin/korvanta");
    fs::copy_file(fs::path(KV_BINARY).parent_path() / "korvanta-cli", "p/libexec/korvanta/korvanta-cli");
    r = shell("./p/bin/korvanta -V");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("korvanta ", 0), 0u) << r.out;
    // The workbook writer is loaded from beside korvanta-cli, installed as
    // a library is: without the execute bit.
    fs::copy_file(fs::path(KV_BINARY).parent_path() / "korvanta-xlsx.so", "p/libexec/korvanta/korvanta-xlsx.so");
    fs::permissions("p/libexec/korvanta/korvanta-xlsx.so", fs::perms(0644));
    spit("TRIO61", fixture("trio3.61"));
    r = shell("./p/bin/korvanta report trio -f xlsx -o out.xlsx");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp("out.xlsx").rfind("PK\x03\x04", 0), 0u);
    // So is import, which reads that workbook back.
    fs::copy_file(fs::path(KV_BINARY).parent_path() / "korvanta-import.so", "p/libexec/korvanta/korvanta-import.so");
    fs::permissions("p/libexec/korvanta/korvanta-import.so", fs::perms(0644));
    r = shell("./p/bin/korvanta import out.xlsx -n copy");
    EXPECT_LE(r.code, 1) << r.err;  // the fixture does not balance
    EXPECT_TRUE(fs::exists("COPY61"));
}

// Without the workbook module beside it, the commands still write every
// other format, and a workbook is refused with the reason in one line, as
// a missing import module is (exit 127), leaving no file.
TEST(Cli, OnlyTheWorkbookNeedsItsModule) {
    Data d;
    fs::copy_file(fs::path(KV_BINARY).parent_path() / "korvanta-cli", "korvanta-cli");
    for (const char* format : {"text", "csv", "json", "html"}) {
        Ran alone = shell(std::string("./korvanta-cli report trio -f ") + format);
        EXPECT_EQ(alone.code, 0) << format << ": " << alone.err;
        EXPECT_EQ(alone.out, korvanta(std::string("report trio -f ") + format).out) << format;
    }
    for (const char* cmd : {"report", "compare"}) {
        Ran r = shell(std::string("./korvanta-cli ") + cmd + " trio -f xlsx -o out.xlsx");
        EXPECT_EQ(r.code, EXIT_NOMODULE) << cmd;
        EXPECT_EQ(r.err,
                  "korvanta: the workbook writer cannot be loaded: korvanta-xlsx.so is not installed beside "
                  "korvanta-cli\n")
            << cmd;
        EXPECT_FALSE(fs::exists("out.xlsx")) << cmd;
    }
}

// A module that is there but cannot be read is not called missing: the
// loader's reason is given, in one line, and the command ends in 127 as
// for a missing one, writing nothing. Tried as an ordinary user under root.
TEST(Cli, AModuleThatCannotBeReadIsRefusedWithTheLoadersReason) {
    Data d;
    fs::path build = fs::path(KV_BINARY).parent_path();
    for (const char* f : {"korvanta-cli", "korvanta-xlsx.so", "korvanta-import.so"}) fs::copy_file(build / f, f);
    ASSERT_EQ(korvanta("report trio -f json -o trio.json").code, 0);
    chmod("korvanta-xlsx.so", 0);
    chmod("korvanta-import.so", 0);
    std::string as = "";
    if (geteuid() == 0) {
        if (on_path("setpriv").empty()) GTEST_SKIP() << "setpriv is not installed";
        chmod(".", 0777);
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
#ifdef KV_COVERAGE_BUILD
        // The counters of the build tree are root's: that user writes its own
        // here, or says on standard error that it cannot.
        as = "GCOV_PREFIX=" + shell_word(fs::current_path().string()) + "/gcov " + as;
#endif
        if (shell(as + "test -r TRIO61").code != 0)
            GTEST_SKIP() << "the scratch directory is out of an ordinary user's reach";
    }
    const struct {
        const char* args;
        const char* what;
        const char* module;
    } cases[] = {{"report trio -f xlsx -o out.xlsx", "the workbook writer", "korvanta-xlsx.so"},
                 {"compare trio -f xlsx -o out.xlsx", "the workbook writer", "korvanta-xlsx.so"},
                 {"import trio.json -n copy", "import", "korvanta-import.so"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = shell(as + "./korvanta-cli " + c.args);
        EXPECT_EQ(r.code, EXIT_NOMODULE);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(std::string("korvanta: ") + c.what + " cannot be loaded: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(std::string(c.module) + ": cannot open shared object file: Permission denied\n"),
                  std::string::npos)
            << r.err;
#ifndef KV_COVERAGE_BUILD  // whose counters, another user's, complain on exit
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
#endif
    }
    EXPECT_FALSE(fs::exists("out.xlsx"));
    EXPECT_FALSE(fs::exists("COPY61"));
}

// A module built for another interface (another version, a Report of
// another size, as a writer built from a newer release has, or another
// table of figures for the workbook) is refused
// before any of its functions runs: one line naming both sides, exit 127,
// nothing written. Today's module beside the same program still works.
TEST(Cli, AModuleOfAnotherInterfaceIsRefusedNamingBothSides) {
    Data d;
    fs::path build = fs::path(KV_BINARY).parent_path();
    fs::copy_file(build / "korvanta-cli", "korvanta-cli");
    ASSERT_EQ(korvanta("report trio -f json -o trio.json").code, 0);
    const std::string v = std::to_string(KVMOD_VERSION), next = std::to_string(KVMOD_VERSION + 1);
    const std::string size = std::to_string(sizeof(Report)), grown = std::to_string(sizeof(Report) + 8);
    const struct {
        const char* module;
        std::string says;
        bool import;  // refused as the import module too (it takes no figures)
    } others[] = {
        {KV_OTHER_VERSION_MODULE, " has interface version " + next + ", korvanta-cli interface version " + v + "\n",
         true},
        {KV_OTHER_REPORT_MODULE,
         " has interface version " + v + " with Report of " + grown + " bytes, korvanta-cli interface version " + v +
             " with " + size + "\n",
         true},
        {KV_OTHER_FIGURES_MODULE, " has another table of figures than korvanta-cli\n", false},
    };
    const struct {
        const char* args;
        const char* what;
        const char* module;
    } cases[] = {{"report trio -f xlsx -o out.xlsx", "the workbook writer", "korvanta-xlsx.so"},
                 {"compare trio -f xlsx -o out.xlsx", "the workbook writer", "korvanta-xlsx.so"},
                 {"import trio.json -n copy", "import", "korvanta-import.so"},
                 {"import --help", "import", "korvanta-import.so"}};
    for (const auto& o : others) {
        fs::copy_file(o.module, "korvanta-xlsx.so", fs::copy_options::overwrite_existing);
        fs::copy_file(o.module, "korvanta-import.so", fs::copy_options::overwrite_existing);
        for (const auto& c : cases) {
            if (!o.import && c.what == std::string("import")) continue;
            SCOPED_TRACE(std::string(o.module) + ": " + c.args);
            Ran r = shell(std::string("./korvanta-cli ") + c.args);
            EXPECT_EQ(r.code, EXIT_NOMODULE);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("korvanta: ") + c.what + " cannot be loaded: " + c.module + o.says);
        }
        if (!o.import) continue;
        Ran help = shell("./korvanta-cli --help");
        EXPECT_EQ(help.code, 0) << help.err;
        EXPECT_NE(help.out.find("\nOptions of import: import cannot be loaded: korvanta-import.so" + o.says),
                  std::string::npos)
            << help.out;
    }
    EXPECT_FALSE(fs::exists("out.xlsx"));
    EXPECT_FALSE(fs::exists("COPY61"));
    for (const char* m : {"korvanta-xlsx.so", "korvanta-import.so"})
        fs::copy_file(build / m, m, fs::copy_options::overwrite_existing);
    Ran r = shell("./korvanta-cli report trio -f xlsx -o out.xlsx");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_LE(shell("./korvanta-cli import out.xlsx -n copy").code, 1);  // the fixture does not balance
    EXPECT_TRUE(fs::exists("COPY61"));
}

// Without import's module beside it, the other commands and --help still
// run, and import is refused with the reason, writing nothing.
TEST(Cli, OnlyImportNeedsItsModule) {
    Data d;
    fs::copy_file(fs::path(KV_BINARY).parent_path() / "korvanta-cli", "korvanta-cli");
    Ran r = shell("./korvanta-cli report trio -f json -o trio.json");
    ASSERT_EQ(r.code, 0) << r.err;
    const char why[] = "import cannot be loaded: korvanta-import.so is not installed beside korvanta-cli\n";
    for (const char* args : {"import trio.json -n copy", "import --help"}) {
        r = shell(std::string("./korvanta-cli ") + args);
        EXPECT_EQ(r.code, 127) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, std::string("korvanta: ") + why) << args;
    }
    EXPECT_FALSE(fs::exists("COPY61"));
    r = shell("./korvanta-cli --help");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("\nOptions of import: ") + why), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Formats of report"), std::string::npos);
}

// The other way round: the commands' program runs no screen itself.
TEST(Cli, TheScreensNeedTheirProgramBesideKorvantaCli) {
    Scratch d;
    fs::copy_file(fs::path(KV_BINARY).parent_path() / "korvanta-cli", "korvanta-cli");
    mkdir("firm", 0755);
    Ran r = shell("./korvanta-cli -C firm </dev/null");
    EXPECT_EQ(r.code, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "korvanta-cli: the interactive program korvanta cannot be run: not installed beside korvanta-cli\n");
}

// The page and the workbook through the program: whole, as their formats
// begin and end, replacing the old file by a rename, and leaving it alone
// when the run reports nothing or cannot write.
TEST(Cli, PageAndWorkbookReplaceTheirFileWholeOrNotAtAll) {
    struct Case {
        const char* format;
        std::string head;
        std::string tail;  // near the end: the last line, or the zip's directory end
    };
    const Case cases[] = {
        {"html", "<!DOCTYPE html", "</html>\n"},
        {"xlsx", std::string("PK\x03\x04", 4), std::string("PK\x05\x06", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Data d;
        std::vector<std::string> before = d.files();
        std::string out = std::string("out.") + c.format, f = std::string(" -f ") + c.format;
        auto whole = [&](const std::string& s) {
            return s.rfind(c.head, 0) == 0 && s.size() > 64 && s.find(c.tail, s.size() - 64) != std::string::npos;
        };

        Ran ok = korvanta("report trio" + f + " -o " + out);
        EXPECT_EQ(ok.code, 0) << ok.err;
        EXPECT_EQ(ok.out + ok.err, "");
        std::string first = slurp(out);
        EXPECT_TRUE(whole(first));
        if (c.format == std::string("xlsx")) {
            EXPECT_NE(first.find("xl/workbook.xml"), std::string::npos);
        }

        // A second name of the old file keeps the old bytes: the new file
        // came in by a rename, not by writing over the old one.
        ASSERT_EQ(link(out.c_str(), "old"), 0);
        Ran again = korvanta("report nof one" + f + " -o " + out);
        EXPECT_EQ(again.code, EXIT_FILE);
        EXPECT_EQ(again.err, "korvanta: NOF 61: No such file or directory\n");
        std::string second = slurp(out);
        EXPECT_TRUE(whole(second));
        EXPECT_NE(second, first);
        EXPECT_EQ(slurp("old"), first);

        EXPECT_EQ(korvanta("report nof" + f + " -o " + out).code, EXIT_FILE);
        EXPECT_EQ(slurp(out), second);
        EXPECT_EQ(korvanta("report trio" + f + " -o nodir/" + out).code, EXIT_OUTPUT);
        if (geteuid() != 0) {
            mkdir("ro", 0755);
            spit("ro/" + out, "old");
            chmod("ro", 0555);
            EXPECT_EQ(korvanta("report trio" + f + " -o ro/" + out).code, EXIT_OUTPUT);
            chmod("ro", 0755);
            EXPECT_EQ(slurp("ro/" + out), "old");
            EXPECT_EQ(std::distance(fs::directory_iterator("ro"), fs::directory_iterator()), 1);
        }
        std::error_code ec;
        fs::remove_all("ro", ec);

        before.push_back("old");
        before.push_back(out);
        std::sort(before.begin(), before.end());
        EXPECT_EQ(d.files(), before);  // no temporary file left
    }
    Data d;
    Ran no = korvanta("report trio -f xlsx");
    EXPECT_EQ(no.code, EXIT_USAGE);
    EXPECT_EQ(no.out, "");
    EXPECT_EQ(no.err.rfind("korvanta: ", 0), 0u);
    EXPECT_NE(no.err.find("needs -o"), std::string::npos) << no.err;
    EXPECT_EQ(no.err.find('\n'), no.err.size() - 1) << no.err;
}

// A workbook whose TMPDIR is not there says so in one line, report and
// compare alike, leaving the old output.
TEST(Cli, AWorkbookWithoutItsTmpdirSaysWhy) {
    Data d;
    spit("out.xlsx", "old");
    const struct {
        const char* cmd;
        const char* what;
    } cases[] = {{"report", "report"}, {"compare", "comparison"}};
    for (const auto& c : cases) {
        Ran r = shell(std::string("TMPDIR=gone ") + shell_word(KV_BINARY) + " " + c.cmd + " trio -f xlsx -o out.xlsx");
        EXPECT_EQ(r.code, EXIT_OUTPUT) << c.cmd;
        EXPECT_EQ(r.err, std::string("korvanta: out.xlsx: the ") + c.what +
                             " could not be written: no temporary file in gone: No such file or directory\n");
        EXPECT_EQ(slurp("out.xlsx"), "old");
    }
}

// A run cut short, by a file-size limit or by an ending signal, leaves the old
// file as it was and no temporary file, beside it or in TMPDIR.
TEST(Cli, ARunCutShortLeavesNoTemporaryFile) {
    for (const char* format : {"csv", "html", "xlsx"}) {
        SCOPED_TRACE(format);
        Data d;
        mkdir("tmpd", 0755);
        std::string out = std::string("out.") + format;
        spit(out, "old");
        std::vector<std::string> before = d.files();
        Ran cut =
            shell("ulimit -f 1; TMPDIR=tmpd " + shell_word(KV_BINARY) + " report trio -f " + format + " -o " + out);
        EXPECT_EQ(cut.code, EXIT_OUTPUT) << cut.err;
        EXPECT_NE(cut.err.find("File too large"), std::string::npos) << cut.err;
        EXPECT_EQ(slurp(out), "old");
        EXPECT_EQ(d.files(), before);
        EXPECT_TRUE(fs::is_empty("tmpd"));
    }

    // Long enough that the signal comes while the report is being written.
    Data d;
    std::vector<std::string> argv = {KV_BINARY, "report"};
    for (int i = 0; i < 20000; ++i) argv.push_back("trio");
    argv.insert(argv.end(), {"-f", "csv", "-o", "out.csv"});
    std::vector<std::string> before = d.files();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for([&] { return writes_in(pid, d.dir); }, 10));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(d.files(), before);
}

// Read back by an RFC 4180 reader, every row of the CSV report holds what the
// program computed: the file and labels quoted where they need it, each
// typed value as read and every other to the last bit of single precision,
// the cells beyond the periods
// empty, and inf, -inf or nan where a figure is no number.
// However little memory a command has once the program has started, it
// ends done or as a shortage (exit 4, saying so) with its output as it was
// and no temporary file left: every command and format, and a comparison
// of many files, whose document outgrows the rest.
TEST(Cli, AShortageOfMemoryEndsEveryCommandInExit4WithNothingLeft) {
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitized program needs more address space than any limit leaves";
#ifdef KV_COVERAGE_BUILD
    GTEST_SKIP() << "the coverage counters cannot be written without memory";
#endif
    Data d;
    fs::create_directories("many");
    for (int i = 0; i < 300; ++i) copy_fixture("trio3.61", "many/F" + std::to_string(100 + i) + "61");
    // The workbook's temporary file too is made here.
    const char* tmp = std::getenv("TMPDIR");
    const std::string oldtmp = tmp ? tmp : "";
    setenv("TMPDIR", d.dir.c_str(), 1);
    std::vector<std::string> cases = {"check trio one -o out.txt", "list . -o out.txt",
                                      "compare many -f json -o out.json"};
    for (std::string f : {"text", "csv", "json", "html", "xlsx"}) {
        cases.push_back("report trio one -f " + f + " -o out." + f);
        cases.push_back("compare trio one -f " + f + " -o out." + f);
    }
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const std::string out = args.substr(args.rfind(' ') + 1);
        spit(out, "old");
        const std::vector<std::string> files = d.files();
        bool done = under_limits(args, 4096, 65536, 32, [&](long kb, const Ran& r) {
            if (r.code == 0 || r.code == 1) return;
            SCOPED_TRACE("ulimit -v " + std::to_string(kb));
            EXPECT_EQ(r.code, EXIT_OUTPUT) << r.err;
            EXPECT_NE(r.err.find("korvanta: out of memory\n"), std::string::npos) << r.err;
            EXPECT_EQ(slurp(out), "old");
            EXPECT_EQ(d.files(), files) << "a file was left behind";
        });
        EXPECT_TRUE(done) << "no limit up to 64 MB let the command end";
        fs::remove(out);
    }
    if (tmp) setenv("TMPDIR", oldtmp.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST(Cli, CsvReadsBackAsTheFiguresComputed) {
    Scratch d;
    // Two months, the lines in the file's order: in the first an infinite
    // Cash and Other Non-Current Assets and non-whole figures, in the second
    // 1 to 27; the rates last.
    std::string line = "2|M|1e39|0.1|1234.5678|0.25|7|0|0|100.5|0|-1e39|3|0|0|0|0|0|50|0|900|300|" + zeros(7);
    for (int k = 1; k <= 27; ++k) line += std::to_string(k) + "|";
    mkdir("a \"b\", c", 0755);
    const std::string path = "a \"b\", c/CSV 61";
    spit(path, "CSV FILE \r\n" + line + "7.25|9.5|\r\n");

    Ran r = korvanta("report " + shell_word(path) + " -f csv");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string q = "\"a \"\"b\"\", c/CSV 61\"";
    for (const std::string& want : {
             q + ",ASSETS,cash,Cash,amount,1e+39,1,,,,,,,\r\n",
             q + ",ASSETS,accrec,Accounts Receivable,amount,1234.5678,3,,,,,,,\r\n",
             q + ",ASSETS,netaccrec,Net Accounts Receivable,amount,1234.3177,-1,,,,,,,\r\n",
             q + ",ASSETS,proppleq,\"Property, Plant, and Equipment\",amount,100.5,8,,,,,,,\r\n",
             q + ",ASSETS,invsub,Other Non-Current Assets,amount,-1e+39,10,,,,,,,\r\n",
             q + ",ASSETS,totalas,TOTAL ASSETS,amount,nan,29,,,,,,,\r\n",
             q + ",INCOME STATEMENT,sint,Short-Term Interest Rate,percent,7.25,,,,,,,,\r\n",
         })
        EXPECT_NE(r.out.find(want), std::string::npos) << want;

    std::vector<std::vector<std::string>> recs;
    ASSERT_TRUE(rfc4180(r.out, recs)) << r.out;
    Report made;
    std::string why;
    ASSERT_TRUE(buildreport(path.c_str(), nullptr, made, why)) << why;
    // The rows in order: the three statements, the two rates, the ratios
    // and the projection's lines.
    // A typed line's figures are its texts' values as read; the others the
    // program's single-precision figures.
    struct Row {
        std::string section, label;
        const float* v;
        const double* read;
        int n;
        int at;  // 0 the periods' columns, 3 the years'
    };
    std::vector<Row> want;
    for (int s = 0; s < 3; ++s)
        for (const RepLine& l : made.lines)
            if (l.screen == s)
                want.push_back({screenname[s], l.label, l.value, l.item >= 0 ? l.read : nullptr, made.periods, 0});
    want.push_back({screenname[2], "Short-Term Interest Rate", nullptr, &made.sintread, 1, 0});
    want.push_back({screenname[2], "Long-Term Interest Rate", nullptr, &made.lintread, 1, 0});
    for (const RepRatio& k : made.ratios) want.push_back({"RATIOS", k.label, k.value, nullptr, made.periods, 0});
    for (const RepGrowLine& g : made.growlines)
        if (g.row >= 0)
            want.push_back(
                {g.screen == 0 ? "CAPITALIZATION" : "PROFITABILITY", g.label, made.grow[g.row], nullptr, 5, 3});

    // Then the further analysis, one row per figure.
    ASSERT_EQ(recs.size(), want.size() + 1 + made.figures.size());
    EXPECT_EQ(recs[0], (std::vector<std::string>{"file", "section", "key", "label", "unit", "period1", "period2",
                                                 "period3", "year1", "year2", "year3", "year4", "year5", "note"}));
    for (size_t i = 0; i < want.size(); ++i) {
        const std::vector<std::string>& f = recs[i + 1];
        const Row& w = want[i];
        SCOPED_TRACE(w.section + " " + w.label);
        ASSERT_EQ(f.size(), 14u);
        EXPECT_EQ(f[0], path);
        EXPECT_EQ(f[1], w.section);
        EXPECT_EQ(f[3], trim(w.label));
        for (int k = 0; k < 8; ++k) {
            int at = k - w.at;
            if (at < 0 || at >= w.n) {
                EXPECT_EQ(f[5 + k], "") << "column " << k + 1;
            } else if (w.read) {
                EXPECT_EQ(std::strtod(f[5 + k].c_str(), nullptr), w.read[at]) << "column " << k + 1;
            } else {
                EXPECT_TRUE(readsback(f[5 + k], w.v[at])) << "column " << k + 1;
            }
        }
    }
}

// One run's text report is each file's report alone, a form feed on a line
// of its own between two; a file that cannot be read leaves no empty part.
// Each report opens with the file, its periods, their kind and the factor
// the ratios are annualised by.
TEST(Cli, TextReportHeadsEachFileAndPartsThemByAFormFeed) {
    Data d;
    spit("MON 61", "MON FILE \r\n2|m|" + zeros(56) + "\r\n");
    const struct {
        const char* name;
        const char* head;
    } files[] = {
        {"one", "ONE 61: 1 period, annual figures (annualised by 1)"},
        {"trio", "TRIO61: 3 periods, quarterly figures (annualised by 4)"},
        {"mon", "MON 61: 2 periods, monthly figures (annualised by 12)"},
    };
    std::string joined;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Ran alone = korvanta(std::string("report ") + f.name);
        ASSERT_EQ(alone.code, 0) << alone.err;
        EXPECT_EQ(alone.out.rfind(std::string(f.head) + "\n\nASSETS\n", 0), 0u) << alone.out.substr(0, 80);
        EXPECT_EQ(alone.out.find('\f'), std::string::npos);
        EXPECT_EQ(alone.out.back(), '\n');
        joined += (joined.empty() ? "" : "\f\n") + alone.out;
    }
    Ran r = korvanta("report nof one trio nof mon");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.out, joined);
}

// list DIR: the data files of DIR only, each with its size in bytes and the
// minute it was last changed, or why a file with a data file's name cannot
// be read.
TEST(Cli, ListOfADirectoryShowsSizeDateAndWhyAFileCannotBeRead) {
    Data d;  // files of the current directory, which must not show
    mkdir("books", 0755);
    spit("books/TRIO61", fixture("trio3.61"));
    spit("books/GRO 62", fixture("gro.62"));
    spit("books/BADG62", "GROWTH FILE WITHOUT DATA\r\n");
    mkdir("books/DIRG62", 0755);
    mkfifo("books/FIFO62", 0644);
    spit("books/lower62", "x");
    const struct {
        const char* file;
        const char* line;  // the name, kind and what columns, blanks at the end dropped
    } want[] = {
        {"BADG62", "BADG  growth      not a data file (no data line)"},
        {"DIRG62", "DIRG  growth      Is a directory"},
        {"FIFO62", "FIFO  growth      not a regular file"},
        {"GRO 62", "GRO   growth"},
        {"TRIO61", "TRIO  statements  3 periods, quarterly"},
    };
    // A minute of its own for each file, set in local time.
    int minute = 10;
    for (const auto& w : want) {
        std::tm tm{};
        tm.tm_year = 2024 - 1900, tm.tm_mon = 1, tm.tm_mday = 29, tm.tm_hour = 13, tm.tm_min = minute++;
        tm.tm_isdst = -1;
        timespec t[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (std::string("books/") + w.file).c_str(), t, 0), 0) << w.file;
    }

    Ran r = korvanta("list books");
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string l;
    minute = 10;
    for (const auto& w : want) {
        SCOPED_TRACE(w.file);
        ASSERT_TRUE(std::getline(lines, l));
        ASSERT_GE(l.size(), 60u) << l;
        std::string left = l.substr(0, 48);
        EXPECT_EQ(left.erase(left.find_last_not_of(' ') + 1), w.line);
        struct stat sb;
        ASSERT_EQ(stat((std::string("books/") + w.file).c_str(), &sb), 0);
        EXPECT_EQ(l.substr(48), "  " + std::string(8 - std::to_string(sb.st_size).size(), ' ') +
                                    std::to_string(sb.st_size) + "  2024-02-29 13:" + std::to_string(minute++));
    }
    EXPECT_FALSE(std::getline(lines, l)) << l;
    EXPECT_EQ(korvanta("list books nodir").code, EXIT_USAGE);
    Ran none = korvanta("list nodir");
    EXPECT_EQ(none.code, EXIT_FILE);
    EXPECT_EQ(none.err, "korvanta: nodir: No such file or directory\n");
}

// -C DIR with no command: the screens run in DIR, whether given to
// korvanta or to the commands' program, so a file saved there lands in DIR
// and not where the program was started.
TEST(Cli, TheScreensRunInTheDirectoryOfC) {
    Scratch s;
    Ran none = korvanta("-C nodir");
    EXPECT_EQ(none.code, EXIT_DIR);
    EXPECT_EQ(none.err, "korvanta: nodir: No such file or directory\n");

    SKIP_WITHOUT_TMUX();
    // The pane passes no arguments; a shell between passes them and keeps
    // the program its child.
    for (const char* prog : {"\"$0\"", "\"$0\"-cli"}) {
        SCOPED_TRACE(prog);
        tmuxpane::Pane p;
        fs::create_directory(p.dir / "firm");
        ASSERT_TRUE(p.start("xterm-256color", {}, {"sh", "-c", std::string(prog) + " -C firm; exit $?"}));
        auto enter = [&](int times) { p.keys(std::vector<std::string>(times, "Enter")); };
        ASSERT_TRUE(tmuxpane::to_menu(p)) << p.screen();
        p.type("f");
        enter(1);
        ASSERT_TRUE(p.shows("Recall Data from a (F)ile or (I)nput Data")) << p.screen();
        p.type("i1a");
        ASSERT_TRUE(p.shows("ASSETS")) << p.screen();
        p.type("42");  // Cash
        enter(10);
        ASSERT_TRUE(p.shows("Any changes (Y/N)?")) << p.screen();
        p.type("n");
        ASSERT_TRUE(p.shows("LIABILITIES")) << p.screen();
        enter(9);
        ASSERT_TRUE(p.shows("Any changes (Y/N)?")) << p.screen();
        p.type("n");
        ASSERT_TRUE(p.shows("Short-Term Interest Rate")) << p.screen();
        enter(10);
        ASSERT_TRUE(p.shows("Any changes (Y/N)?")) << p.screen();
        p.type("n");
        ASSERT_TRUE(p.shows("Save to (C)urrent or (N)ew File or (D)isregard")) << p.screen();
        p.type("n");
        ASSERT_TRUE(p.shows("File Name")) << p.screen();
        p.type("cd");
        enter(1);
        ASSERT_TRUE(p.shows("Press any key to continue")) << p.screen();
        p.type(" ");
        ASSERT_TRUE(p.shows("Financials")) << p.screen();
        EXPECT_TRUE(p.quits());
        EXPECT_EQ(slurp(p.dir / "firm" / "CD  61").rfind("CD   FILE \r\n1|A|42      |", 0), 0u);
        EXPECT_FALSE(fs::exists(p.dir / "CD  61"));
    }
}
