#!/bin/bash
# Checks for what the build needs and, where apt exists, installs only what
# is missing. Elsewhere it installs nothing and names what to get.
#
#   scripts/setup.sh [GROUP...]
#
# Groups: build (always), test, bench, fuzz, lint, coverage; ci is all of
# them and what only CI uses.
#
# One line per need below: group, how to tell it is there, Debian package,
# what it is. A need of the tests or the reports is one more line. Checks:
# cmd:NAME a command; hdr:FILE a header that compiles; pc:NAME a pkg-config
# module (or else a library that links); py:NAME a Python module; lib:...
# the special cases below; file:GLOB a file that exists.
set -euo pipefail

NEEDS='
build  cmd:c++           g++              a C++20 compiler
build  cmd:cmake         cmake            CMake
build  lib:ncursesw      libncurses-dev   ncursesw
build  cmd:pkg-config    pkg-config       pkg-config
build  hdr:rapidjson/writer.h rapidjson-dev  RapidJSON, to write the JSON report
build  hdr:nlohmann/json.hpp nlohmann-json3-dev  nlohmann-json, for import to read the JSON report back
build  pc:xlsxwriter     libxlsxwriter-dev  libxlsxwriter, for the workbook report
build  hdr:csv.h         libcsv-dev       libcsv, for import of CSV
build  pc:tomlplusplus   libtomlplusplus-dev  toml++, for import maps
build  pc:libzip         libzip-dev       libzip, for import of workbooks
build  pc:expat          libexpat1-dev    expat, for import of workbooks
build  pc:sqlite3        libsqlite3-dev   SQLite, for import of GnuCash books
build  pc:zlib           zlib1g-dev       zlib, for import of compressed GnuCash books
test   lib:gtest         libgtest-dev     GoogleTest
test   pc:libxml-2.0    libxml2-dev      libxml2, to read the page report back
test   hdr:csv.h        libcsv-dev       libcsv, to read the CSV report back
test   cmd:tmux          tmux             tmux
test   cmd:script        bsdutils         script, to run a command on a terminal
test   cmd:nm            binutils         binutils, to test which symbols each program holds
test   cmd:chromium      chromium         Chromium, to test the page report
test   cmd:soffice       libreoffice-calc-nogui  LibreOffice Calc, to test the workbook and the CSV
test   cmd:zip           zip              zip, to test the workbook
test   cmd:unzip         unzip            unzip, to test the workbook
test   py:openpyxl       python3-openpyxl  openpyxl, to test the workbook
test   cmd:Xvfb          xvfb             Xvfb, to test in xterm
test   cmd:xterm         xterm            xterm, to test in it
test   cmd:xdotool       xdotool          xdotool, to test in xterm
test   cmd:hledger       hledger          hledger, to test import from its reports
test   cmd:gnucash       gnucash          GnuCash, to test import of its books
test   py:gnucash        python3-gnucash  the Python bindings of GnuCash, to write books in the tests
test   file:/usr/lib/*/dbd/libdbdsqlite3.so libdbd-sqlite3  the SQLite driver GnuCash saves its SQLite books through
test   cmd:bean-query    beancount        beancount, to test import of its books
test   cmd:ledger        ledger           ledger, to test import of its books
bench  cmd:dialog        dialog           dialog (the memory reference)
fuzz   cmd:clang++       clang            clang
fuzz   pc:libxml-2.0    libxml2-dev      libxml2, to read the page report back
fuzz   hdr:csv.h        libcsv-dev       libcsv, to read the CSV report back
fuzz   lib:fuzzer        libclang-rt-dev  libFuzzer
lint   cmd:clang++       clang            clang
lint   cmd:clang-tidy    clang-tidy       clang-tidy
lint   cmd:clang-format  clang-format     clang-format
coverage cmd:gcovr       gcovr            gcovr
ci     cmd:strace        strace           strace
'

groups=" build $* "
[[ $groups == *" ci "* ]] && groups+=" test bench fuzz lint coverage "

probe() {  # probe COMPILER SOURCE LINK-FLAGS...: does it compile and link?
    local cc=$1 src=$2
    shift 2
    command -v "$cc" >/dev/null || return 1
    printf '%s\n' "$src" | "$cc" -x c++ -std=c++20 - -o /dev/null "$@" 2>/dev/null
}

present() {
    case $1 in
    cmd:*) command -v "${1#cmd:}" >/dev/null ;;
    lib:ncursesw)
        pkg-config --exists ncursesw 2>/dev/null ||
            probe c++ '#include <curses.h>
int main() { return COLOR_PAIRS; }' -lncursesw ;;
    lib:gtest)
        pkg-config --exists gtest_main 2>/dev/null ||
            probe c++ '#include <gtest/gtest.h>
TEST(a, b) {}' -lgtest_main -lgtest -pthread ;;
    lib:fuzzer)
        probe clang++ 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
            -fsanitize=fuzzer ;;
    # Debian's own Python, which its python3- packages serve, may not be the first on PATH.
    py:*) python3 -c "import ${1#py:}" 2>/dev/null || /usr/bin/python3 -c "import ${1#py:}" 2>/dev/null ;;
    file:*) compgen -G "${1#file:}" >/dev/null ;;
    hdr:*) probe c++ "#include <${1#hdr:}>
int main() {}" ;;
    pc:*) pkg-config --exists "${1#pc:}" 2>/dev/null || probe c++ 'int main() {}' "-l${1#pc:}" ;;
    *) echo "setup: unknown check $1" >&2; return 1 ;;
    esac
}

need=() what=()
while read -r group check package text; do
    [ -n "$group" ] && [[ $groups == *" $group "* ]] || continue
    [[ " ${need[*]} " == *" $package "* ]] && continue
    present "$check" && continue
    need+=("$package")
    what+=("$text (Debian: $package)")
done <<<"$NEEDS"
[ ${#need[@]} -eq 0 ] && exit 0

list=${what[0]}
for w in "${what[@]:1}"; do list+=", $w"; done
if ! command -v apt-get >/dev/null; then
    echo "setup: missing: $list; install them with the system's package manager" >&2
    exit 1
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then SUDO="sudo"; else
        echo "setup: missing: $list; install them as root: apt-get install ${need[*]}" >&2
        exit 1
    fi
fi
echo "setup: installing ${need[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
