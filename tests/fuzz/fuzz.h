// Shared set-up of the fuzz targets. Each target defines
// LLVMFuzzerTestOneInput; libFuzzer drives it in the fuzzing build, and
// replay.cpp feeds it the seed corpus in the ordinary test build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A finding: say what failed and abort, so that both libFuzzer and the
// corpus replay report it.
#define FUZZ_CHECK(cond)                                                                         \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            std::fprintf(stderr, "fuzz check failed: %s at %s:%d\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

// Moves into a scratch directory of its own (once; removed at exit), so that
// the data files the targets write never land anywhere else.
void fuzz_scratch();
// Installs the virtual console and starts the kit on it (once), for code
// that may show a message. Error beeps are off: a long run keeps no record
// of them.
void fuzz_kit();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
