// File names typed into the four-character name fields that try to leave
// the current directory must never create, read or change a file outside
// it: the financial recall and save, the growth source and the growth save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support.h"

namespace {

using session::ALTX;
using session::F10;

// A financial file whose present-year cash is 777, and a growth file whose
// first short-term debt is 777: what a read of the wrong file would bring.
std::string finfile() {
    std::string s = "X FILE \r\n1|A|777|";
    for (int i = 0; i < 28; ++i) s += "0|";
    return s + "\r\n";
}

std::string growfile() {
    std::string s = "X FILE \r\n";
    for (int i = 0; i < 30; ++i) s += i == 5 ? "     777|" : "       0|";
    return s + "\r\n";
}

// Every path under root with its contents ("<dir>" for a directory).
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        m[rel] = e.is_directory() ? "<dir>" : slurp(e.path());
    }
    return m;
}

// outer/ holds the files a name might reach: X61 and X62 beside the working
// directory, and a directory A with "B 61" and "B 62" in the working
// directory (what "a\b" names where a backslash separates directories).
struct Dirs : Scratch {
    const fs::path& outer = dir;
    fs::path work = outer / "work";
    Dirs() : Scratch("kvnames") {
        fs::create_directories(work / "A");
        spit(outer / "X61", finfile());
        spit(outer / "X62", growfile());
        spit(work / "A" / "B 61", finfile());
        spit(work / "A" / "B 62", growfile());
        fs::current_path(work);
    }
};

// A name as typed into its field: four characters end the field by
// themselves, a shorter name needs Enter.
std::string typed(const std::string& name) { return name.size() < 4 ? name + "\r" : name; }

// Key scripts, from the start to the end of the program: the start-up pause
// takes a key typed ahead, the title screen the next. On the
// statement screens one period is chosen and every field is left with
// Enter: ten asset lines, nine liability lines, eight income lines and the
// two rates, each screen closed by Enter at "Any changes (Y/N)?".
std::string fin_recall(const std::string& name) { return "  f\r\r" + typed(name) + "i\r\r" + ALTX + "y"; }

std::string fin_save(const std::string& name) {
    return "  f\ri1\r" + std::string(11, '\r') + std::string(10, '\r') + std::string(11, '\r') + "n" + typed(name) +
           " " + F10;
}

std::string grow_recall(const std::string& name) { return "  g\r\r\r" + typed(name) + " " + ALTX + "y"; }

std::string grow_save(const std::string& name) { return "  g\rd\r  \rn" + typed(name) + " " + F10 + F10; }

struct Field {
    const char* what;
    std::string (*keys)(const std::string&);
    const char* suffix;
};

const Field FIELDS[] = {
    {"financial recall", fin_recall, "61"},
    {"financial save", fin_save, "61"},
    {"growth source", grow_recall, "62"},
    {"growth save", grow_save, "62"},
};

}  // namespace

TEST(Names, NoFileOutsideTheCurrentDirectory) {
    for (const Field& f : FIELDS) {
        for (const char* name : {"../x", "/tmp", "a\\b"}) {
            SCOPED_TRACE(std::string(f.what) + " with " + name);
            Dirs d;
            std::string root = std::string("/TMP") + f.suffix;
            bool root_there = fs::exists(root);
            auto before = tree(d.outer);

            fresh();
            EXPECT_EQ(play(f.keys(name)), 0) << vcon::dump();

            EXPECT_EQ(tree(d.outer), before);
            EXPECT_EQ(fs::exists(root), root_there);
            // Nothing was read: neither 777 nor a "holds data" answer.
            EXPECT_NE(nodat[0], 'Y');
            EXPECT_EQ(amount(cash.t[0]), 0);
            EXPECT_EQ(grow[GR_SHORT_DEBT][0], 0.0f);
        }
    }
}

// The same scripts with ordinary names reach the file: the cases above do
// try to read and to save.
TEST(Names, OrdinaryNamesReachTheirFiles) {
    Dirs d;
    spit("SAME61", finfile());
    spit("SAME62", growfile());

    fresh();
    EXPECT_EQ(play(fin_recall("same")), 0);
    EXPECT_EQ(amount(cash.t[0]), 777);

    fresh();
    EXPECT_EQ(play(grow_recall("same")), 0);
    EXPECT_STREQ(nodat, "Y");
    EXPECT_EQ(grow[GR_SHORT_DEBT][0], 777.0f);

    for (const char* suffix : {"61", "62"}) {
        fresh();
        EXPECT_EQ(play(suffix[1] == '1' ? fin_save("new") : grow_save("new")), 0) << vcon::dump();
        EXPECT_TRUE(fs::exists(std::string("NEW ") + suffix)) << suffix;
    }
}

// A name with a character outside ASCII (é as the keyboard gives it, in the
// code page) is refused whole: no file is read or written, and a save shows
// the name error.
TEST(Names, ACharacterOutsideAsciiIsRefused) {
    for (const Field& f : FIELDS) {
        SCOPED_TRACE(f.what);
        Dirs d;
        auto before = tree(d.outer);
        fresh();
        std::string seen;
        vcon::state().on_key = [&] { seen += vcon::row(25); };
        EXPECT_EQ(play(f.keys("caf\x82")), 0) << vcon::dump();
        EXPECT_EQ(tree(d.outer), before);
        EXPECT_NE(nodat[0], 'Y');
        if (std::string(f.what).find("save") != std::string::npos) {
            EXPECT_NE(seen.find(f.suffix[1] == '1' ? "#  351" : "#  361"), std::string::npos);
        }
    }
}
