// What the statement, ratio and growth screens share: the periods'
// column headings and the closing save question.
#include "app/app.h"

void headings() {
    for (int t = 0; t < 3; ++t)
        if (t == 0 || rep > t) tput(1, periodcol[t], periodname[t]);
}

void savedlg(char* answer, char* name, int (*naming)(), int (*save)()) {
    tput(2, 1, "Save to (C)urrent or (N)ew File or (D)isregard");
    prompt(answer, 1, 2, 50);
    strup(answer);
    if (answer[0] == 'C') {
        save();
    } else if (answer[0] == 'N') {
        tput(3, 20, "File Name");
        prompt(name, 4, 3, 30);
        naming();
        save();
    }
}
