// The pop-up menu when its heap block cannot be had. This program replaces
// the array allocation functions so that a refusal can be arranged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "support.h"

static bool refuse = false;

void* operator new[](std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return refuse ? nullptr : std::malloc(n ? n : 1);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(PopupMenuMemory, RefusedHeapBlockOnlyMattersWhenNeeded) {
    struct Case {
        int cols, result;
    } cases[] = {{3, -1}, {1, 0}};  // 11 x 63 + 2 bytes; 11 x 21 + 2 fit the buffer
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cols);
        fresh();
        TOP_LINE = 1;
        clr_scrn("");
        ERR_BEEP = 0;
        ASSERT_EQ(mk_wndw(2, 2, 24, 79, "T"), 1);
        if (k.result == 0) vcon::ext(SC_F10);
        uint32_t t0 = vcon::state().now;
        int result = -99;
        refuse = true;
        int code = vcon::run([&] { result = menu("Display&Entry&", 10, 1, k.cols); });
        refuse = false;
        EXPECT_EQ(code, -1);
        EXPECT_EQ(result, k.result);
        bool shown = shows_error(" No heap memory for menu()", 336);
        EXPECT_EQ(shown, k.result == -1);
        if (k.result == -1) {
            EXPECT_EQ(vcon::state().now - t0, 36u);
            EXPECT_EQ(vcon::text(3, 3, 7), "       ");  // nothing drawn
        }
    }
}
