// The commands of the real binary: report, check and list in a scratch
// directory, their formats, their exit codes and their output files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli.h"
#include "support.h"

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
    EXPECT_NE(r.out.find("\r\nTRIO61,ASSETS,Cash,1000,2000,0,,\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("\r\nONE 61,ASSETS,Cash,0,,,,\r\n"), std::string::npos);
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
    EXPECT_EQ(csv.rfind("file,section,label,1,2,3,4,5\r\n", 0), 0u);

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
    EXPECT_TRUE(f["statements"][0]["value"][0].is_null());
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
}
