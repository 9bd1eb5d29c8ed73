// korvanta trend through the program: a company's history kept by import,
// its periods computed as the report computes them, growth, CAGR and the
// trailing twelve months worked out here, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/figures.h"
#include "model/further.h"
#include "report/cli.h"
#include "report/trend.h"
#include "support.h"

namespace {

using nlohmann::json;

// args is pasted into the command as written, so one string can carry several names and flags such
// as -m. A failed run is recorded but does not stop the caller, and output that does not parse
// comes back as a discarded value instead of throwing here.
json trendof(const std::string& args) {
    Ran r = korvanta("trend " + args + " -f json");
    EXPECT_EQ(r.code, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

// One figure of a company's trend over its periods (null as NaN).
std::vector<double> over(const json& company, const std::string& key) {
    std::vector<double> v;
    // NaN equals nothing, itself included, so a series holding a null fails a whole-vector
    // EXPECT_EQ. Compare in that way only figures defined in each period.
    for (const json& p : company["periods"]) v.push_back(p[key].is_null() ? NAN : p[key].get<double>());
    return v;
}

// The order of the periods is kept, so comparing with a list of labels checks their sorting as
// well as their presence.
std::vector<std::string> labels(const json& company) {
    std::vector<std::string> v;
    for (const json& p : company["periods"]) v.push_back(p["label"]);
    return v;
}

// The text ends inside the [lines] table, so a test that needs one more line, such as notes, can
// simply append it.
const char MAP[] =
    "[lines]\ncash = [\"cash\"]\ngrossale = [\"sales\"]\ngoodcost = [\"cost\"]\n"
    "commonst = [\"capital\"]\nretained = [\"retained\"]\n";

// The periods a ratio's or further figure's formula looks back at, through
// the figures and ratios it names.
int reach(const Code& code) {
    // Steps back add up along a chain of references, and the longest chain wins: a formula reading
    // the previous period of a figure that itself reads a previous period reaches 1 + 1 = 2.
    int most = 0;
    for (const Node& n : code) {
        // Nodes of other kinds add nothing to the reach.
        if (n.op != Node::REF && n.op != Node::ISLETTER) continue;
        int r = n.ref.when == When::prev ? 1 : 0;
        // The recursion has no guard of its own; it ends because no formula may name itself,
        // directly or through others.
        if (n.ref.src == Src::fig) r += reach(figcode(n.ref.index));
        if (n.ref.src == Src::ratio) r += reach(ratiocode(n.ref.index));
        most = std::max(most, r);
    }
    return most;
}
// Ratios are searched before the further figures. A key in neither table, a plain statement line
// for one, fails the test but lets it run on with a reach of 0.
int reach(const std::string& key) {
    for (int k = 0; k < 17; ++k)
        if (key == ratiofig[k].key) return reach(ratiocode(k));
    const std::vector<FigDef>& tb = figtable();
    for (size_t k = 0; k < tb.size(); ++k)
        if (key == tb[k].key) return reach(figcode((int)k));
    ADD_FAILURE() << key << ": no such figure";
    return 0;
}

// A statement table of the years given, cash growing by a tenth a year.
std::string table(int from, int to) {
    std::string head = "Account", bank = "cash", sales = "sales", cost = "cost", cap = "capital", ret = "retained";
    // Both end years are included and the columns run oldest first, so table(2025, 2025) gives a
    // single column.
    for (int y = from; y <= to; ++y) {
        // Amounts depend on the year alone, not on where the table starts: cash is 900 in 2019,
        // 1000 in 2020 and 1400 in 2024 in whichever table holds them. Tests that merge
        // overlapping files or compare separate imports rely on this.
        int c = 1000 + 100 * (y - 2020), s = 5000 + 500 * (y - 2020);
        head += "," + std::to_string(y);
        bank += "," + std::to_string(c);
        sales += "," + std::to_string(s);
        cost += "," + std::to_string(s / 2);
        cap += ",1000";
        // Retained is cash less the 1000 of capital, so the two sides balance in each year: 1400 =
        // 1000 + 400 in 2024, and 900 = 1000 - 100 in 2019.
        ret += "," + std::to_string(c - 1000);
    }
    return head + "\n" + bank + "\n" + sales + "\n" + cost + "\n" + cap + "\n" + ret + "\n";
}

}  // namespace

// ------------------------------------------------------------ history kept by import

TEST(TrendHistory, FiveYearsThenASixthMoveTheHistoryWithNothingLostOrDoubled) {
    Scratch s;
    spit("map.toml", MAP);
    spit("t5.csv", table(2020, 2024));
    Ran r = korvanta("import t5.csv -n co -m map.toml");
    ASSERT_EQ(r.code, 0) << r.err;
    // The data file has room for three periods, 2022 to 2024, which leaves 2020 and 2021 for the
    // history.
    EXPECT_NE(r.out.find("CO  61.history: 2 periods before the data file's\n"), std::string::npos) << r.out;
    // The file of facts holds the data file's period labels.
    EXPECT_EQ(s.files(), (std::vector<std::string>{"CO  61", "CO  61.history", "CO  61.toml", "map.toml", "t5.csv"}));
    json t = trendof("co")["companies"][0];
    EXPECT_EQ(labels(t), (std::vector<std::string>{"2020", "2021", "2022", "2023", "2024"}));
    EXPECT_EQ(t["present"], "2024");
    EXPECT_EQ(over(t, "cash"), (std::vector<double>{1000, 1100, 1200, 1300, 1400}));

    // The new source has the one column 2025, so the five older years must come from what the
    // first import stored.
    spit("t6.csv", table(2025, 2025));
    ASSERT_EQ(korvanta("import t6.csv -n co -m map.toml --replace").code, 0);
    t = trendof("co")["companies"][0];
    EXPECT_EQ(labels(t), (std::vector<std::string>{"2020", "2021", "2022", "2023", "2024", "2025"}));
    EXPECT_EQ(over(t, "cash"), (std::vector<double>{1000, 1100, 1200, 1300, 1400, 1500}));
    EXPECT_EQ(t["present"], "2025");
    // The screens' file holds the newest three; the history the three before.
    json made = json::parse(korvanta("report co -f json").out)["files"][0];
    EXPECT_EQ(made["periods"], 3);
    std::string h = slurp("CO  61.history");
    // Looking for the moved years and for the absence of the kept ones shows that no year is
    // stored in both files.
    for (const char* y : {"[2020]", "[2021]", "[2022]"}) EXPECT_NE(h.find(y), std::string::npos) << y;
    for (const char* y : {"[2023]", "[2024]", "[2025]"}) EXPECT_EQ(h.find(y), std::string::npos) << y;

    // The same source again changes nothing.
    ASSERT_EQ(korvanta("import t6.csv -n co -m map.toml --replace").code, 0);
    // 2025 is already the newest period and has to be matched by its label. Were it taken for a
    // new one, 2023 would be pushed into the history and the text would differ.
    EXPECT_EQ(slurp("CO  61.history"), h);
}

// Three periods fit the data file, so no history is written and the year labels have to come from
// period_labels in the .toml file.
TEST(TrendHistory, ADataFileOfThreePeriodsIsLabelledByYearFromItsFileOfFacts) {
    Scratch s;
    spit("map.toml", MAP);
    spit("t.csv", table(2022, 2024));
    ASSERT_EQ(korvanta("import t.csv -n co -m map.toml").code, 0);
    EXPECT_EQ(s.files(), (std::vector<std::string>{"CO  61", "CO  61.toml", "map.toml", "t.csv"}));  // no history
    spit("u.csv", table(2021, 2023));
    ASSERT_EQ(korvanta("import u.csv -n ol -m map.toml").code, 0);
    // The files cover 2022 to 2024 and 2021 to 2023. The two shared years agree in their figures,
    // so -m folds the six periods into four.
    json t = trendof("co ol -m")["companies"][0];
    EXPECT_EQ(labels(t), (std::vector<std::string>{"2021", "2022", "2023", "2024"}));
    EXPECT_EQ(over(t, "cash"), (std::vector<double>{1100, 1200, 1300, 1400}));
    // 2023 is the middle period of one file and the newest of the other, so a match shows that the
    // label is looked up, not a position.
    json c = json::parse(korvanta("compare co ol -p 2023 -f json").out);
    EXPECT_EQ(c["files"][0]["has_period"], true);
    EXPECT_EQ(c["files"][1]["has_period"], true);
    // 2021 lies before the oldest year of co, which has no history yet to find it in.
    json none = json::parse(korvanta("compare co -p 2021 -f json").out);
    EXPECT_EQ(none["files"][0]["has_period"], false);
    // A newer year then moves the oldest to the history under its year.
    spit("v.csv", table(2025, 2025));
    ASSERT_EQ(korvanta("import v.csv -n co -m map.toml --replace").code, 0);
    EXPECT_NE(slurp("CO  61.history").find("[2022]"), std::string::npos);
    // The labels are listed newest first, in contrast to the trend, which runs oldest first.
    EXPECT_NE(slurp("CO  61.toml").find("period_labels = [\"2025\", \"2024\", \"2023\"]"), std::string::npos);
}

TEST(TrendHistory, HledgerSixYearsGiveItsBalancesYearByYear) {
    if (on_path("hledger").empty()) GTEST_SKIP() << "no hledger";
    Scratch s;
    std::string j = "2019-01-01 capital\n    assets:current:bank  50000\n    equity:capital  -50000\n\n";
    // Sales run from 10000 to 17500 in steps of 1500 and rent from 2000 to 2500 in steps of 100,
    // so each year has its own amounts and a shifted column shows up.
    for (int i = 0; i < 6; ++i) {
        std::string y = std::to_string(2019 + i), sale = std::to_string(10000 + 1500 * i),
                    rent = std::to_string(2000 + 100 * i);
        j += y + "-03-01 sale\n    assets:current:bank  " + sale + "\n    revenues:sales  -" + sale + "\n\n";
        j += y + "-04-01 rent\n    expenses:rent  " + rent + "\n    assets:current:bank  -" + rent + "\n\n";
    }
    spit("co.journal", j);
    // The balance sheet supplies year-end balances and the income statement each year's flows.
    // Import takes the two CSV files together as one set of periods.
    ASSERT_EQ(
        shell("hledger -f co.journal bse -Y -O csv > bse.csv && hledger -f co.journal is -Y -O csv > is.csv").code, 0);
    Ran r = korvanta("import bse.csv is.csv -n co -m hledger --rates 6,7");
    ASSERT_EQ(r.code, 0) << r.err;
    json t = trendof("co")["companies"][0];
    ASSERT_EQ(t["periods"].size(), 6u);
    // Bank: 50000 and each year's sales less its rent, summed.
    std::vector<double> bank, sales;
    double b = 50000;
    for (int i = 0; i < 6; ++i) {
        // The balance carries over from year to year: 50000 + 10000 - 2000 = 58000 for 2019, then
        // 58000 + 11500 - 2100 = 67400 for 2020.
        b += 10000 + 1500 * i - (2000 + 100 * i);
        bank.push_back(b);
        sales.push_back(10000 + 1500 * i);
    }
    EXPECT_EQ(over(t, "cash"), bank);
    EXPECT_EQ(over(t, "grossale"), sales);
    // The bank account is the only asset in the journal, so total assets must equal it.
    EXPECT_EQ(over(t, "totalas"), bank);
    // Six years are five steps of growth, hence the fifth root: (17500 / 10000)^(1/5) - 1 is about
    // 0.118.
    EXPECT_NEAR(t["growth"]["grossale"]["cagr"].get<double>(), std::pow(17500.0 / 10000.0, 1.0 / 5) - 1, 1e-6);
    // The three-year rate starts three periods before the present one, at index 5 - 3 = 2, the
    // balance of 2021.
    EXPECT_NEAR(t["growth"]["cash"]["cagr3"].get<double>(), std::pow(bank[5] / bank[2], 1.0 / 3) - 1, 1e-6);
    EXPECT_NEAR(t["growth"]["cash"]["cagr5"].get<double>(), std::pow(bank[5] / bank[0], 1.0 / 5) - 1, 1e-6);
    // Change is the amount over the period before: 14500 in 2022 less 13000 in 2021.
    EXPECT_EQ(t["periods"][3]["change"]["grossale"], 1500);
}

// ------------------------------------------------------------ the computation

TEST(Trend, EachPeriodIsTheReportsComputationWithThePeriodBeforeFromTheHistory) {
    Scratch s;
    spit("map.toml", MAP);
    spit("t.csv", table(2019, 2024));
    ASSERT_EQ(korvanta("import t.csv -n co -m map.toml").code, 0);
    json t = trendof("co")["companies"][0];
    json made = json::parse(korvanta("report co -f json").out)["files"][0];
    std::set<std::string> keys;
    // The keys of one period are gathered so that an analysis figure absent from the trend is
    // reported as missing, before its value is looked up.
    for (auto it = t["periods"][0].begin(); it != t["periods"][0].end(); ++it) keys.insert(it.key());
    // The present year: every ratio and further figure as the report gives it.
    const json& now = t["periods"][5];
    int checked = 0;
    // A ratio the screens show as 0 for a zero divisor is undefined here.
    for (const json& ratio : made["ratios"]) {
        const json& v = now[ratio["key"].get<std::string>()];
        EXPECT_EQ(v.is_null() ? json(0) : v, ratio["value"][0]) << ratio["key"];
        ++checked;
    }
    for (const json& f : made["analysis"]) {
        const std::string key = f["key"];
        ASSERT_TRUE(keys.count(key)) << key;
        EXPECT_EQ(now[key], f["value"][0]) << key;
        ++checked;
    }
    // There are 17 ratios, so a count above that shows that analysis figures were compared too and
    // the loops did not pass on empty lists.
    EXPECT_GT(checked, 17);
    // A figure of the change the report cannot give for its oldest year
    // comes from the history's year before it.
    const json& y3 = t["periods"][3];
    // Index 3 is 2022, the oldest year in the data file. Its change of 1200 - 1100 = 100 needs the
    // 2021 balance, which is in the history.
    EXPECT_EQ(y3["chg_cash"], 100);
    EXPECT_NEAR(y3["chg_share_cash"].get<double>(), 100.0 / 1100, 1e-7);
    for (const json& f : made["analysis"]) {
        // The report lists values newest first and the trend oldest first, so the report's
        // value[1] and the trend's periods[4] are both 2023.
        if (f["key"] == "chg_share_cash") {
            EXPECT_EQ(t["periods"][4]["chg_share_cash"], f["value"][1]);
        }
    }
}

// Each year from 2021 on is imported again as the newest of a three-year company of its own. The
// report of that company is then the expected result for the same year within the long trend.
TEST(Trend, EveryPeriodIsThePresentYearOfAReportOfItAndTheTwoBefore) {
    Scratch s;
    spit("map.toml", MAP);
    spit("t.csv", table(2019, 2024));
    ASSERT_EQ(korvanta("import t.csv -n co -m map.toml").code, 0);
    json t = trendof("co")["companies"][0];
    // Not only the report's present year but every period has both periods
    // behind it: a signal of the change of a figure over the period before
    // (ROA on opening assets) is defined from the third year on.
    for (int y = 2021; y <= 2024; ++y) {
        std::string name = "y" + std::to_string(y % 100);
        spit(name + ".csv", table(y - 2, y));
        ASSERT_EQ(korvanta("import " + name + ".csv -n " + name + " -m map.toml").code, 0);
        json made = json::parse(korvanta("report " + name + " -f json").out)["files"][0];
        // The trend starts in 2019, so a year's index is its distance from there: 2021 is at 2.
        // The label check below stops the test if that ever shifts.
        const json& p = t["periods"][(size_t)(y - 2019)];
        ASSERT_EQ(p["label"], std::to_string(y));
        for (const json& f : made["analysis"])
            EXPECT_EQ(p[f["key"].get<std::string>()], f["value"][0]) << y << f["key"];
        // Two nulls compare equal in the loop above, so it would pass if both sides lost this
        // figure. This check demands a real value.
        EXPECT_FALSE(p["piotroski_f_droa"].is_null()) << y;
    }
}

// The rate is (end / start)^(1 / years) - 1. Two negative amounts still give a positive quotient,
// so -100 to -121 over two years is 1.21^(1/2) - 1 = 0.1, as for the positive pair. No years at
// all is undefined as well.
TEST(Trend, CagrIsUndefinedWhereAStartOrEndIsZeroOrOfTheOtherSign) {
    const float nan = NAN;
    struct Case {
        std::vector<float> v;
        double years;
        double want;  // NaN: undefined
    } cases[] = {
        {{100, 121}, 2, 0.1},  {{-100, -121}, 2, 0.1}, {{0, 121}, 2, NAN},   {{100, 0}, 2, NAN},
        {{-100, 121}, 2, NAN}, {{100, nan}, 2, NAN},   {{100, 121}, 0, NAN},
    };
    for (const Case& c : cases) {
        // The 0 and 1 are the positions of the start and the end within the vector.
        float got = cagrof(c.v, 0, 1, c.years);
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << c.v[0] << " " << c.v[1];
        else EXPECT_NEAR(got, c.want, 1e-6);
    }
    // A negative start position gives NaN, without reading before the vector.
    EXPECT_TRUE(std::isnan(cagrof({1, 2}, -1, 1, 3)));
}

TEST(Trend, QuarterlyFiguresGetTheTrailingTwelveMonths) {
    Scratch s;
    spit("map.toml", MAP);
    // Eight quarters; sales and cost change each quarter, cash is a balance.
    std::string head = "Account", bank = "cash", sales = "sales", cost = "cost", cap = "capital", ret = "retained";
    // The last four quarters make up the trailing twelve months, and the first four, summed apart,
    // are the twelve months they are compared with.
    double sum = 0, sumcost = 0, sumbefore = 0;
    for (int q = 0; q < 8; ++q) {
        // Sales grow with the square of q, so no other run of four quarters has the same sum: the
        // last four give 1800 + 2250 + 2800 + 3450 = 10300, the first four 4700.
        int c = 100 + 10 * q, sl = 1000 + 50 * q * q, cs = 400 + 7 * q;
        // Four quarters go to a year: q = 5 gives 2023 + 5 / 4 = 2024 and 5 % 4 = 1, so the label
        // is 2024-06-30.
        head += "," + std::to_string(2023 + q / 4) + "-" +
                (q % 4 < 1   ? "03"
                 : q % 4 < 2 ? "06"
                 : q % 4 < 3 ? "09"
                             : "12") +
                "-30";
        bank += "," + std::to_string(c);
        sales += "," + std::to_string(sl);
        cost += "," + std::to_string(cs);
        cap += ",100";
        ret += "," + std::to_string(c - 100);
        if (q >= 4) sum += sl, sumcost += cs;
        else sumbefore += sl;
    }
    spit("q.csv", head + "\n" + bank + "\n" + sales + "\n" + cost + "\n" + cap + "\n" + ret + "\n");
    ASSERT_EQ(korvanta("import q.csv -n qq -m map.toml --kind Q").code, 0);
    json t = trendof("qq")["companies"][0];
    // Eight quarters and the added TTM column, which comes last.
    ASSERT_EQ(t["periods"].size(), 9u);
    const json& ttm = t["periods"][8];
    EXPECT_EQ(ttm["label"], "TTM");
    EXPECT_EQ(ttm["ttm"], true);
    EXPECT_EQ(ttm["grossale"], sum);
    EXPECT_EQ(ttm["goodcost"], sumcost);
    EXPECT_EQ(ttm["cash"], 170);  // the latest balance
    EXPECT_EQ(ttm["margross"], sum - sumcost);
    // Its ratios are a year's, not annualised again; a quarter's are.
    EXPECT_NEAR(ttm["return_on_assets"].get<double>(), ttm["earnaft"].get<double>() / 170, 1e-4);
    const json& q8 = t["periods"][7];
    EXPECT_NEAR(q8["return_on_assets"].get<double>(), q8["earnaft"].get<double>() * 4 / 170, 1e-4);
    // The change figures compare with the twelve months before.
    bool compared = false;
    // The key of the change figure is not fixed here. Any other key containing grossale will do if
    // its value is the difference of the two sums, 10300 - 4700 = 5600.
    for (auto it = ttm.begin(); it != ttm.end(); ++it)
        if (it.key().find("grossale") != std::string::npos && it.key() != "grossale" && it.value().is_number() &&
            std::fabs(it.value().get<double>() - (sum - sumbefore)) < 0.5)
            compared = true;
    EXPECT_TRUE(compared);
    // An annual company has none.
    spit("t.csv", table(2019, 2024));
    ASSERT_EQ(korvanta("import t.csv -n an -m map.toml").code, 0);
    json annual = trendof("an");
    for (const json& p : annual["companies"][0]["periods"]) EXPECT_NE(p["label"], "TTM");
}

// ------------------------------------------------------------ files merged, formats, refusals

TEST(Trend, FilesOfOneCompanyMergeByLabelAndAPeriodOfOtherFiguresIsRefused) {
    Scratch s;
    spit("map.toml", MAP);
    // The files share 2021 to 2023 with equal figures, so ten periods merge into seven and none is
    // in conflict.
    spit("a.csv", table(2019, 2023));
    spit("b.csv", table(2021, 2025));
    ASSERT_EQ(korvanta("import a.csv -n a -m map.toml").code, 0);
    ASSERT_EQ(korvanta("import b.csv -n b -m map.toml").code, 0);
    json t = trendof("-m a b")["companies"];
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(labels(t[0]), (std::vector<std::string>{"2019", "2020", "2021", "2022", "2023", "2024", "2025"}));
    EXPECT_EQ(t[0]["present"], "2025");
    // Without -m each is a company of its own.
    EXPECT_EQ(trendof("a b")["companies"].size(), 2u);

    // Four years, so that import keeps their labels in a history.
    std::string c = table(2019, 2022);
    // Cash and retained of 2022 both go up by one, so the statement still balances at 1201 = 1000
    // + 201 and the disagreement with the other file is the only thing wrong. Each replacement
    // keeps its length, so neither moves the other's position.
    c.replace(c.find(",1200"), 5, ",1201").replace(c.find(",200"), 4, ",201");
    spit("c.csv", c);
    ASSERT_EQ(korvanta("import c.csv -n c -m map.toml").code, 0);
    Ran r = korvanta("trend -m a c -o out.txt");
    EXPECT_EQ(r.code, EXIT_FILE);
    // Retained differs too, but the refusal names one figure on one line, with the files in the
    // order given.
    EXPECT_EQ(r.err, "korvanta: period \"2022\": Cash is 1200 in A   61, 1201 in C   61\n");
    EXPECT_EQ(r.out, "");
    // The refusal must come before the output is opened, or an empty file would be left behind.
    EXPECT_FALSE(fs::exists("out.txt"));
}

TEST(Trend, AHistoryThatDoesNotReadIsRefusedInOneLine) {
    const struct {
        // A std::string, because the last case contains a NUL byte that would end a C string. Its
        // length of 16 is 7 for the heading line, 8 for "cash = 1" and 1 for the NUL.
        std::string history;
        const char* why;
    } cases[] = {
        {"[2019]\ncahs = 1\n", "line 2: \"cahs\" is no statement line"},
        {"[2019]\ncash = 1234567890\n", "line 2: cash: \"1234567890\" is longer than 9 characters"},
        {"[2019]\ncash = 1\ncash = 2\n", "line 3: cash twice in period \"2019\""},
        {"[2019]\n[2019]\n", "line 2: period \"2019\" twice"},
        {"cash = 1\n", "line 1: \"cash\" before the first period (present, year2 or year3)"},
        {"# fine\n\n[2019\n", "line 3: a period's heading is [LABEL]"},
        {"[]\n", "line 1: \"\" is not a period's label"},
        {"[2019]\njust words\n", "line 2: neither [LABEL] nor NAME = TEXT"},
        {std::string("[2019]\ncash = 1\0\n", 16), "line 2: a NUL byte; not a history"},
    };
    for (const auto& c : cases) {
        Scratch s;
        spit("map.toml", MAP);
        // Three years leave no history behind, so the text written below is the only history the
        // program can meet.
        spit("t.csv", table(2022, 2024));
        ASSERT_EQ(korvanta("import t.csv -n co -m map.toml").code, 0);
        spit("CO  61.history", c.history);
        // Listed after the history is planted, so that an out.csv or any other leftover of the
        // refused commands shows as a difference.
        std::vector<std::string> before = s.files();
        Ran r = korvanta("trend co -o out.csv");
        EXPECT_EQ(r.code, EXIT_FILE) << c.history;
        EXPECT_EQ(r.err, std::string("korvanta: CO  61.history: ") + c.why + "\n");
        EXPECT_EQ(s.files(), before);
        // import refuses it too, and leaves both files as they were.
        std::string data = slurp("CO  61");
        r = korvanta("import t.csv -n co -m map.toml --replace");
        EXPECT_EQ(r.code, EXIT_FILE);
        EXPECT_EQ(r.err, std::string("korvanta: CO  61.history: ") + c.why + "\n");
        EXPECT_EQ(slurp("CO  61"), data);
        EXPECT_EQ(s.files(), before);
    }
}

TEST(Trend, TextAndCsvCarryTheSameFigures) {
    Scratch s;
    spit("map.toml", MAP);
    spit("t.csv", table(2019, 2024));
    ASSERT_EQ(korvanta("import t.csv -n co -m map.toml").code, 0);
    Ran text = korvanta("trend co");
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("present year 2024"), std::string::npos);
    EXPECT_NE(text.out.find("  Cash  "), std::string::npos);
    size_t at = text.out.find("  Cash  ");
    // Cuts out the one row and splits it at white space. This works because the label is a single
    // word; a label of two words would add an element.
    std::istringstream line(text.out.substr(at, text.out.find('\n', at) - at));
    std::vector<std::string> words{std::istream_iterator<std::string>(line), {}};
    // (1400/900)^(1/5) - 1 over the whole span and the last five years, (1400/1100)^(1/3) - 1 over three.
    EXPECT_EQ(words, (std::vector<std::string>{"Cash", "900", "1000", "1100", "1200", "1300", "1400", "9.24%", "8.37%",
                                               "9.24%"}));
    // With no -f the format follows the name's last ending, here .csv.
    Ran csv = korvanta("trend co -o t.out.csv");
    ASSERT_EQ(csv.code, 0) << csv.err;
    std::string c = slurp("t.out.csv");
    // Rows end in CR LF, so a cut at the line feed leaves the carriage return on the heading.
    EXPECT_EQ(c.substr(0, c.find('\n')), "file,period,key,label,unit,value,change,cagr,cagr3,cagr5\r");
    EXPECT_NE(c.find("CO  61,2024,cash,Cash,amount,1400,100,0.09238"), std::string::npos);
    // The oldest year has nothing before it, so its change field is empty rather than 0.
    EXPECT_NE(c.find("CO  61,2019,cash,Cash,amount,900,,"), std::string::npos);
    // No output is written over a history, whether or not it exists yet.
    for (const char* out : {"CO  61.history", "NEW 61.history"}) {
        Ran r = korvanta(std::string("report co -o ") + shell_word(out));
        EXPECT_EQ(r.code, EXIT_OUTPUT);
        EXPECT_EQ(r.err, std::string("korvanta: ") + out + ": a history's name; only import writes one\n");
    }
    EXPECT_FALSE(fs::exists("NEW 61.history"));
    Ran wrong = korvanta("trend co -f xml");
    EXPECT_EQ(wrong.code, EXIT_USAGE);
    EXPECT_EQ(korvanta("trend").code, EXIT_USAGE);
}

TEST(Trend, CompareByLabelTakesEachFilesPeriodOfThatLabelFromItsHistoryToo) {
    Scratch s;
    spit("map.toml", MAP);
    spit("a.csv", table(2019, 2023));
    spit("b.csv", table(2021, 2025));
    ASSERT_EQ(korvanta("import a.csv -n a -m map.toml").code, 0);
    ASSERT_EQ(korvanta("import b.csv -n b -m map.toml --kind M").code, 0);  // its ratios annualised: not a's
    json bylabel = json::parse(korvanta("compare a b -p 2022 -f json").out);
    // A single digit counts periods from the newest, so 2 is the year 2022 in a file that ends
    // with 2023.
    json year2 = json::parse(korvanta("compare a -p 2 -f json").out);
    json trend = trendof("b")["companies"][0], trenda = trendof("a")["companies"][0];
    EXPECT_EQ(bylabel["period"], "2022");
    ASSERT_EQ(bylabel["rows"].size(), year2["rows"].size());
    int further = 0;
    for (size_t i = 0; i < bylabel["rows"].size(); ++i) {
        const json& row = bylabel["rows"][i];
        const std::string key = row["key"];
        // a's 2022 is its Year 2, which its data file gives with only 2021
        // behind it: a figure that looks two periods back has 2020 from the
        // history by label only.
        if (reach(key) < 2) EXPECT_EQ(row["value"][0], year2["rows"][i]["value"][0]) << key;
        else further += row["value"][0] != year2["rows"][i]["value"][0];
        // The same year sits at different places in the two trends: index 3 counted from 2019 for
        // a, index 1 counted from 2021 for b.
        EXPECT_EQ(row["value"][0], trenda["periods"][3][key]) << key;
        EXPECT_EQ(row["value"][1], trend["periods"][1][key]) << key;
    }
    EXPECT_GT(further, 0);
    // A label a file lacks is its "no period"; a digit but 1 to 3 is still refused.
    json none = json::parse(korvanta("compare a b -p 2019 -f json").out);
    // The first file has 2019 in its history, while the second begins in 2021.
    EXPECT_EQ(none["files"][0]["has_period"], true);
    EXPECT_EQ(none["files"][1]["has_period"], false);
    EXPECT_EQ(korvanta("compare a -p 4").code, EXIT_USAGE);
}

TEST(Trend, PageHasALineChartPerFigureWithThePresentMarkedAndGapsWhereUndefined) {
    Scratch s;
    spit("map.toml", std::string(MAP) + "notes = [\"debt\"]\n");
    // No short-term debt in 2021: the current ratio is undefined there only.
    spit("t.csv", "Account,2019,2020,2021,2022,2023\ncash,10,20,30,40,50\ndebt,5,5,0,5,5\ncapital,5,15,30,35,45\n");
    ASSERT_EQ(korvanta("import t.csv -n co -m map.toml").code, 0);
    Ran r = korvanta("trend co -o co.html");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string page = slurp("co.html");
    json t = trendof("co")["companies"][0];
    size_t rows = t["periods"][0].size() - 3;  // but label, ttm and change
    // Each figure gets a chart and each chart one mark for the present, even where some of its
    // values are undefined.
    EXPECT_EQ(occurrences(page, "<figure>"), (int)rows);
    EXPECT_EQ(occurrences(page, "class=\"present\""), (int)rows);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    size_t at = page.find("<figcaption>Current Ratio</figcaption>");
    ASSERT_NE(at, std::string::npos);
    // Only the part up to the end of this one figure is kept, so that the counts below do not take
    // in other charts.
    std::string fig = page.substr(at, page.find("</figure>", at) - at);
    EXPECT_EQ(occurrences(fig, "<polyline"), 2) << fig;  // 2019-2020 and 2022-2023
    // One circle for each defined year, none for 2021. The ratios are 10/5, 20/5, 40/5 and 50/5,
    // so 2022 is titled 8.00.
    EXPECT_EQ(occurrences(fig, "<circle"), 4);
    EXPECT_NE(fig.find("<title>2022: 8.00</title>"), std::string::npos) << fig;
}

namespace {

// The Trend sheet of a workbook as LibreOffice recomputes it (forced on
// load), as rows of cells.
std::vector<std::vector<std::string>> recomputed(const std::string& xlsx) {
    std::string soffice = on_path("soffice");
    // A missing soffice fails the test, where a missing hledger skips its own. The empty result
    // then stops the caller at its check of the row count.
    if (soffice.empty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not on PATH: scripts/setup.sh installs libreoffice-calc-nogui";
        return {};
    }
    fs::path prof = fs::absolute("lo-profile");
    fs::create_directories(prof / "user");
    // Without this setting LibreOffice may show the results stored in the workbook, and the
    // program's numbers would be compared with themselves instead of with its formulas.
    spit(prof / "user" / "registrymodifications.xcu",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
         "oor:op=\"fuse\"><value>0</value></prop></item>\n</oor:items>\n");
    // A soffice that hangs is stopped after 120 seconds and killed 5 seconds later if it is still
    // there.
    Ran r = shell("timeout -k 5 120 " + shell_word(soffice) + " -env:UserInstallation=file://" + prof.string() +
                  " --headless --norestore --nologo --convert-to "
                  "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' --outdir csv " +
                  shell_word(xlsx));
    // Each sheet goes to a file named from the workbook and the sheet, so co.xlsx gives
    // csv/co-Trend.csv.
    std::string csv = slurp(fs::path("csv") / (fs::path(xlsx).stem().string() + "-Trend.csv"));
    EXPECT_FALSE(csv.empty()) << r.out << r.err;
    // Starts with one open row and opens another after each line feed, so a file that ends in a
    // line feed leaves an empty last row. Callers have to pass over it.
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        // A doubled quote inside a quoted cell stands for one quote. It has to be tested before
        // the plain quote, which would otherwise close the cell.
        if (quoted && c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') cell += c, ++i;
        else if (c == '"') quoted = !quoted;
        else if (!quoted && c == ',') rows.back().push_back(cell), cell.clear();
        else if (!quoted && c == '\n') rows.back().push_back(cell), cell.clear(), rows.emplace_back();
        else if (c != '\r') cell += c;
    }
    return rows;
}

// A recomputed cell's value; a percentage as its fraction.
double cellnum(const std::string& s) {
    // "9.24%" becomes 0.0924, the unit the JSON uses. An empty cell reads as 0, so emptiness has
    // to be checked on the text.
    double v = std::strtod(s.c_str(), nullptr);
    return !s.empty() && s.back() == '%' ? v / 100 : v;
}

}  // namespace

TEST(Trend, WorkbookRecomputesEveryFigureGrowthAndCagrFromTheStatementCells) {
    Scratch s;
    spit("map.toml", std::string(MAP) + "notes = [\"debt\"]\n");
    spit("t.csv",
         "Account,2019,2020,2021,2022,2023,2024\ncash,10,20,30,40,50,64\ndebt,5,5,0,5,5,4\n"
         "sales,100,120,90,150,160,170\ncost,50,60,45,70,80,90\ncapital,5,15,30,35,45,60\n");
    ASSERT_LE(korvanta("import t.csv -n co -m map.toml").code, 1);
    Ran r = korvanta("trend co -o co.xlsx");
    ASSERT_EQ(r.code, 0) << r.err;
    json t = trendof("co")["companies"][0];
    auto rows = recomputed("co.xlsx");
    // Must be an ASSERT: a failed conversion gives too few rows, and rows[1] below would be out of
    // range.
    ASSERT_GT(rows.size(), 4u);
    // Column 1 holds the key, columns 2 to 7 the six periods and column 8 the growth rate over the
    // whole span. The heading is checked first, so that shifted columns are noticed here.
    ASSERT_EQ(rows[1][2], "2019");
    int compared = 0, cagrs = 0;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // Passes over headings, blank rows and rows too short for six periods. A key is entered in
        // seen only once it is known to be a figure, and a later row with the same key is left
        // out.
        if (row.size() < 8 || row[1].empty() || !t["periods"][0].contains(row[1]) || !seen.insert(row[1]).second ||
            row[1] == "altman_zone")  // shown by its name
            continue;
        for (int p = 0; p < 6; ++p) {
            const json& want = t["periods"][p][row[1]];
            const std::string& got = row[2 + (size_t)p];
            if (want.is_null() || !want.is_number()) {
                // An undefined value has to be an empty cell, not a 0 or an error text. A value
                // that is text is not compared.
                EXPECT_TRUE(got.empty() || !want.is_null()) << row[1] << " " << p << ": " << got;
                continue;
            }
            // The tolerance grows with the value: close to 0 it is 0.0001, for 170 it is 0.0001 *
            // 171, about 0.017.
            EXPECT_NEAR(cellnum(got), want.get<double>(), 1e-4 * (1 + std::fabs(want.get<double>())))
                << row[1] << " period " << p;
            ++compared;
        }
        if (t["growth"].contains(row[1])) {
            const json& g = t["growth"][row[1]]["cagr"];
            if (g.is_null()) {
                // A rate that is undefined in the JSON must be blank in the sheet too.
                EXPECT_EQ(row[8], "") << row[1];
            } else {
                EXPECT_NEAR(cellnum(row[8]), g.get<double>(), 1e-5) << row[1];
                ++cagrs;
            }
        }
    }
    // The lower bounds keep the test from passing when the filter above drops nearly everything:
    // more than 500 comparisons at six a row take at least 84 rows.
    EXPECT_GT(compared, 500);
    EXPECT_GT(cagrs, 5);
}
