// kvbooks: the book section of kvbench alone; with -o FILE its figures
// replace that section of FILE.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "books.h"

int main(int argc, char** argv) {
    std::string results;
    if (argc == 3 && std::strcmp(argv[1], "-o") == 0) {
        results = std::filesystem::absolute(argv[2]).string();
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: kvbooks [-o FILE]\n");
        return 2;
    }
    return bookbench(KV_BINARY, KV_SOURCE_DIR, results) ? 0 : 1;
}
