/*
** objects/widgets/comment.cpp
** The "comment" box: a text the user types into the box as into a
** message box, or that "set" replaces, or "setwithtruncation" cuts to
** fit a width in front of a suffix (a menu label's arrow stays in sight
** however long the value). The text lives in the box's text field,
** which paints it in the box's font, face, "textcolor" and
** "textjustification" over the box's "bgcolor" and saves it with the
** box. A box grows downwards to show all of a new text (or "linecount"
** lines; a text of one line, or a box shorter than one line, keeps its height), so a caller
** reads the grown rectangle back at once; it never
** shrinks, keeping the rectangle a generated window gave it. Made only
** while no class of that name exists, so an external of that name wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"

#include "boxes/base/jbox_rects.h"
#include "boxes/text/textfield.h"
#include "core/classes/class_record.h"
#include "qor/attrprops.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Comment {
    jbox b;
    jrgba textcolor;
    jrgba bgcolor;
    qlong linecount; // 0: as many lines as the text needs
};

// The text field's margins: left, top, right, bottom.
constexpr double kMarginX = 2, kMarginY = 1;

// Resized by hand in both directions, so that a generated window's
// caption keeps the rectangle it was given; typed, it fits its text.
constexpr qlong kFlags = JBOX_TEXTFIELD | JBOX_NODRAWBOX | JBOX_GROWBOTH | JBOX_FIXWIDTH | JBOX_FONTATTR |
                         JBOX_TEXTJUSTIFICATIONATTR;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<Comment *>(b);
    x->textcolor = {0, 0, 0, 1};
    x->bgcolor = {0, 0, 0, 0};
    if (object *field = b->b_textfield) {
        qor::textfield_typedasbox(field);
        textfield_set_textmargins(field, kMarginX, kMarginY, kMarginX, kMarginY);
    }
}

double font_size(Comment *x) {
    const double size = jbox_get_fontsize(&x->b.b_ob);
    return size > 0 ? size : 12;
}

// The box's own font, so that what is measured is what is drawn.
t_jfont *box_font(Comment *x) {
    symbol *name = jbox_get_fontname(&x->b.b_ob);
    const char face = x->b.b_fontface;
    return jfont_create(name ? name->name : "",
                        face & 2 ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                        face & 1 ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, font_size(x));
}

void *comment_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void comment_free(Comment *x) { jbox_free(&x->b); }

// Atoms as one text, joined by blanks: how "set" and "@text" give it.
std::string joined(qlong argc, const atom *argv) {
    std::string text;
    for (qlong i = 0; i < argc; i++) {
        if (i)
            text += ' ';
        const atom *a = argv + i;
        if (atom_gettype(a) == ATOM_SYM)
            text += atom_getsym(a)->name;
        else if (atom_gettype(a) == ATOM_LONG)
            text += std::to_string(atom_getlong(a));
        else if (atom_gettype(a) == ATOM_FLOAT) {
            char number[64];
            snprintf(number, sizeof number, "%g", atom_getfloat(a));
            text += number;
        } else if (atom_gettype(a) == ATOM_OBJ && atom_getobj(a) &&
                   object_classname(static_cast<object *>(atom_getobj(a))) == gensym("string"))
            text += string_getptr(static_cast<stringobj *>(atom_getobj(a)));
    }
    return text;
}

const char *field_text(Comment *x) {
    auto *field = reinterpret_cast<t_textfield *>(x->b.b_textfield);
    const char *text = field ? textfield_getptr(field) : nullptr;
    return text ? text : "";
}

// The height the text needs at the box's width, wrapped by word.
void grow_to_fit(Comment *x, const char *text) {
    qrect r{};
    t_jfont *font = box_font(x);
    if (!font || jbox_get_patching_rect(&x->b.b_ob, &r) != QERR_NONE) {
        if (font)
            jfont_destroy(font);
        return;
    }
    double w = 0, h = 0, line = 0;
    int lines = 0;
    jfont_text_measure(font, "M", nullptr, &line);
    const double wrap = std::max(1.0, r.width - 2 * kMarginX);
    if (*text)
        jfont_text_measuretext_wrapped(font, text, wrap, 0, &w, &h, &lines);
    jfont_destroy(font);
    // A one-line text keeps the rectangle its window gave it; so does a box
    // made shorter than one line of its font, which its window laid out as a
    // label cut to its place (the colour pop-up's value and menu labels).
    if ((x->linecount > 0 ? x->linecount : qlong(lines)) <= 1 || r.height < std::ceil(line + 2 * kMarginY))
        return;
    if (x->linecount > 0)
        h = double(x->linecount) * line;
    const double needed = std::ceil(h + 2 * kMarginY);
    if (needed <= r.height)
        return;
    r.height = needed;
    jbox_set_patching_rect(&x->b.b_ob, &r);
}

void show(Comment *x, const std::string &text) {
    jbox_settext(&x->b, text.c_str());
    grow_to_fit(x, text.c_str());
    jbox_redraw(&x->b);
}

void apply_textcolor(Comment *x) {
    if (object *field = x->b.b_textfield)
        textfield_set_textcolor(field, &x->textcolor);
    jbox_redraw(&x->b);
}

qerr set_textcolor(Comment *x, object *, qlong argc, atom *argv) {
    if (argc < 3 || !argv)
        return QERR_GENERIC;
    x->textcolor = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                    argc > 3 ? atom_getfloat(argv + 3) : 1.0};
    apply_textcolor(x);
    return QERR_NONE;
}

qerr set_linecount(Comment *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    x->linecount = std::max<qlong>(0, atom_getlong(argv));
    grow_to_fit(x, field_text(x));
    return QERR_NONE;
}

qerr get_text(Comment *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setsym(*argv, gensym(field_text(x)));
    return QERR_NONE;
}

qerr set_text(Comment *x, object *, qlong argc, atom *argv) {
    show(x, joined(argc, argv));
    return QERR_NONE;
}

void comment_set(Comment *x, symbol *, qlong argc, atom *argv) { show(x, joined(argc, argv)); }

// The longest start of the text, on a character boundary, that fits
// the width in front of the suffix, with an ellipsis when cut. Widths
// grow with length, so the cut is found by halving.
std::string truncated(t_jfont *font, const std::string &text, double width, const std::string &suffix) {
    auto measure = [font](const std::string &s) {
        double w = 0;
        jfont_text_measure(font, s.c_str(), &w, nullptr);
        return w;
    };
    if (measure(text + suffix) <= width)
        return text + suffix;
    static const std::string ellipsis = "\xE2\x80\xA6";
    std::vector<size_t> cuts; // byte offsets where a character starts
    for (size_t i = 0; i < text.size(); i++)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    // The most characters k (fewer than all) whose start fits with the
    // ellipsis; none fitting leaves the suffix alone.
    auto fits = [&](size_t k) { return measure(text.substr(0, cuts[k]) + ellipsis + suffix) <= width; };
    if (cuts.empty() || !fits(0))
        return suffix;
    size_t lo = 0, hi = cuts.size() - 1; // fits(lo) holds
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.substr(0, cuts[lo]) + ellipsis + suffix;
}

// "setwithtruncation" text width suffix.
void comment_setwithtruncation(Comment *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM ||
        (atom_gettype(argv + 1) != ATOM_LONG && atom_gettype(argv + 1) != ATOM_FLOAT)) {
        object_error(&x->b.b_ob, "setwithtruncation: needs a text, a width and a suffix");
        return;
    }
    const std::string text = atom_getsym(argv)->name;
    const std::string suffix = argc > 2 && atom_gettype(argv + 2) == ATOM_SYM ? atom_getsym(argv + 2)->name : "";
    t_jfont *font = box_font(x);
    if (!font)
        return;
    const std::string shown = truncated(font, text, atom_getfloat(argv + 1), suffix);
    jfont_destroy(font);
    show(x, shown);
}

// The text field paints the text over this.
void comment_paint(Comment *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || x->bgcolor.alpha <= 0 || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void make_class() {
    qorclass *c = qor::least_box_class("comment", qor::as_method(comment_new), qor::as_method(comment_free),
                                       sizeof(Comment), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(comment_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(comment_setwithtruncation), "setwithtruncation", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(comment_paint), "paint", ATOM_CANT, 0);
    // The field saves the text; the attribute lets creation text and
    // scripts give it.
    class_addattr(c, attribute_new(gensym("text"), gensym("symbol"), 0,
                                   qor::as_method(get_text), qor::as_method(set_text)));
    class_attr_addattr_parse(c, gensym("text"), gensym("invisible"), gensym("long"), 0, "1");
    class_addattr(c, attr_offset_array_new(gensym("textcolor"), gensym("float64"), 4, 0, nullptr,
                                           qor::as_method(set_textcolor), 0, qlong(offsetof(Comment, textcolor))));
    class_attr_addattr_parse(c, gensym("textcolor"), gensym("style"), gensym("symbol"), 0, "rgba");
    class_addattr(c, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           qlong(offsetof(Comment, bgcolor))));
    class_attr_addattr_parse(c, gensym("bgcolor"), gensym("style"), gensym("symbol"), 0, "rgba");
    class_addattr(c, attr_offset_new(gensym("linecount"), gensym("long"), 0, nullptr, qor::as_method(set_linecount),
                                     qlong(offsetof(Comment, linecount))));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void comment_initclass(void) { std::call_once(g_once, make_class); }
