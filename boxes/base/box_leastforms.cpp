/*
** boxes/base/box_leastforms.cpp
** Least forms of the size rules, font rules, text fitting, stacking and
** description that construction and the attributes call, until the code
** that owns them defines them: rectangles and flags are stored and told
** without size rules, fitting does nothing, a box describes itself as
** nothing. They are weak, so the full definitions replace them wherever
** both link.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "qor/symbol.h"

#include <algorithm>
#include <cstring>

extern "C" {

__attribute__((weak)) void jbox_io(jbox *) {}

__attribute__((weak)) void jbox_validaterects(jbox *) {}

__attribute__((weak)) void jbox_reline(jbox *, symbol *, qlong) {}

__attribute__((weak)) void jbox_bfixwidth(jbox *, symbol *, qlong, atom *) {}

__attribute__((weak)) void jbox_updatetextfield(jbox *) {}

__attribute__((weak)) void jbox_setrect(jbox *b, symbol *which, double x, double y, double width,
                                        double height) {
    const bool patching = which == gensym("patching_rect");
    if (!b || (!patching && which != gensym("presentation_rect")))
        return;
    double *r = patching ? b->b_patching_rect : b->b_presentation_rect;
    const double wanted[4] = {x, y, width, height};
    if (std::memcmp(r, wanted, sizeof wanted) == 0)
        return;
    std::memcpy(r, wanted, sizeof wanted);
    qor::box_tell(b, which->name);
}

__attribute__((weak)) void jbox_updatefont(jbox *b, symbol *, symbol *fontname, char face,
                                           char justification, double size) {
    b->b_fontname = fontname;
    b->b_fontface = face;
    b->b_textjustification = justification;
    b->b_fontsize = size;
    jbox_redraw(b);
}

__attribute__((weak)) void jbox_setfontsize(jbox *b, double size) {
    jbox_updatefont(b, gensym("fontsize"), b->b_fontname, b->b_fontface, b->b_textjustification,
                    std::max(size, 4.0));
}

__attribute__((weak)) void jbox_settextjustification(jbox *b, char value) {
    b->b_textjustification = value == 2 || value == 1 ? value : 0;
}

__attribute__((weak)) void jbox_setpresentation(jbox *b, char flag) {
    if (b->b_presentation == flag)
        return;
    b->b_presentation = flag;
    const double *from = b->b_patching_rect;
    const double zero[4] = {0, 0, 0, 0};
    std::memcpy(b->b_presentation_rect, flag ? from : zero, sizeof zero);
    qor::box_tell(b, "presentation");
}

__attribute__((weak)) void jbox_setbackground(jbox *b, char flag) {
    if (b->b_background == flag)
        return;
    b->b_background = flag;
    qor::box_tell(b, "background");
}

__attribute__((weak)) symbol *jbox_getdescription(jbox *) { return gensym(""); }

} // extern "C"
