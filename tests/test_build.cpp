// What the build promises beyond the behaviour: each layer includes only
// the layers below it, and the interactive program loads no library it can
// do without.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

// The layers, and for each the layers whose headers its files may
// include: the model sees only the platform, the interactive program the
// kit and the model, the commands only the model, import the model and
// the few headers of the commands it needs: no writer and no command.
struct Layer {
    const char* name;
    std::vector<std::string> sees;
    std::vector<std::string> headers = {};  // of layers it does not see
};
const Layer LAYERS[] = {
    {"platform", {"platform"}},
    {"kit", {"platform", "kit"}},
    {"model", {"platform", "model"}},
    {"app", {"platform", "kit", "model", "app"}},
    {"report", {"platform", "model", "report"}},
    {"import", {"platform", "model", "import"}, {"report/exits.h", "report/shown.h", "report/modapi.h"}},
};

// The layer's name of a file, or "" for a file of no layer.
std::string layer_of(const fs::path& root, const fs::path& file) {
    fs::path rel = fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(root));
    std::string top = rel.empty() ? "" : rel.begin()->string();
    for (const Layer& l : LAYERS)
        if (top == l.name) return top;
    return "";
}

// Every include in root's layers of a header of a layer the file may not
// see: "file: header" lines. A quoted name is looked for beside the file
// first, then from the root, as the compiler does.
std::vector<std::string> layer_faults(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::vector<std::string> faults;
    for (const Layer& layer : LAYERS) {
        fs::path dir = root / layer.name;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path());
            std::smatch m;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, m, include)) continue;
                fs::path beside = e.path().parent_path() / m[1].str(), from_root = root / m[1].str();
                fs::path found = fs::exists(beside) ? beside : from_root;
                std::string to = fs::exists(found) ? layer_of(root, found) : "";
                std::string header =
                    fs::weakly_canonical(found).lexically_relative(fs::weakly_canonical(root)).generic_string();
                if (!to.empty() && std::find(layer.sees.begin(), layer.sees.end(), to) == layer.sees.end() &&
                    std::find(layer.headers.begin(), layer.headers.end(), header) == layer.headers.end())
                    faults.push_back(e.path().lexically_relative(root).string() + ": " + m[1].str());
            }
        }
    }
    return faults;
}

// The global functions and variables a program or library defines, as
// nm names them (weak ones, the inline functions every user of a header
// gets, left out).
std::set<std::string> defined(const char* file) {
    int rc = -1;
    std::string out = run({"nm", "-C", "--defined-only", "--format=posix", file}, &rc);
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // "name type [value [size]]"; a demangled name may hold blanks. A
        // function is known by its name without its parameters.
        static const std::regex entry(R"(^(.+?) ([TDBR])( [0-9a-f]*)*\s*$)");
        std::smatch m;
        if (std::regex_match(line, m, entry)) names.insert(m[1].str().substr(0, m[1].str().find('(')));
    }
    return names;
}

// The functions and variables a program or library offers the loader (its
// dynamic symbols): weak ones left out, the variables of other libraries
// a program holds a copy of (stderr@GLIBC_2.2.5), and the implementation's
// own names (a sanitizer's run-time, "__asan_...").
std::set<std::string> exported(const char* file) {
    int rc = -1;
    std::string out = run({"nm", "-D", "--defined-only", "--format=posix", file}, &rc);
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        static const std::regex entry(R"(^([^@\s]+) ([TDBR])( [0-9a-f]*)*\s*$)");
        std::smatch m;
        if (std::regex_match(line, m, entry) && m[1].str().rfind("__", 0) != 0) names.insert(m[1].str());
    }
    return names;
}

// The DT_NEEDED entries of a 64-bit ELF file, or nothing when it is none.
std::vector<std::string> needed(const fs::path& file) {
    std::string elf = slurp(file);
    std::vector<std::string> names;
    if (elf.size() < sizeof(Elf64_Ehdr) || elf.compare(0, SELFMAG, ELFMAG) != 0 || elf[EI_CLASS] != ELFCLASS64)
        return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, elf.data(), sizeof eh);
    auto section = [&](size_t i) {
        Elf64_Shdr sh{};
        size_t at = eh.e_shoff + i * sizeof sh;
        if (i < eh.e_shnum && at + sizeof sh <= elf.size()) std::memcpy(&sh, elf.data() + at, sizeof sh);
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr dyn = section(i);
        if (dyn.sh_type != SHT_DYNAMIC) continue;
        Elf64_Shdr str = section(dyn.sh_link);
        for (size_t at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            if (at + sizeof d > elf.size()) break;
            std::memcpy(&d, elf.data() + at, sizeof d);
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag != DT_NEEDED || d.d_un.d_val >= str.sh_size || str.sh_offset + str.sh_size > elf.size())
                continue;
            const char* s = elf.data() + str.sh_offset + d.d_un.d_val;
            names.push_back(std::string(s, strnlen(s, str.sh_size - d.d_un.d_val)));
        }
    }
    return names;
}

}  // namespace

