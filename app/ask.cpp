// What the statement, ratio and growth screens share: the periods'
// column headings and the closing save question.
#include <sys/stat.h>

#include <cstdio>

#include "app/app.h"

void headings() {
    for (int t = 0; t < 3; ++t)
        if (t == 0 || rep > t) tput(1, periodcol[t], periodname[t]);
}

void savedlg(char* answer, char* name, int (*naming)(), char* file, int (*save)()) {
    tput(2, 1, "Save to (C)urrent or (N)ew File or (D)isregard");
    prompt(answer, 1, 2, 50);
    strup(answer);
    if (answer[0] == 'C') {
        save();
    } else if (answer[0] == 'N') {
        char oldname[NAME_ROOM], oldfile[FILE_ROOM];
        std::snprintf(oldname, sizeof oldname, "%s", name);
        std::snprintf(oldfile, sizeof oldfile, "%s", file);
        tput(3, 20, "File Name");
        prompt(name, 4, 3, 30);
        naming();
        // A new file's name may be an old file's: it is replaced only when
        // asked to, and otherwise the current file stays what it was.
        struct stat st;
        if (fileok(file) && lstat(file, &st) == 0) {
            char yes[3] = "N";
            tput(4, 12, "File exists. Replace it? (Y/N)");
            prompt(yes, 1, 4, 43);
            strup(yes);
            if (yes[0] != 'Y') {
                std::snprintf(name, NAME_ROOM, "%s", oldname);
                std::snprintf(file, FILE_ROOM, "%s", oldfile);
                return;
            }
        }
        save();
    }
}
