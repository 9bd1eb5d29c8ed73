// The pop-up menu: items in rows and columns inside the current window.
#include <cstring>
#include <memory>
#include <new>

#include "kit/internal.h"
#include "platform/console.h"

constexpr int MAX_ITEMS = 254;

int menu(const char* items, int width, int start, int cols) {
    CURSR origin = _CURSOR;
    if (cols < 1) cols = 1;
    const WINDW& w = WINDOW[W_NUM];
    int room = w.W - origin.Y;
    if (width < 1 || room < width || items == nullptr || (room + 1) / (width + 1) < cols) {
        disp_err(" Parameter error on menu", 335);
        idleloop(36);
        return -2;
    }

    MenuCode code;
    code.limit = width < 8 ? width : 8;
    menu_code_clear(&code);
    int hilite = COLOR_SC ? alt_low : reverse;
    int capacity = cols * (w.H - origin.X);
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
    int count = 0;
    bool any = false;
    const char* s = items;
    while (count < capacity) {
        const char* end = std::strpbrk(s, "&|");
        if (end == nullptr) break;
        int n = end - s < width ? (int)(end - s) : width;
        char* slot = texts + count * stride;
        std::memcpy(slot, s, n);
        slot[n] = '\0';
        ++count;
        sel[count] = *end == '&';
        any = any || sel[count];
        s = end + 1;
    }
    if (!any) return 0;

    auto draw = [&](int k, int attrib) {
        display(texts + (k - 1) * stride, origin.X + (k - 1) / cols,
                origin.Y + ((k - 1) % cols) * stride, attrib);
    };
    for (int k = 1; k <= count; ++k) draw(k, sel[k] ? high : low);
    int cur = start < 1 ? 1 : start;
    if (cur > count || !sel[cur]) cur = menu_nearest(sel, count, 1, true);
    draw(cur, hilite);
    menu_hint(false);

    for (;;) {
        scrnsave(menu_code_show(&code));
        int key = grabchar();
        bool printable = key >= 32 && key <= 126;
        menu_hint(printable || (key == K_BS && code.len > 1));

        int to = cur;
        bool search = false;
        if (key == K_DOWN && cols == 1) key = K_RIGHT;
        if (key == K_UP && cols == 1) key = K_LEFT;
        if (printable) {
            menu_code_add(&code, key);
            search = true;
        } else {
            switch (key) {
            case K_RIGHT:
            case K_TAB:
                menu_code_clear(&code);
                if (cur < count) to = menu_nearest(sel, count, cur + 1, true);
                break;
            case K_LEFT:
            case K_STAB:
                menu_code_clear(&code);
                if (cur > 1) to = menu_nearest(sel, count, cur - 1, false);
                break;
            case K_DOWN:
                menu_code_clear(&code);
                if (cur < count) {
                    int p = cur + cols;
                    while (p <= count && !sel[p]) p += cols;
                    to = p <= count ? p : menu_nearest(sel, count, count, false);
                }
                break;
            case K_UP:
                menu_code_clear(&code);
                if (cur > 1) {
                    int p = cur - cols;
                    while (p >= 1 && !sel[p]) p -= cols;
                    to = p >= 1 ? p : menu_nearest(sel, count, 1, true);
                }
                break;
            case K_BS:
                if (menu_code_rub(&code))
                    search = true;
                else
                    menu_code_clear(&code);
                break;
            case K_CBS:
                menu_code_clear(&code);
                break;
            case K_ENTER:
                break;
            case K_F1: {
                CURSR at = _CURSOR;
                helpmenu(cur);
                set_crsr(at.X, at.Y);
                break;
            }
            case K_F10:
                cur = 0;
                break;
            default:
                disp_err(" Invalid function key", 337);
                break;
            }
        }
        if (search) {
            int stop = menu_walk(&code, texts, stride, count, cur);
            if (stop) {
                bool after = menu_compare(&code, texts + (stop - 1) * stride) > 0;
                to = menu_nearest(sel, count, stop, after);
            }
        }
        if (cur != 0 && to != cur) {
            draw(cur, high);
            cur = to;
            draw(cur, hilite);
        }
        if (INCHAR == K_ENTER || INCHAR == K_F10) break;
    }

    disp_msg("", 1);
    disp_err("", 1);
    set_crsr(origin.X, origin.Y);
    return cur;
}
