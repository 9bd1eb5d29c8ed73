// The import of a book of 10 years and 100,000 transactions in each form
// import reads a book in, beside one of a year: its CPU and peak resident
// size from wait4. The books are made by bench/books.py.
#include "books.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int RUNS = 5;
constexpr double GOAL_CPU = 1.0;       // seconds for the 10-year book
constexpr long GOAL_GROWTH_KB = 4096;  // peak resident size, 10 years beside 1: flat
const char SECTION[] = "## Import of a book";

struct Use {
    bool ok = false;
    double cpu = 0;
    long maxrss = 0;
};

// One run of argv with its output thrown away, its standard input the
// file in where one is named; ok when it ends with 0 or 1 (written, with
// warnings).
Use run(const std::vector<std::string>& args, const std::string& in = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Use u;
    pid_t pid = fork();
    if (pid < 0) return u;
    if (pid == 0) {
        int fd = open("/dev/null", O_WRONLY);
        if (fd >= 0) dup2(fd, 1), dup2(fd, 2);
        int from = in.empty() ? -1 : open(in.c_str(), O_RDONLY);
        if (from >= 0) dup2(from, 0);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return u;
    auto sec = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
    u.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    u.cpu = sec(ru.ru_utime) + sec(ru.ru_stime);
    u.maxrss = ru.ru_maxrss;
    return u;
}

// Every file import wrote in dir, by name.
std::map<std::string, std::string> written(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "book.gnucash") {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            m[e.path().filename().string()] = s.str();
        }
    return m;
}

std::string strf(const char* fmt, double a, double b = 0, double c = 0) {
    char s[256];
    std::snprintf(s, sizeof s, fmt, a, b, c);
    return s;
}

std::string today() {
    char d[32];
    time_t t = time(nullptr);
    strftime(d, sizeof d, "%Y-%m-%d", localtime(&t));
    return d;
}

}  // namespace

