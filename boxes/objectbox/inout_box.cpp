/*
** boxes/objectbox/inout_box.cpp
** What the inlet and outlet boxes share: the comment, the assistance text,
** what they save, the old format's comment line, the double-click that
** shows the parent, and their paint (a triangle and the number).
*/
#include "boxes/objectbox/inout_box.h"

#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
// A single slot: comlet_new fills it and jinlet_stdargs empties it through take_pending_comment.
// The words therefore go to the next box line that asks, and must be taken before another comment
// line arrives.
binbuf *g_inout_binlet = nullptr;
}

namespace qor {
namespace {

symbol *sym(const char *name) { return gensym(name); }

// Gives an empty string for a null object or null text, so callers test the first character and
// never a null pointer.
const char *comment_text(object *comment) {
    const char *text = comment ? string_getptr(reinterpret_cast<stringobj *>(comment)) : nullptr;
    return text ? text : "";
}

// The comment words of the old format, used up.
std::string take_pending_comment() {
    std::string text;
    if (!g_inout_binlet)
        return text;
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    // The reported size sets the length, so the text in the handle need not end in a zero byte.
    if (h && binbuf_totext(g_inout_binlet, h, &size) == QERR_NONE && size > 0)
        text.assign(*h, size_t(size));
    if (h)
        sysmem_freehandle(h);
    // Released even when the conversion to text failed. Otherwise the old words would stay pending
    // and end up on a later box.
    object_free(g_inout_binlet);
    g_inout_binlet = nullptr;
    return text;
}

// All measures follow the box width. At 30 wide the font size is 12 and the text rectangle starts
// 6 from the left, 18 wide and 15 high. An index of 0 shows the look's fallback letter.
void paint_number(t_jgraphics *g, object *patcher, double w, qlong index, const InoutLook &look) {
    char text[32];
    if (index)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(index));
    else
        strncpy_zero(text, look.fallback, sizeof text);
    symbol *family = patcher ? jpatcher_get_default_fontname(patcher) : nullptr;
    t_jfont *font = jfont_create(family && family->name[0] ? family->name : "Arial",
                                 JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 0.4 * w);
    t_jtextlayout *layout = font ? jtextlayout_create() : nullptr;
    if (layout) {
        jrgba colour = {1, 1, 1, 1};
        // White stays in use when there is no patcher to ask for a colour.
        if (patcher)
            object_attr_getjrgba(patcher, sym("textcolor_inverse"), &colour);
        jtextlayout_set(layout, text, font, 0.2 * w, look.text_y * w, 0.6 * w, 0.5 * w,
                        JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, t_jgraphics_textlayout_flags(0));
        jtextlayout_settextcolor(layout, &colour);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

} // namespace

// A patcher being freed counts as having no box, so callers that are themselves part of that
// teardown leave the containing box alone.
object *inout_containing_box(jbox *b) {
    const jpatcher *p = patcher_record(b->b_patcher);
    return p && !p->p_beingfreed ? p->box : nullptr;
}

qerr inout_comment_get(object *comment, qlong *argc, atom **argv) {
    const char *text = comment_text(comment);
    // An empty comment is reported as no atoms at all, and argv is left untouched.
    if (!text[0]) {
        *argc = 0;
        return QERR_NONE;
    }
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    // The whole text goes out as one symbol, so a comment with spaces, such as "left gain", is
    // still a single atom.
    atom_setsym(*argv, sym(text));
    return QERR_NONE;
}

// Only the first atom counts, and only when it is a symbol. No atoms clears the text; a number in
// first place leaves the old comment standing. The string object is made here if the field is
// still null.
void inout_comment_set(object **comment, qlong argc, atom *argv) {
    if (!*comment)
        *comment = reinterpret_cast<object *>(string_new(""));
    if (*comment && argc > 0 && argv && argv->a_type == ATOM_SYM)
        string_replace(reinterpret_cast<stringobj *>(*comment), argv->a_w.w_sym->name);
    else if (*comment && argc <= 0)
        string_replace(reinterpret_cast<stringobj *>(*comment), "");
}

// Writes at most 512 bytes to s, terminator included. A comment is shown in double quotes; without
// one, the translated fallback appears unquoted.
void inout_assist(object *comment, const char *fallback, char *s) {
    if (!s)
        return;
    const char *text = comment_text(comment);
    if (!text[0]) {
        strncpy_zero(s, gensym_tr(fallback)->name, 512);
        return;
    }
    // The closing quote is kept even when a long comment is cut.
    std::string quoted = std::string("\"") + text;
    // The opening quote is already counted: 509 bytes, the closing quote and the terminator make
    // 511, which fits the 512 that s holds.
    if (quoted.size() > 509)
        quoted.resize(509);
    while (!quoted.empty() && (quoted.back() & 0xC0) == 0x80)
        quoted.pop_back();
    if (!quoted.empty() && (quoted.back() & 0x80))
        quoted.pop_back();
    quoted += '"';
    strncpy_zero(s, quoted.c_str(), 512);
}

void inout_jsave(object *comment, qlong index, dictionary *d) {
    if (!d)
        return;
    dictionary_appendstring(d, sym("comment"), comment_text(comment));
    dictionary_appendlong(d, sym("index"), index);
}

// Does nothing at top level, where there is no parent to show. "vis" is sent before the first view
// is looked up, since the tinge needs a view to go to.
void inout_dblclick(jbox *b) {
    object *box = inout_containing_box(b);
    object *parent = box ? jbox_get_patcher(box) : nullptr;
    if (!parent)
        return;
    object_method(parent, sym("vis"));
    if (object *view = jpatcher_get_firstview(parent)) {
        atom a;
        atom_setobj(&a, box);
        // The ones are widened to pointer size because the message is sent with untyped arguments.
        // The atom lives on this stack frame and is good only for the length of the call.
        object_method(view, sym("tinge"), reinterpret_cast<void *>(qlong(1)), &a, nullptr,
                      reinterpret_cast<void *>(qlong(1)), reinterpret_cast<void *>(qlong(1)),
                      nullptr);
    }
}

void inout_paint(jbox *b, object *view, qlong index, const jrgba &tricolor,
                 const InoutLook &look) {
    auto context = boxes_hooks().view_jgraphics;
    t_jgraphics *g = context ? context(view) : nullptr;
    qrect r{};
    if (!g || jbox_get_rect_for_view(&b->b_ob, view, &r) != QERR_NONE)
        return;
    const double w = r.width, h = r.height;
    jrgba bg = {1, 1, 1, 1};
    if (b->b_patcher)
        jpatcher_get_bgcolor(b->b_patcher, &bg);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle_fill_fast(g, 0, 0, w, h);
    // The scale maps the unit square onto the box, so the look's corners can be used as they are.
    // Restoring afterwards is needed because paint_number works in box units, not in fractions.
    jgraphics_save(g);
    jgraphics_scale(g, w, h);
    jgraphics_set_source_jrgba(g, &tricolor);
    jgraphics_triangle(g, look.tri[0], look.tri[1], look.tri[2], look.tri[3], look.tri[4],
                       look.tri[5]);
    jgraphics_fill(g);
    jgraphics_restore(g);
    // Below 14 units the number is left out and the triangle stands alone; at 14 the font size
    // would be 5.6.
    if (w >= 14)
        paint_number(g, b->b_patcher, w, index, look);
}

} // namespace qor

extern "C" {

void jinlet_stdargs(dictionary *d, symbol *, qlong argc, atom *argv) {
    // Taken before the dictionary is tested, so a call without one still clears the pending words
    // and they cannot reach the next box.
    std::string comment = qor::take_pending_comment();
    if (!d)
        return;
    if (argc >= 3 && argv) {
        atom rect[4];
        // Three whole numbers become four floats, the size serving as both width and height: 40 60
        // 15 gives the rectangle 40, 60, 15, 15. With fewer than three arguments no rectangle is
        // written.
        atom_setfloat(rect, double(atom_getlong(argv)));
        atom_setfloat(rect + 1, double(atom_getlong(argv + 1)));
        atom_setfloat(rect + 2, double(atom_getlong(argv + 2)));
        atom_setfloat(rect + 3, double(atom_getlong(argv + 2)));
        dictionary_appendatoms(d, qor::sym("patching_rect"), 4, rect);
    }
    if (!comment.empty())
        dictionary_appendstring(d, qor::sym("comment"), comment.c_str());
}

// Makes no object and returns null on purpose: its whole effect is to leave the words in
// g_inout_binlet for the line after it.
void *comlet_new(symbol *, qlong argc, atom *argv) {
    symbol *cell = qor::sym("g_inout_binlet");
    // The symbol is bound to the address of the variable, not to the buffer, so the binding stays
    // good when the buffer is freed and a new one is made.
    cell->thing = reinterpret_cast<object *>(&g_inout_binlet);
    if (!g_inout_binlet)
        g_inout_binlet = binbuf_new();
    if (g_inout_binlet)
        binbuf_set(g_inout_binlet, nullptr, argc, argv);
    return nullptr;
}

} // extern "C"
