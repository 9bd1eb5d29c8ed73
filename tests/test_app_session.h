// Whole sessions of the program on the virtual console: key scripts,
// checkpoints on the screen, and a scratch directory for the data files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace session {

namespace fs = std::filesystem;

// A scratch directory, the current directory while it lives.
struct Scratch {
    fs::path old = fs::current_path();
    fs::path dir;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "kvappXXXXXX").string();
        if (!mkdtemp(t.data())) ADD_FAILURE() << "no scratch directory";
        dir = t;
        fs::current_path(dir);
    }
    ~Scratch() {
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

inline std::string slurp(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void spit(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
}

inline std::string fixture(const char* name) {
    return slurp(std::string(KV_SOURCE_DIR "/tests/fixtures/") + name);
}

// Extended keys as the byte pairs the console delivers.
const std::string F10{'\0', (char)SC_F10};
const std::string ALTX{'\0', (char)SC_ALT_X};

// The start-up pause of the kit takes a waiting key, the title screen the
// next; then the menu bar is up.
const std::string START = "  ";
const std::string FINANCIALS = "f\r";

// An amount field (8 wide): a text shorter than the field is ended with
// Enter, a full one ends the field by itself; "" keeps the text shown.
inline std::string fld(const std::string& s, size_t len = 8) {
    return s.size() >= len ? s.substr(0, len) : s + "\r";
}

// A checkpoint: called when the program waits for a key and the keys typed
// so far are used up; it looks at the screen and types the next keys.
using Stage = std::function<void()>;

// Runs the program with these keys, then the stages in turn; returns the
// exit code (CON_EXIT_EOF when the keys ran out). Error beeps are silenced
// so that no typed-ahead key is lost to their pause.
inline int play(const std::string& keys, std::vector<Stage> stages = {}) {
    ERR_BEEP = 0;
    vcon::type(keys);
    size_t next = 0;
    vcon::state().feed = [&] {
        if (next >= stages.size()) return false;
        stages[next++]();
        return true;
    };
    int code = vcon::run([] { app_main(); });
    vcon::state().feed = nullptr;
    return code;
}

// Screen text with its trailing blanks removed.
inline std::string trimmed(int r, int c, int n) {
    std::string s = vcon::text(r, c, n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The statement lines in the order the screens offer them.
inline std::vector<LineItem*> assets_order() {
    return {&cash, &marksec, &accrec, &doubtacc, &inventory, &prepaidex, &other, &proppleq, &accdep, &invsub};
}
inline std::vector<LineItem*> liabilities_order() {
    return {&notes, &curldeb, &accountpay, &accrued, &liother, &longdebt, &othlong, &commonst, &retained};
}
inline std::vector<LineItem*> income_order() {
    return {&grossale, &goodcost, &operate, &otherex, &deprec, &intexpen, &inctax, &divcash};
}

// The keys of one entry pass over lines, each offered for `periods`
// periods: text(line, period) is typed into its field ("" keeps it).
inline std::string pass(const std::vector<LineItem*>& lines, int periods,
                        const std::function<std::string(LineItem*, int)>& text) {
    std::string k;
    for (LineItem* li : lines)
        for (int t = 0; t < periods; ++t) k += fld(text(li, t));
    return k;
}

inline std::string keep(const std::vector<LineItem*>& lines, int periods) {
    return pass(lines, periods, [](LineItem*, int) { return std::string(); });
}

}  // namespace session
