// The screens' saves of the data files and the "press any key" message.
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
#include "app/app.h"
#include "kit/kit.h"

namespace {

int shown(int (*write)(const char**)) {
    const char* why = "";
    int err = write(&why);
    if (err) disp_err(why, err);
    return err ? -1 : 0;
}

}  // namespace

int finsav() { return shown(finwrite); }

int growsav() { return shown(growwrite); }

void mess() { disp_msg("Press any key to continue", 1); }
