/*
** platform/x11/keyboard_layout.cpp
** The unmodified text of a key code, from the server's keyboard map (XKB)
** over the private connection. Codes 0-127 are read once and kept: the
** layout is asked again only for the rest, which are rare.
*/
#include "platform/x11/keyboard_layout.h"

#include "platform/x11/x_connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace qor::platform {

namespace {

// Latin-1 symbols are their own code points; every other character has
// the symbol 0x01000000 + its code point.
unsigned long keysym_of(uint32_t c) {
    return (c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff) ? c : 0x01000000ul + c;
}

uint32_t character_of(unsigned long keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return uint32_t(keysym);
    if (keysym >= 0x01000100ul && keysym <= 0x0110ffff)
        return uint32_t(keysym - 0x01000000ul);
    return 0;
}

// The first-level character of the X key producing c, or c itself.
uint32_t unmodified(uint32_t c) {
    uint32_t found = c;
    with_x_connection([&](void *display) {
        auto *d = static_cast<Display *>(display);
        const KeyCode key = XKeysymToKeycode(d, keysym_of(c));
        if (key == 0)
            return;
        if (const uint32_t level0 = character_of(XkbKeycodeToKeysym(d, key, 0, 0)))
            found = level0;
    });
    return found;
}

const std::array<uint32_t, 128> &low_codes() {
    static std::array<uint32_t, 128> table{};
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t c = 0; c < table.size(); c++)
            table[c] = c < 0x20 || c == 0x7f ? c : unmodified(c);
    });
    return table;
}

size_t utf8(uint32_t c, char *out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xc0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3f));
        return 2;
    }
    out[0] = char(0xe0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3f));
    out[2] = char(0x80 | (c & 0x3f));
    return 3;
}

} // namespace

bool keyboard_layout_text(long code, char *out, std::size_t size) {
    if (!out || size == 0)
        return false;
    out[0] = 0;
    const uint32_t c = uint32_t(code) & 0xffff;
    if (c == 0 || (c >= 0xd800 && c <= 0xdfff))
        return false;
    const uint32_t text = c < 128 ? low_codes()[c] : unmodified(c);
    if (text < 0x20 || text == 0x7f)
        return false;
    char bytes[4];
    const size_t n = utf8(text, bytes);
    if (n + 1 > size)
        return false;
    std::memcpy(out, bytes, n);
    out[n] = 0;
    return true;
}

} // namespace qor::platform
