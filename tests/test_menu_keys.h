// Keys for the menu tests, written as in their tables: plain characters,
// and "<U>", "<F1>" and the like for the keys that are not.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/virtual.h"

inline void queue(const std::string& keys) {
    struct Named {
        const char* name;
        int ext;  // scan code of an extended key, or -1
        int byte;
    };
    static const Named names[] = {
        {"U", SC_UP, 0},     {"D", SC_DOWN, 0},    {"L", SC_LEFT, 0},
        {"R", SC_RIGHT, 0},  {"ST", SC_SHIFT_TAB, 0}, {"F1", SC_F1, 0},
        {"F2", SC_F2, 0},    {"F10", SC_F10, 0},   {"AX", SC_ALT_X, 0},
        {"BS", -1, K_BS},         {"CBS", -1, K_RUBOUT},     {"TAB", -1, K_TAB},
        {"ESC", -1, K_ESC},
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '<') {
            vcon::key((uint8_t)keys[i]);
            continue;
        }
        size_t e = keys.find('>', i);
        std::string k = keys.substr(i + 1, e - i - 1);
        i = e;
        bool found = false;
        for (const Named& n : names) {
            if (k != n.name) continue;
            if (n.ext >= 0) vcon::ext((uint8_t)n.ext);
            else vcon::key((uint8_t)n.byte);
            found = true;
        }
        if (!found) ADD_FAILURE() << "unknown key " << k;
    }
}
