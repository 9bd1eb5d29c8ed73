// Where this program's companion lives, found from the program's own place.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "model/model.h"

std::string beside_self(std::initializer_list<const char*> rels, bool program) {
    // Only this program's own location counts, never the environment or
    // PATH, so nothing outside can choose what runs.
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    const char* slash = std::strrchr(self, '/');
    std::string dir(self, slash ? slash - self : 0);
    for (const char* rel : rels) {
        std::string p = dir + rel;
        if (access(p.c_str(), program ? X_OK : F_OK) == 0) return p;
    }
    return "";
}
