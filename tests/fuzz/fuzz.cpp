#include "fuzz.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/app.h"
#include "kit/kit.h"
#include "platform/virtual.h"

namespace fs = std::filesystem;

namespace {

std::string scratch;

void remove_scratch() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(ec), ec);
    if (!scratch.empty()) fs::remove_all(scratch, ec);
}

}  // namespace

void fuzz_scratch() {
    if (!scratch.empty()) return;
    std::string t = (fs::temp_directory_path() / "kvfuzzXXXXXX").string();
    FUZZ_CHECK(mkdtemp(t.data()) != nullptr);
    scratch = t;
    FUZZ_CHECK(chdir(scratch.c_str()) == 0);
    std::atexit(remove_scratch);
}

void fuzz_kit() {
    static bool started = false;
    if (started) return;
    started = true;
    vcon::install();
    kit_reset();
    app_reset();
    CLR_TONE = 0;
    TOP_LINE = 1;
    clr_scrn("");
    ERR_BEEP = 0;
}
