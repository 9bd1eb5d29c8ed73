// The application on the virtual console: the same code as the real
// program, with keys from a queue and the screen in memory.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/console.h"
#include "script.h"

using Screen = std::array<uint8_t, CON_ROWS * CON_COLS * 2>;

// Runs the whole program on `keys`; returns its exit code (CON_EXIT_EOF
// when it asked for more keys than the script holds). Each key is given
// when the program waits for one. With `waits`, the screen is recorded at
// each of those moments: waits[k] is the screen on which key k is typed,
// the last entry the screen after the script's last key.
int vrun(const Script& keys, std::vector<Screen>* waits);

// Cells whose character or attribute differ.
int cells_changed(const Screen& a, const Screen& b);
