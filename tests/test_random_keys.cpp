// The whole program under a long run of random keys, drawn from every key
// code: plain bytes 1 to 255 and 0 with every scan code. One key in four is
// instead an answer, a digit or Enter or Esc, so that the run gets past the
// help windows (which wait for Esc) and into every screen. Alt-X and
// Ctrl-Break are always answered n, so only F10 at the menu bar ends a run;
// the program is then started again, as a new process would be. After every
// key the window stack and its save pool must be sound, and no file may
// appear outside the scratch directory. The seed is fixed, so that a run can
// be repeated; KV_RANDOM_KEYS and KV_RANDOM_SEED choose another count or
// seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>

#include "support.h"

namespace {

constexpr uint64_t DEFAULT_SEED = 0x4B56524B31ull;
constexpr long DEFAULT_KEYS = 1000000;
// The exit code with which a broken state stops the run.
constexpr int BROKEN = -1000;

struct KeyRun {
    uint64_t seed = DEFAULT_SEED;
    std::mt19937_64 rng;
    long want = DEFAULT_KEYS;
    long drawn = 0;
    std::deque<std::string> recent;  // the last keys, for the report
    std::string broken;

    void draw() {
        uint64_t r = rng();
        std::string k;
        if ((r & 3) == 3) {
            static const char answers[] = "\r\x1b\ryYnNfFiIsScCdDgGrRaApPmMqQ0123456789 .-";
            k.push_back(answers[(r >> 8) % (sizeof answers - 1)]);
        } else if (r & 4) {
            k.push_back((char)(1 + (r >> 8) % 255));
        } else {
            uint8_t scan = (uint8_t)(r >> 8);
            k = {'\0', (char)scan};
            if (scan == SC_ALT_X || scan == 0) k.push_back('n');  // Alt-X, Ctrl-Break: no
        }
        for (char c : k) vcon::key((uint8_t)c);
        ++drawn;
        char name[16];
        std::snprintf(name, sizeof name, k[0] ? "%d" : "0,%d", (uint8_t)k[k[0] ? 0 : 1]);
        recent.push_back(name);
        if (recent.size() > 40) recent.pop_front();
    }

    // A fresh program with the key feeder and the check after every key.
    int start() {
        fresh();
        vcon::State& st = vcon::state();
        st.feed = [this] {
            if (drawn >= want) return false;
            draw();
            return true;
        };
        st.on_key = [this] {
            const char* bad = kit_check();
            std::string why = bad ? bad : "";
            if (why.empty()) return;
            broken = why;
            throw vcon::Exit{BROKEN};
        };
        return vcon::run([] { app_main(); });
    }

    std::string last_keys() const {
        std::string s;
        for (auto& k : recent) s += k + " ";
        return s;
    }
};

}  // namespace

TEST(RandomKeys, TheProgramStaysSound) {
    KeyRun run;
    if (const char* n = std::getenv("KV_RANDOM_KEYS")) run.want = std::atol(n);
    if (const char* s = std::getenv("KV_RANDOM_SEED")) run.seed = std::strtoull(s, nullptr, 0);
    run.rng.seed(run.seed);

    Scratch outer("kvkeys");
    fs::path work = outer.dir / "work";
    fs::create_directory(work);
    std::vector<std::string> before = outer.files();
    fs::current_path(work);

    auto t0 = std::chrono::steady_clock::now();
    long runs = 0;
    int code = 0;
    while (run.drawn < run.want) {
        ++runs;
        code = run.start();
        if (code == BROKEN) break;
        // F10 at the menu bar ends with 0; the keys running out ends the last run.
        if (code != 0 && code != CON_EXIT_EOF) break;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("random keys: %ld keys, seed %#llx, %ld program runs, %.1f s\n", run.drawn,
                (unsigned long long)run.seed, runs, secs);

    EXPECT_NE(code, BROKEN) << run.broken << " after key " << run.drawn << "; last keys: " << run.last_keys();
    EXPECT_TRUE(code == 0 || code == CON_EXIT_EOF)
        << "the program ended with " << code << " after key " << run.drawn << "; last keys: " << run.last_keys();
    EXPECT_EQ(run.drawn, run.want);

    EXPECT_EQ(outer.files(), before) << "a file appeared outside the scratch directory";
}
