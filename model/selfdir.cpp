// Where this program's companion lives, found from the program's own place.
#include <unistd.h>

#include <climits>
#include <string>

#include "model/model.h"

std::string beside_self(std::initializer_list<const char*> rels, bool program) {
    // Only this program's own location counts, never the environment or
    // PATH, so nothing outside can choose what runs.
    // On the heap: a page of stack more may be what a memory limit refuses,
    // and a stack that cannot grow ends the run in a crash, not a shortage.
    std::string self(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return "";
    size_t slash = self.rfind('/', (size_t)n);
    std::string dir = self.substr(0, slash == std::string::npos ? 0 : slash);
    for (const char* rel : rels) {
        std::string p = dir + rel;
        if (access(p.c_str(), program ? X_OK : F_OK) == 0) return p;
    }
    return "";
}
