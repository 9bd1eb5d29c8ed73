// Keys for the kit's tests, given one at a time and only while no tone
// sounds, so that an error beep's pause does not swallow the next key.
#pragma once
#include <deque>
#include <memory>
#include <vector>

#include "platform/virtual.h"

inline void feed_when_quiet(std::vector<std::vector<uint8_t>> keys) {
    auto queue = std::make_shared<std::deque<std::vector<uint8_t>>>(keys.begin(), keys.end());
    vcon::state().feed = [queue] {
        if (vcon::state().tone_divisor != 0 || queue->empty()) return false;
        for (uint8_t b : queue->front()) vcon::key(b);
        queue->pop_front();
        return true;
    };
}