TEST(Build, LayersIncludeOnlyTheLayersBelowThem) {
    std::vector<std::string> faults = layer_faults(KV_SOURCE_DIR);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << "headers of a layer it may not see included:" << all;
}

TEST(Build, TheLayerCheckFindsEachKindOfFault) {
    TempDir root("kvlayers");
    for (const char* d : {"platform", "kit", "model", "app", "report", "import"}) fs::create_directory(root.dir / d);
    for (const char* h : {"platform/console.h", "kit/kit.h", "model/model.h", "app/app.h", "report/report.h",
                          "report/exits.h", "report/cli.h", "import/import.h"})
        spit(root.dir / h, "");
    spit(root.dir / "platform/a.cpp", "#include \"platform/console.h\"\n#include <cstdio>\n");
    spit(root.dir / "platform/b.cpp", "#include \"kit/kit.h\"\n");
    spit(root.dir / "platform/c.h", "  #  include \"../app/app.h\"\n");
    spit(root.dir / "kit/d.cpp", "#include \"platform/console.h\"\n#include \"kit.h\"\n#include <app/app.h>\n");
    spit(root.dir / "kit/e.cpp", "#include \"../app/app.h\"\n// #include \"app/app.h\"\n");
    spit(root.dir / "app/f.cpp",
         "#include \"kit/kit.h\"\n#include \"app.h\"\n#include \"model/model.h\"\n#include \"report/report.h\"\n");
    spit(root.dir / "model/g.cpp",
         "#include \"platform/console.h\"\n#include \"model.h\"\n#include \"kit/kit.h\"\n#include \"app/app.h\"\n");
    spit(root.dir / "report/h.cpp", "#include \"model/model.h\"\n#include \"report.h\"\n#include \"../kit/kit.h\"\n");
    spit(root.dir / "report/i.cpp", "#include \"app/app.h\"\n");
    spit(root.dir / "report/j.cpp", "#include \"import/import.h\"\n");
    spit(root.dir / "import/k.cpp",
         "#include \"model/model.h\"\n#include \"import.h\"\n#include \"report/exits.h\"\n#include \"report/cli.h\"\n"
         "#include \"../report/report.h\"\n#include \"kit/kit.h\"\n");
    std::vector<std::string> faults = layer_faults(root.dir);
    std::sort(faults.begin(), faults.end());
    EXPECT_EQ(faults, (std::vector<std::string>{
                          "app/f.cpp: report/report.h", "import/k.cpp: ../report/report.h", "import/k.cpp: kit/kit.h",
                          "import/k.cpp: report/cli.h", "kit/d.cpp: app/app.h", "kit/e.cpp: ../app/app.h",
                          "model/g.cpp: app/app.h", "model/g.cpp: kit/kit.h", "platform/b.cpp: kit/kit.h",
                          "platform/c.h: ../app/app.h", "report/h.cpp: ../kit/kit.h", "report/i.cpp: app/app.h",
                          "report/j.cpp: import/import.h"}));
}

// Each program holds only its own room and the model: the commands no kit
// operation and no screen, the interactive program nothing of the reports
// and nothing of the workbook library.
TEST(Build, EachProgramLinksOnlyItsOwnRoomAndTheModel) {
    if (on_path("nm").empty()) GTEST_SKIP() << "nm not installed";
    std::set<std::string> cli = defined(KV_CLI), program = defined(KV_BINARY);
    std::set<std::string> kit = defined(KV_KIT_LIB), screens = defined(KV_APP_LIB), reports = defined(KV_REPORT_LIB);
    std::set<std::string> import = defined(KV_IMPORT_LIB);
    // The reading is sound: each holds what it must.
    for (const char* s : {"buildreport", "xlsxmodstream", "amount", "cli"}) ASSERT_TRUE(cli.count(s)) << s;
    ASSERT_TRUE(exported(KV_XLSX).count("kv_xlsx_module"));
    for (const char* s : {"prassets", "mk_wndw", "amount"}) ASSERT_TRUE(program.count(s)) << s;
    ASSERT_TRUE(kit.count("accept") && screens.count("finstrt") && reports.count("jsonstream"));
    ASSERT_TRUE(import.count("cmdimport") && reports.count("importmodcmd"));
    auto found = [](const std::set<std::string>& in, const std::set<std::string>& of) {
        std::string all;
        for (const std::string& s : of)
            if (in.count(s)) all += " " + s;
        return all;
    };
    EXPECT_EQ(found(cli, kit), "") << "kit symbols in korvanta-cli";
    EXPECT_EQ(found(cli, screens), "") << "screen symbols in korvanta-cli";
    EXPECT_EQ(found(program, reports), "") << "report symbols in korvanta";
    // import is its module's alone: the commands only load it.
    EXPECT_EQ(found(cli, import), "") << "import symbols in korvanta-cli";
    EXPECT_EQ(found(reports, import), "") << "import symbols in the commands' library";
    std::string xlsx;
    for (const std::string& s : program)
        if (s.rfind("lxw_", 0) == 0 || s.rfind("workbook_", 0) == 0 || s.rfind("worksheet_", 0) == 0) xlsx += " " + s;
    EXPECT_EQ(xlsx, "") << "xlsx symbols in korvanta";
}

