// Shared by the kit's tests: a started kit, and keys given one at a time
// and only while no tone sounds, so that an error beep's pause does not
// swallow the next key.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support.h"

// A fresh kit on the virtual console, its start-up tones forgotten.
inline void start() {
    fresh();
    CLR_TONE = 0;
    clr_scrn("");
    vcon::state().tones.clear();
}

inline std::string blanks(int n) { return std::string(n, ' '); }

inline void feed_when_quiet(std::vector<std::vector<uint8_t>> keys) {
    auto queue = std::make_shared<std::deque<std::vector<uint8_t>>>(keys.begin(), keys.end());
    vcon::state().feed = [queue] {
        if (vcon::state().tone_divisor != 0 || queue->empty()) return false;
        for (uint8_t b : queue->front()) vcon::key(b);
        queue->pop_front();
        return true;
    };
}
