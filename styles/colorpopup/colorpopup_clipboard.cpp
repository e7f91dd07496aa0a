/*
** styles/colorpopup/colorpopup_clipboard.cpp
** The pop-up's copy/paste menu: the colour as hexadecimal or float text,
** and a colour read back from clipboard text.
**
** Pasted text, which comes from outside, reads as:
**   three or four numbers   red green blue [alpha], each clamped to 0..1
**                           (alpha 1 when absent; a number that is not a
**                           number reads as 0)
**   else a hexadecimal word  0xRRGGBB: bits 16..23, 8..15, 0..7, alpha 1
**   else nothing.
** Both are read with strtod/strtoull over a bounded copy, so no length
** or value of the text is undefined behaviour.
*/
#include "styles/colorpopup/colorpopup.h"

#include "graphics/color/color_hexstring.h"
#include "qor/clipboard.h"
#include "qor/jpopupmenu.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kLongestText = 4096; // a colour needs far less; longer text is cut there

double unit(double v) {
    if (std::isnan(v))
        return 0.;
    return std::clamp(v, 0., 1.);
}

// Up to four numbers separated by white space, as "%lf %lf %lf %lf" reads
// them: stops at the first word that is not a number.
int read_numbers(const char *text, double out[4]) {
    int n = 0;
    const char *p = text;
    while (n < 4) {
        char *end = nullptr;
        errno = 0;
        const double v = std::strtod(p, &end);
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    return n;
}

bool read_hex(const char *text, unsigned long long *out) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        p++;
    const char *digits = p;
    if (*digits == '+' || *digits == '-')
        digits++;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*digits)))
        return false;
    char *end = nullptr;
    *out = std::strtoull(p, &end, 16);
    return end != p;
}

void copy_text(const char *text) { systemclip_puttext(text, qlong(std::char_traits<char>::length(text))); }

bool clipboard_is_plain_text() {
    const qlong kinds = jclipboard_datatypes();
    return (kinds & 1) && !(kinds & 4);
}

} // namespace

extern "C" {

int colorpopup_parsecolortext(const char *text, size_t length, jrgba *out) {
    if (!text || !out)
        return 0;
    const std::string bounded(text, std::min(length, kLongestText));
    const char *s = bounded.c_str(); // a zero inside the text ends it, as in the C reader
    double v[4];
    const int n = read_numbers(s, v);
    if (n >= 3) {
        *out = {unit(v[0]), unit(v[1]), unit(v[2]), n == 4 ? unit(v[3]) : 1.};
        return 1;
    }
    unsigned long long word = 0;
    if (read_hex(s, &word)) {
        *out = {double((word >> 16) & 0xff) / 255., double((word >> 8) & 0xff) / 255., double(word & 0xff) / 255.,
                1.};
        return 1;
    }
    return 0;
}

char *colorpopup_floatstring(const t_colorpopup *x, char *buffer, size_t size) {
    if (!buffer || !size)
        return buffer;
    jrgba c;
    colorpopup_editedcolor(x, &c);
    std::snprintf(buffer, size, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
    return buffer;
}

char *colorpopup_hexstring(const jrgba *color, char out[9]) { return qor::jrgba_hexstring(color, false, out); }

void colorpopup_setcolorfromclipboard(t_colorpopup *x) {
    qlong length = 0;
    systemclip_gettext(&length, nullptr);
    handle h = sysmem_newhandle(0);
    if (!h)
        return;
    jrgba c;
    if (systemclip_gettext(&length, h) == QERR_NONE && *h &&
        colorpopup_parsecolortext(*h, size_t(std::max<qlong>(length, 0)), &c)) {
        colorpopup_updatecolor(x, &c);
        colorpopup_showcolor(x, &c);
    }
    sysmem_freehandle(h);
}

void colorpopup_choosehexvalue(t_colorpopup *x) {
    jrgba c;
    colorpopup_editedcolor(x, &c);
    char hex[9], floats[96], item[2048];
    colorpopup_hexstring(&c, hex);
    colorpopup_floatstring(x, floats, sizeof floats);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    sprintf_tr(item, "Copy Hex Value (%s)", hex);
    jpopupmenu_additem(menu, 1, item, nullptr, 0, 0, nullptr);
    sprintf_tr(item, "Copy Float Values (%s)", floats);
    jpopupmenu_additem(menu, 2, item, nullptr, 0, 0, nullptr);
    jpopupmenu_addseparator(menu);
    jpopupmenu_additem(menu, 3, str_tr("Paste"), nullptr, 0, clipboard_is_plain_text() ? 0 : 1, nullptr);
    const int chosen = jpopupmenu_popup_belowrect(menu, colorpopup_menurect(x, x->box[CP_HEX_CLICK]), 0);
    jpopupmenu_destroy(menu);
    if (chosen == 1)
        copy_text(hex);
    else if (chosen == 2)
        copy_text(floats);
    else if (chosen == 3)
        colorpopup_setcolorfromclipboard(x);
}

} // extern "C"
