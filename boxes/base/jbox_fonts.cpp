/*
** boxes/base/jbox_fonts.cpp
** A box's font and justification: sizes from the oldest documents
** converted, every font change keeping the text's share of the box's
** width, and the justification passed on to the text field.
*/
#include "boxes/base/jbox_rects.h"

#include "patcher/patchers/patchers_hooks.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }

constexpr double kSmallestFontSize = 4;

// Documents of the oldest format measured sizes by character height;
// without the font's height ratio the size is taken as it stands.
double converted_size(jbox *b, double size) {
    const jpatcher *p = qor::patcher_record(b->b_patcher);
    auto ratio = qor::patchers_hooks().font_heightratio;
    if (!p || p->fileversion != 0 || !ratio)
        return size;
    const double r = ratio(b->b_fontname, size);
    return r > 0 ? size * 1.333333333333 / r : size;
}

} // namespace

extern "C" {

void jbox_setfontsize(jbox *jb, double size) {
    object *box = jb ? &jb->b_ob : nullptr;
    jbox *b = rec(box);
    if (!b)
        return;
    size = std::max(converted_size(b, size), kSmallestFontSize);
    jbox_updatefont(rec(box), gensym("fontsize"), b->b_fontname, b->b_fontface, b->b_textjustification,
                    size);
}

void jbox_updatefont(jbox *jb, symbol *changed, symbol *fontname, char face, char justification,
                     double size) {
    object *box = jb ? &jb->b_ob : nullptr;
    jbox *b = rec(box);
    if (!b)
        return;
    jbox_prepareforfontchanges(box);
    if (fontname)
        b->b_fontname = fontname;
    b->b_fontface = face;
    b->b_textjustification = justification;
    b->b_fontsize = size;
    jbox_updatesizeafterfontchanges(box);
    jbox_fontchanged(box, changed);
}

void jbox_fontchanged(object *box, symbol *changed) {
    jbox *b = rec(box);
    if (!b)
        return;
    jbox_validaterects(rec(box));
    if (changed == gensym("textjustification"))
        jbox_settextjustification(rec(box), b->b_textjustification);
    jbox_redraw(b);
}

void jbox_settextjustification(jbox *jb, char value) {
    object *box = jb ? &jb->b_ob : nullptr;
    jbox *b = rec(box);
    if (!b)
        return;
    b->b_textjustification = value == 2 ? 2 : value == 1 ? 1 : 0;
    object *field = b->b_textfield;
    if (!field)
        return;
    // Right, centred, left in the toolkit's bits; the higher bits stay.
    static const qlong bits[] = {1, 4, 2};
    symbol *justification = gensym("justification");
    const qlong kept = object_attr_getlong(field, justification) & 0xF8;
    object_attr_setlong(field, justification, kept | bits[int(b->b_textjustification)]);
    if (object_attr_getlong(field, gensym("isediting")))
        object_method(field, gensym("textchanged"));
}

} // extern "C"