TEST(Build, TheProgramLoadsNeitherTheCxxRunTimeNorTheMathsOrReportLibraries) {
    if (!KV_STATIC_RUNTIME) GTEST_SKIP() << "this build links the C++ run-time dynamically (KV_STATIC_CXX_RUNTIME off)";
    auto loads = [](const std::vector<std::string>& libs, const std::string& lib) {
        return std::any_of(libs.begin(), libs.end(), [&](const std::string& l) { return l.rfind(lib + ".", 0) == 0; });
    };
    // The reader finds the run-time where it is loaded: in this test program.
    ASSERT_TRUE(loads(needed("/proc/self/exe"), "libstdc++"));
    std::vector<std::string> libs = needed(KV_BINARY);
    ASSERT_FALSE(libs.empty()) << "no dynamic section read in " << KV_BINARY;
    for (const char* lib : {"libstdc++", "libm", "libxlsxwriter"})
        EXPECT_FALSE(loads(libs, lib)) << KV_BINARY << " loads " << lib;
}

// The commands and the workbook module hold their own copies of the C++
// run-time too, its loading being most of a one-file report's cost; import
// loads the shared one with toml++'s library.
TEST(Build, TheCommandsAndTheWorkbookModuleLoadNoCxxRunTime) {
    if (!KV_STATIC_RUNTIME) GTEST_SKIP() << "this build links the C++ run-time dynamically (KV_STATIC_CXX_RUNTIME off)";
    auto loads = [](const std::vector<std::string>& libs, const std::string& lib) {
        return std::any_of(libs.begin(), libs.end(), [&](const std::string& l) { return l.rfind(lib + ".", 0) == 0; });
    };
    for (const char* file : {KV_CLI, KV_XLSX}) {
        std::vector<std::string> libs = needed(file);
        ASSERT_TRUE(loads(libs, "libc")) << "no dynamic section read in " << file;
        for (const char* lib : {"libstdc++", "libgcc_s"}) EXPECT_FALSE(loads(libs, lib)) << file << " loads " << lib;
    }
}

// The workbook library and what it loads come with the workbook module
// alone, and import's readers with import's: they would cost every
// command's start-up, a one-file report's most of all.
TEST(Build, TheCommandsLoadTheWorkbookLibraryOnlyWithItsModule) {
    auto loads = [](const std::vector<std::string>& libs, const std::string& lib) {
        return std::any_of(libs.begin(), libs.end(), [&](const std::string& l) { return l.rfind(lib + ".", 0) == 0; });
    };
    std::vector<std::string> cli = needed(KV_CLI);
    ASSERT_TRUE(loads(cli, "libc")) << "no dynamic section read in " << KV_CLI;
    EXPECT_TRUE(loads(needed(KV_XLSX), "libxlsxwriter"));
    std::vector<std::string> import = needed(KV_IMPORT);
    for (const char* lib : {"libzip", "libexpat", "libcsv", "libtomlplusplus"})
        EXPECT_TRUE(loads(import, lib)) << KV_IMPORT << " does not load " << lib;
    for (const char* lib : {"libxlsxwriter", "libminizip", "libncursesw", "libtinfo", "libzip", "libexpat", "libcsv",
                            "libtomlplusplus", "libcrypto", "libbz2", "libz"})
        EXPECT_FALSE(loads(cli, lib)) << KV_CLI << " loads " << lib;
}

// A module meets its program at one versioned entry: the program exports
// nothing for a module to call by name, and each module its entry alone
// (not the model, the C++ run-time or its libraries' wrappers it holds).
TEST(Build, EachModuleExportsItsEntryAloneAndTheCommandsNothing) {
    if (on_path("nm").empty()) GTEST_SKIP() << "nm not installed";
    auto all = [](const std::set<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += " " + n;
        return s;
    };
    EXPECT_EQ(all(exported(KV_XLSX)), " kv_xlsx_module");
    EXPECT_EQ(all(exported(KV_IMPORT)), " kv_import_module");
    EXPECT_EQ(all(exported(KV_CLI)), "");
}
