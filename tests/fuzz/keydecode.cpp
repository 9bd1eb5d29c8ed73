// The terminal key decoder. Bytes: a set-up byte (Backspace code, UTF-8,
// whether a terminfo key follows: its length, its bytes, its scan code),
// then chunks of up to 31 bytes, each after a byte that gives its length and
// whether the escape delay passes after it. The stream is decoded twice,
// chunk by chunk and byte by byte; both must give the same keys, and the
// keys must be well formed: a 0 always followed by a scan code. (A typed
// character may give 138, the code of Alt-P: the key reader tells the two
// apart.) Both must drop as many sequences.
#include <string>

#include "fuzz.h"
#include "platform/keydecode.h"

namespace {

void well_formed(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        uint8_t b = (uint8_t)keys[i];
        if (b == 0) {
            FUZZ_CHECK(i + 1 < keys.size());
            ++i;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    KeyDecoder bulk, single;
    for (KeyDecoder* d : {&bulk, &single}) {
        d->set_backspace(data[0] & 1 ? 8 : 127);
        d->set_utf8(!(data[0] & 2));
    }
    size_t i = 1;
    if (data[0] & 4 && i < size) {
        size_t n = data[i++] % 40;
        if (i + n < size) {
            std::string seq(reinterpret_cast<const char*>(data + i), n);
            uint8_t scan = data[i + n];
            for (KeyDecoder* d : {&bulk, &single}) d->add_key(seq, scan);
            i += n + 1;
        }
    }
    std::string a, b;
    while (i < size) {
        uint8_t ctl = data[i++];
        size_t n = ctl & 31;
        if (n > size - i) n = size - i;
        bulk.feed(data + i, n);
        for (size_t k = 0; k < n; ++k) {
            single.feed(data[i + k]);
            // Keys taken between bytes, as a reader that polls often would.
            std::string got = single.take();
            well_formed(got);
            b += got;
        }
        i += n;
        if (ctl & 32) {
            bulk.expire();
            single.expire();
            FUZZ_CHECK(!bulk.pending() && !single.pending());
        }
        std::string got = bulk.take();
        well_formed(got);
        a += got;
        got = single.take();
        well_formed(got);
        b += got;
    }
    bulk.expire();
    single.expire();
    FUZZ_CHECK(!bulk.pending() && !single.pending());
    for (KeyDecoder* d : {&bulk, &single}) {
        std::string got = d->take();
        well_formed(got);
        (d == &bulk ? a : b) += got;
    }
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(bulk.take_dropped() == single.take_dropped());
    return 0;
}