bool bookbench(const char* binary, const char* source, const std::string& results) {
    std::printf("\n11. Import of a book of 10 years and 100,000 transactions, beside one of a year (median of %d)\n",
                RUNS);
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "kvbooks-XXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) return false;
    fs::path dir = tmpl;
    std::string script = std::string(source) + "/bench/books.py";
    bool ok = run({"/usr/bin/python3", script, dir, "check"}).ok &&
              run({"/usr/bin/python3", script, dir, "1", "10000", "y1"}).ok &&
              run({"/usr/bin/python3", script, dir, "10", "100000", "y10"}).ok;
    if (!ok) std::printf("   the books could not be made (GnuCash's Python bindings are needed)\n");
    // The books written here are read as the ones GnuCash's bindings wrote.
    std::map<std::string, std::string> first;
    for (const char* book : {"check-b", "check-g", "check-bx", "check-gx"}) {
        if (!ok) break;
        fs::path d = dir / book;
        fs::create_directory(d);
        fs::copy_file(dir / (std::string(book) + ".gnucash"), d / "book.gnucash");
        ok = run({binary, "-C", d, "import", "book.gnucash", "-n", "c"}).ok;
        std::map<std::string, std::string> w = written(d);
        if (first.empty()) first = w;
        ok = ok && !w.empty() && w == first;
        if (!ok) std::printf("   %s is not read as the bindings' book\n", book);
    }
    struct Form {
        const char* what;
        const char* suffix;
        bool piped;  // read from standard input
        Use use[2];  // 1 year, 10 years
    } forms[] = {{"GnuCash SQLite", ".gnucash", false, {}},
                 {"GnuCash XML, compressed", "-x.gnucash", false, {}},
                 {"ledger's posting list", ".csv", false, {}},
                 {"GnuCash SQLite, standard input", ".gnucash", true, {}},
                 {"GnuCash XML, standard input", "-x.gnucash", true, {}},
                 {"ledger's posting list, standard input", ".csv", true, {}}};
    std::string table =
        "| Book | Size, 10 years | CPU, 10 years | Peak resident, 10 years | Peak resident, 1 year | |\n"
        "|---|---|---|---|---|---|\n";
    bool met = true;
    for (Form& f : forms)
        for (int y = 0; y < 2 && ok; ++y) {
            std::string book = (dir / ((y ? "y10" : "y1") + std::string(f.suffix))).string();
            std::vector<double> cpu;
            for (int i = 0; i < RUNS && ok; ++i) {
                Use u = run(
                    {binary, "-C", dir, "import", f.piped ? "-" : book, "-n", "big", "--scale", "1000", "--replace"},
                    f.piped ? book : "");
                ok = u.ok;
                cpu.push_back(u.cpu);
                f.use[y].maxrss = std::max(f.use[y].maxrss, u.maxrss);
            }
            if (!ok) {
                std::printf("   import of %s did not end with 0 or 1\n", book.c_str());
                break;
            }
            std::sort(cpu.begin(), cpu.end());
            f.use[y].cpu = cpu[cpu.size() / 2];
            if (y == 0) continue;
            bool good = f.use[1].cpu < GOAL_CPU && f.use[1].maxrss - f.use[0].maxrss <= GOAL_GROWTH_KB;
            met = met && good;
            double mb = (double)fs::file_size(book) / 1e6;
            std::printf("   %-38s %6.1f MB  %6.3f s CPU  %6ld KiB (1 year: %ld KiB)  %s\n", f.what, mb, f.use[1].cpu,
                        f.use[1].maxrss, f.use[0].maxrss, good ? "met" : "NOT met");
            table += std::string("| ") + f.what + " | " + strf("%.1f MB", mb) + " | " + strf("%.3f s", f.use[1].cpu) +
                     " | " + std::to_string(f.use[1].maxrss) + " KiB | " + std::to_string(f.use[0].maxrss) + " KiB | " +
                     (good ? "met" : "NOT met") + " |\n";
        }
    fs::remove_all(dir, ec);
    if (!ok || results.empty()) return ok;
    std::string text;
    {
        std::ifstream in(results, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    // The section is this benchmark's own: it replaces the one before it.
    size_t at = text.find(SECTION);
    if (at != std::string::npos) {
        size_t next = text.find("\n## ", at + 1);
        text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    } else if (!text.empty() && text.back() != '\n') {
        text += "\n";
    }
    std::string section =
        std::string(SECTION) + "\n\n" + "Written by `make bench` on " + today() +
        " (kvbench's section 11; `kvbooks -o bench/RESULTS.md` runs it alone):\n"
        "`korvanta import BOOK -n big --scale 1000`, or `- < BOOK`, of a company's book of 10 years\n"
        "and 100,000 transactions (200,000 splits over five pairs of accounts), beside the same book's first\n"
        "year of 10,000 transactions; CPU (user + system, median of " +
        std::to_string(RUNS) +
        ") and peak resident size (the largest)\n"
        "from wait4. Goals: under 1 s of CPU, and a peak resident size that grows by no more than 4 MiB\n"
        "from 1 year to 10. GnuCash's bindings write the accounts; the transactions are written by\n"
        "bench/books.py in the bindings' own layout (sqlite3 rows, XML elements), and a book of 200\n"
        "transactions written both ways is checked to import to the same files first.\n\n" +
        table +
        "\nA book named by its path is read where it lies: SQLite through its page cache, the XML\n"
        "inflated and parsed a piece at a time, a posting list fed to libcsv a block at a time; the sums\n"
        "are kept per account and period, a posting list's only one transaction at a time. From standard\n"
        "input the XML and posting lists stream alike; an SQLite book is first copied to a temporary\n"
        "file, as SQLite reads only files (its copying is in the CPU figure).\n";
    if (at == std::string::npos) text += "\n" + section;
    else text.insert(at, section + (at < text.size() ? "\n" : ""));
    std::string tmp = results + ".tmp";
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    out.close();
    if (!out || std::rename(tmp.c_str(), results.c_str()) != 0) return false;
    std::printf("   %s\n", met ? "every goal met" : "a goal NOT met");
    return true;
}
