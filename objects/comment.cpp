/*
** objects/comment.cpp
** The least "comment" box: a line of text in the box's font and
** "textcolor", replaced by "set".
*/
#include "objects/objects_entries.h"
#include "objects/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attrprops.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace {

// Draws one line of text held as a symbol. comment_set joins its atoms into a string, stores it
// through the "text" attribute and asks for a redraw; comment_paint later reads the symbol, the
// box's font and textcolor afresh. make_class maps the attributes directly onto the fields of this
// struct, so their types and offsets have to change together.
struct Comment {
    jbox b;
    symbol *text;
    jrgba textcolor;
};

constexpr qlong kFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH | JBOX_FONTATTR | JBOX_TEXTJUSTIFICATIONATTR;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<Comment *>(b);
    // An empty symbol rather than null, so the text has a name to draw before the first "set".
    x->text = gensym("");
    x->textcolor = {0, 0, 0, 1};
}

void *comment_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void comment_free(Comment *x) { jbox_free(&x->b); }

// "set" with atoms: their text joined by blanks.
void comment_set(Comment *x, symbol *, qlong argc, atom *argv) {
    // "set gain 3 0.5" gives "gain 3 0.500000", since std::to_string writes six decimals for
    // reals. No atoms at all give an empty text, which clears the box.
    std::string text;
    for (qlong i = 0; i < argc; i++) {
        if (i)
            text += ' ';
        if (atom_gettype(argv + i) == ATOM_SYM)
            text += atom_getsym(argv + i)->name;
        else if (atom_gettype(argv + i) == ATOM_LONG)
            text += std::to_string(atom_getlong(argv + i));
        else
            text += std::to_string(atom_getfloat(argv + i));
    }
    // gensym keeps its own copy of the characters, so the symbol stays valid after the local
    // string is gone.
    object_attr_setsym(x, gensym("text"), gensym(text.c_str()));
    jbox_redraw(&x->b);
}

void comment_paint(Comment *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    // The rectangle only serves as a test that the box has a place in this view; the drawing below
    // uses fixed coordinates.
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    symbol *font = jbox_get_fontname(&x->b.b_ob);
    jgraphics_select_font_face(g, font ? font->name : "", JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    const double size = jbox_get_fontsize(&x->b.b_ob);
    jgraphics_set_font_size(g, size > 0 ? size : 12);
    jgraphics_set_source_jrgba(g, &x->textcolor);
    // The point is the start of the baseline, so moving down by the font size keeps the letters
    // below the top edge. Size 18 starts at (2, 18); a size of 0 falls back to 12 and starts at
    // (2, 12).
    jgraphics_move_to(g, 2, size > 0 ? size : 12);
    jgraphics_show_text(g, x->text ? x->text->name : "");
}

void make_class() {
    qorclass *c = qor::least_box_class("comment", qor::as_method(comment_new), qor::as_method(comment_free),
                                       sizeof(Comment), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(comment_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(comment_paint), "paint", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("text"), gensym("symbol"), 0, nullptr, nullptr,
                                     qlong(offsetof(Comment, text))));
    // Four float64 values are laid over textcolor, which relies on jrgba being four doubles in a
    // row.
    class_addattr(c, attr_offset_array_new(gensym("textcolor"), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           qlong(offsetof(Comment, textcolor))));
    class_attr_addattr_parse(c, gensym("textcolor"), gensym("style"), gensym("symbol"), 0, "rgba");
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

// Has to run before the first comment_new, which builds from g_class; further calls do nothing.
void comment_initclass(void) { std::call_once(g_once, make_class); }
