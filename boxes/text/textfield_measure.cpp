/*
** boxes/text/textfield_measure.cpp
** Measuring the text field's text: the size it needs at a wrap width
** with its margins, its line count and one em, remembered for the last
** font, whitespace flag and wrap width so that asking again lays nothing
** out.
*/
#include "boxes/text/textfield.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Sizes that are whole units but for rounding noise count as whole.
double round_up(double v) { return std::ceil(v - 0.0001); }

// The text as written when the owner keeps a longer one than the field.
const char *measured_text(t_textfield *x) {
    static symbol *const frozen = gensym("frozen_text");
    if (x->owner && object_attr_get(x->owner, frozen))
        if (auto *s = static_cast<stringobj *>(object_attr_getobj(x->owner, frozen)))
            if (const char *t = string_getptr(s); t && std::strlen(t) > std::strlen(x->text)) {
                textfield_invalidatecache(x);
                return t;
            }
    return x->text;
}

bool is_break(char c) { return c == '\r' || c == '\n'; }

// The text without the line breaks before its first other character and
// after its last, and how many there were. The fonts count some of those
// empty lines and not others (a last line feed ends a line, a second one
// starts one), so they are measured apart: each adds one line height.
std::string inner_text(const char *text, qlong *breaks) {
    const size_t n = std::strlen(text);
    size_t lead = 0;
    while (lead < n && is_break(text[lead]))
        lead++;
    size_t trail = 0;
    while (trail < n - lead && is_break(text[n - 1 - trail]))
        trail++;
    *breaks = qlong(lead + trail);
    return std::string(text + lead, n - lead - trail);
}

bool cache_answers(const t_textfield *x, t_jfont *font, qlong whitespace, double wrap) {
    return x->cachedfont && (x->cachedwhitespace != 0) == (whitespace != 0) &&
           jfont_isequalto(x->cachedfont, font) && x->cachedwrapwidth == wrap;
}

void answer(const t_textfield *x, double *width, double *height, qlong *lines, double *minwidth,
            double *minheight) {
    *width = x->cachedwidth;
    *height = x->cachedheight;
    if (lines)
        *lines = x->cachedlines;
    if (minwidth)
        *minwidth = x->cachedminwidth;
    if (minheight)
        *minheight = x->cachedminheight;
}

// Lays the text out and keeps what it needs, with the font, as the cache.
void measure(t_textfield *x, t_jfont *font, const char *text, qlong whitespace, double wrap) {
    const double *m = x->textmargins;
    double w = 0, h = 0;
    int lines = 0;
    qlong k = 0;
    const std::string inner = inner_text(text, &k);
    jfont_text_measuretext_wrapped(font, inner.c_str(), wrap, int(whitespace != 0), &w, &h,
                                   &lines);
    w = std::max(w, x->emwidth);
    h = std::max(h, x->emheight);
    if (k > 0) {
        t_jgraphics_font_extents e{};
        jfont_extents(font, &e);
        h += double(k) * e.height;
    }
    x->cachedwidth = round_up(w) + m[0] + m[2];
    x->cachedheight = round_up(h) + m[1] + m[3];
    x->cachedminwidth = x->emwidth + m[0] + m[2];
    x->cachedminheight = x->emheight + m[1] + m[3];
    x->cachedlines = lines;
    x->cachedfont = font;
    x->cachedwhitespace = whitespace;
    x->cachedwrapwidth = wrap;
}

} // namespace

extern "C" {

t_jfont *textfield_createfont(t_textfield *x) {
    t_jfont *font = x ? jbox_createfont(x->owner) : nullptr;
    if (font && x->underline)
        jfont_set_underline(font, 1);
    return font;
}

void textfield_getlayoutinfo(t_textfield *x, qlong includewhitespace, double *width,
                             double *height, qlong *lines, double *minwidth, double *minheight) {
    if (!x || !width || !height)
        return;
    t_jfont *font = textfield_createfont(x);
    if (!font)
        return;
    const char *text = measured_text(x);
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(font, &emw, &emh);
    x->emwidth = round_up(emw);
    x->emheight = round_up(emh);
    *width = std::max(*width, x->emwidth);
    *height = std::max(*height, x->emheight);
    const double wrap = x->wordwrap ? *width - x->textmargins[0] - x->textmargins[2]
                                    : TEXTFIELD_NOLIMIT;
    if (cache_answers(x, font, includewhitespace, wrap)) {
        jfont_destroy(font);
        answer(x, width, height, lines, minwidth, minheight);
        return;
    }
    textfield_invalidatecache(x);
    measure(x, font, text, includewhitespace, wrap);
    answer(x, width, height, lines, minwidth, minheight);
}

} // extern "C"
