#include "vrun.h"

#include <cstring>

#include "app/app.h"
#include "kit/kit.h"
#include "platform/virtual.h"

namespace {

// Hands the script's keys to the virtual backend one at a time, and only
// when the program waits for a key, as a user at a terminal would: a key
// queued ahead would be taken and dropped by the kit's pauses (a check for
// a waiting key that is not a read). Copies the screen at every hand-over.
class Feeder : public ConForward {
public:
    const Script* keys = nullptr;
    size_t next = 0;
    std::vector<Screen>* shots = nullptr;
    bool final_shot = false;

    void feed() {
        if (vcon::state().keys.size() > 0) return;
        if (next < keys->size() || !final_shot) {
            if (shots) {
                Screen s;
                std::memcpy(s.data(), con_screen, s.size());
                shots->push_back(s);
            }
            if (next == keys->size()) final_shot = true;
        }
        if (next < keys->size())
            for (char b : (*keys)[next++].pc) vcon::key((uint8_t)b);
    }

    uint8_t getch() override {
        feed();
        return in->getch();
    }
    bool wait_key(uint32_t t) override {
        feed();
        return in->wait_key(t);
    }
};

}  // namespace

int vrun(const Script& keys, std::vector<Screen>* waits) {
    vcon::install();
    Feeder f;
    f.in = con_backend();
    f.keys = &keys;
    f.shots = waits;
    if (waits) waits->clear();
    con_set_backend(&f);
    kit_reset();
    app_reset();
    int code = vcon::run([] { app_main(); });
    if (waits) {
        // A program that ended before its last read still has a last
        // screen: the one it left.
        while (waits->size() < keys.size() + 1) {
            Screen s;
            std::memcpy(s.data(), con_screen, s.size());
            waits->push_back(s);
        }
    }
    vcon::install();  // nothing may point at the feeder afterwards
    return code;
}

int cells_changed(const Screen& a, const Screen& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 2)
        if (a[i] != b[i] || a[i + 1] != b[i + 1]) ++n;
    return n;
}
