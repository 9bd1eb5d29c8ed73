// The screens' saves of the data files, whether figures are unsaved, and
// the "press any key" message.
//
// A failure removes the temporary file and shows one of these errors;
// nothing is written:
//   350 / 360  "C" chosen before a file name was built in the run
//              (financial / growth file)
//   351 / 361  the name holds '/', a backslash, a control byte or a byte above 127
//   352 / 362  the temporary file cannot be created
//   353 / 363  a write, the flush or the close failed
//   354 / 364  the temporary file cannot be renamed over the old one
//   355 / 365  the old file is write-protected: its owner may not write it,
//              or this user may not
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"

namespace {

// A save through the model's writer, its failure shown.
int shown(int (*write)(const char**)) {
    const char* why = "";
    int err = write(&why);
    if (err) disp_err(why, err);
    return err ? -1 : 0;
}

// The figures as typed, without the blanks a field adds, of every period
// (the set-up's choices are no figures).
void finfigs(char* out, size_t room) {
    size_t n = 0;
    auto add = [&](const char* text, size_t most) {
        size_t a = 0, b = strnlen(text, most);
        while (a < b && text[a] == ' ') ++a;
        while (b > a && text[b - 1] == ' ') --b;
        for (size_t i = a; i < b && n + 2 < room; ++i) out[n++] = text[i];
        if (n + 1 < room) out[n++] = '|';
    };
    for (int y = 0; y < 3; ++y)
        for (LineItem* li : fileorder) add(li->t[y], sizeof li->t[y] - 1);
    add(sint, sizeof sint - 1);
    add(lint, sizeof lint - 1);
    out[n] = 0;
}

// The figures as the last save or recall left them.
char finkept[FIN_LINE];
char growkept[GROW_LINE];

}  // namespace

int finsav() {
    if (shown(finwrite) != 0) return -1;
    finkeep();
    return 0;
}

int growsav() {
    if (shown(growwrite) != 0) return -1;
    growkeep();
    return 0;
}

void finkeep() { finfigs(finkept, sizeof finkept); }
void growkeep() { growline(growkept, sizeof growkept); }

bool unsaved() {
    char fin[FIN_LINE], gro[GROW_LINE];
    finfigs(fin, sizeof fin);
    growline(gro, sizeof gro);
    return std::strcmp(fin, finkept) != 0 || std::strcmp(gro, growkept) != 0;
}

int askquit() { return !unsaved() || disp_qry(" Do you want to terminate"); }

void mess() { disp_msg("Press any key to continue", 1); }
