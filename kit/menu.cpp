// The pop-up menu: items in rows and columns inside the current window.
#include <cstring>
#include <memory>
#include <new>

#include "kit/internal.h"
#include "platform/console.h"

constexpr int MAX_ITEMS = 254;

namespace {

struct Popup {
    CURSR origin;
    int cols;
};

void draw(const MenuKeys& m, int k, int attrib) {
    const Popup& p = *(const Popup*)m.owner;
    display(m.texts + (k - 1) * m.stride, p.origin.X + (k - 1) / p.cols, p.origin.Y + ((k - 1) % p.cols) * m.stride,
            attrib);
}

void help(MenuKeys& m) {
    CURSR at = _CURSOR;
    helpmenu(m.cur);
    set_crsr(at.X, at.Y);
}

}  // namespace

int menu(const char* items, int width, int start, int cols) {
    Popup p{_CURSOR, cols < 1 ? 1 : cols};
    const WINDW& w = WINDOW[W_NUM];
    int room = w.W - p.origin.Y;
    if (width < 1 || room < width || items == nullptr || (room + 1) / (width + 1) < p.cols) {
        disp_err(" Parameter error on menu", 335);
        idleloop(36);
        return -2;
    }
    int capacity = p.cols * (w.H - p.origin.X);
    if (capacity > MAX_ITEMS) capacity = MAX_ITEMS;
    if (capacity < 0) capacity = 0;

    // The item copies live in the call's own buffer unless they need more;
    // the heap block goes with the call, however it ends.
    int stride = width + 1;
    long need = (long)stride * capacity + 2;
    char small[512];
    std::unique_ptr<char[]> heap;
    char* texts = small;
    if (need > (long)sizeof small) {
        heap.reset(new (std::nothrow) char[need]);
        if (!heap) {
            disp_err(" No heap memory for menu()", 336);
            idleloop(36);
            return -1;
        }
        texts = heap.get();
    }

    bool sel[MAX_ITEMS + 1] = {};
    int count = menu_items(items, width, capacity, texts, stride, sel);
    if (!menu_any(sel, count)) return 0;

    MenuKeys m{};
    m.texts = texts, m.stride = stride, m.sel = sel, m.count = count, m.width = width;
    m.rows = p.cols;
    m.hilite = COLOR_SC ? alt_low : reverse;
    m.by_walk = false;
    m.bad_key = 337;
    m.draw = draw, m.help = help, m.quit = nullptr;
    m.owner = &p;
    for (int k = 1; k <= count; ++k) draw(m, k, sel[k] ? high : low);
    m.cur = start < 1 ? 1 : start;
    if (m.cur > count || !sel[m.cur]) m.cur = menu_nearest(sel, count, 1, true);
    int chosen = menu_run(m);
    set_crsr(p.origin.X, p.origin.Y);
    return chosen;
}
