/*
** objects/widgets/tab.cpp
** The stand-in "tab" box: the names in "tabs" side by side in equal
** segments, the chosen one ("activetab", "activetabname") filled with
** "htabcolor" over "tabcolor". "int" chooses by index, "symbol" by name,
** a click by place; each choice sets "activetab", whose "attr_modified"
** is how the box's listeners hear it. "setdragcallback" lends the
** pointer's presses and releases on the tabs to its owner.
*/
#include "objects/widgets/tab.h"

#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Shows a list of names as equal segments and keeps track of the chosen one. The "int" and
// "symbol" messages and clicks all go through choose, which sets the attribute, so activetab_set
// is the one place where the index is checked and the name brought into step with it. Painting and
// clicking both divide the box's width by the number of tabs, so they must keep the same
// arithmetic to agree on where a tab lies. The list is allocated in init and may be null; count
// reads that as no tabs.
struct Tab {
    jbox b;
    std::vector<symbol *> *tabs;
    qlong activetab; // -1: none chosen
    symbol *activetabname;
    qlong mode;
    qlong valign;
    char segmented;
    char colorselectedtext;
    symbol *annotation_name;
    jrgba tabcolor;
    jrgba htabcolor;
    tab_dragcallback dragcallback;
    void *dragdata;
    bool pressed; // a press told the callback; its release is told too
};

constexpr qlong kFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH | JBOX_FONTATTR;

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

void init(jbox *b) {
    auto *x = reinterpret_cast<Tab *>(b);
    // If the allocation fails the pointer is null: the box then draws an empty bar, and tabs_set
    // reports that memory ran out.
    x->tabs = new (std::nothrow) std::vector<symbol *>;
    x->activetab = -1;
    x->activetabname = sym("");
    x->annotation_name = sym("");
    x->tabcolor = {0.85, 0.85, 0.85, 1};
    x->htabcolor = {0.35, 0.55, 0.85, 1};
}

void *tab_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void tab_free(Tab *x) {
    jbox_free(&x->b);
    // The list goes after jbox_free, so whatever that call sets off still finds it.
    delete x->tabs;
    x->tabs = nullptr;
}

qlong count(const Tab *x) { return x->tabs ? qlong(x->tabs->size()) : 0; }

// A number in "tabs" names its tab by its text.
symbol *atom_name(const atom *a) {
    switch (atom_gettype(a)) {
    case ATOM_SYM:
        return atom_getsym(a);
    case ATOM_LONG:
        return gensym(std::to_string(atom_getlong(a)).c_str());
    case ATOM_FLOAT: {
        char text[64];
        // At most six significant digits, without trailing zeros: 2.50 becomes "2.5".
        snprintf(text, sizeof text, "%g", atom_getfloat(a));
        return gensym(text);
    }
    default:
        // tabs_set leaves out atoms that have no name, so the tabs after them move up a place.
        return nullptr;
    }
}

qerr tabs_get(Tab *x, object *, qlong *argc, atom **argv) {
    qlong capacity = 0;
    // An empty list is given back as a single empty symbol, so room for at least one atom is asked
    // for.
    const qlong n = std::max<qlong>(count(x), 1);
    atom *out = qor::result_atoms(argc, argv, n, &capacity);
    if (!out || capacity < n)
        return QERR_OUTOFMEM;
    if (!count(x))
        atom_setsym(out, sym(""));
    for (qlong i = 0; i < count(x); i++)
        atom_setsym(out + i, (*x->tabs)[size_t(i)]);
    *argc = n;
    *argv = out;
    return QERR_NONE;
}

void choose(Tab *x, qlong index);

// The new names are gathered aside and moved in at once, and no arguments empties the list. With
// tab 4 chosen, a new list of three falls back to tab 0 and an empty one to -1. If the index still
// fits, only the name is renewed and no change of "activetab" is announced.
qerr tabs_set(Tab *x, object *, qlong argc, atom *argv) {
    if (!x->tabs)
        return QERR_OUTOFMEM;
    std::vector<symbol *> names;
    for (qlong i = 0; argv && i < argc; i++)
        if (symbol *s = atom_name(argv + i))
            names.push_back(s);
    *x->tabs = std::move(names);
    // The chosen tab keeps its place while there is one there.
    if (x->activetab >= count(x))
        choose(x, count(x) ? 0 : -1);
    else if (x->activetab >= 0)
        x->activetabname = (*x->tabs)[size_t(x->activetab)];
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr activetabname_get(Tab *x, object *, qlong *argc, atom **argv) {
    qlong capacity = 0;
    atom *out = qor::result_atoms(argc, argv, 1, &capacity);
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    // Read from the list by index and not from the stored name; no choice gives the empty symbol.
    atom_setsym(out, x->activetab >= 0 && x->activetab < count(x) ? (*x->tabs)[size_t(x->activetab)] : sym(""));
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}

qerr activetab_set(Tab *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || (atom_gettype(argv) != ATOM_LONG && atom_gettype(argv) != ATOM_FLOAT))
        return QERR_GENERIC;
    const qlong index = atom_getlong(argv);
    // An index with no tab means none chosen and is not an error here, whereas tab_int complains
    // and keeps the old choice.
    x->activetab = index >= 0 && index < count(x) ? index : -1;
    x->activetabname = x->activetab >= 0 ? (*x->tabs)[size_t(x->activetab)] : sym("");
    jbox_redraw(&x->b);
    return QERR_NONE;
}

// Through the attribute, so that every listener hears "attr_modified".
void choose(Tab *x, qlong index) { object_attr_setlong(x, sym("activetab"), index); }

void tab_int(Tab *x, qlong index) {
    if (index < 0 || index >= count(x)) {
        object_error(&x->b.b_ob, "int: no tab %ld", long(index));
        return;
    }
    choose(x, index);
}

void tab_symbol(Tab *x, symbol *name) {
    // Symbols are unique for their text, so comparing pointers is enough. If two tabs share a name
    // the first one is chosen.
    for (qlong i = 0; i < count(x); i++)
        if ((*x->tabs)[size_t(i)] == name) {
            choose(x, i);
            return;
        }
    object_error(&x->b.b_ob, "symbol: no tab named %s", name ? name->name : "");
}

// The function arrives as a general method pointer and is cast back to its real type before it is
// kept. A null one switches the calls off, as both mouse methods test for it.
void tab_setdragcallback(Tab *x, method fn, void *data) {
    x->dragcallback = reinterpret_cast<tab_dragcallback>(reinterpret_cast<void (*)()>(fn));
    x->dragdata = data;
}

// Zero stands for no tabs or no rectangle in this view; the test for no tabs also guards the
// division.
double segment_width(Tab *x, object *view) {
    qrect r{};
    if (!count(x) || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return 0;
    return r.width / double(count(x));
}

void tab_mousedown(Tab *x, object *view, qpt pt, qlong) {
    const double w = segment_width(x, view);
    if (w <= 0 || pt.x < 0)
        return;
    // With three tabs in a width of 300, a press at 250 gives index 2 and passes on 50, the
    // distance into that tab. A press at exactly 300 gives 3, which the next test turns away.
    const qlong index = qlong(std::floor(pt.x / w));
    if (index >= count(x))
        return;
    choose(x, index);
    if (x->dragcallback) {
        // Set so that tab_mouseup reports just those releases whose press was reported.
        x->pressed = true;
        x->dragcallback(x->dragdata, &x->b.b_ob, (*x->tabs)[size_t(index)], pt.x - double(index) * w);
    }
}

void tab_mouseup(Tab *x, object *, qpt, qlong) {
    if (!x->pressed)
        return;
    // Cleared even if the callback has been taken away since the press. A null name with a
    // distance of 0 is how the callback recognises a release.
    x->pressed = false;
    if (x->dragcallback)
        x->dragcallback(x->dragdata, &x->b.b_ob, nullptr, 0);
}

// Scales the three colours and leaves alpha alone: 0.85 by 0.75 gives 0.6375. The clamp keeps a
// factor above one within range.
jrgba shade(const jrgba &c, double by) {
    return {std::clamp(c.red * by, 0., 1.), std::clamp(c.green * by, 0., 1.), std::clamp(c.blue * by, 0., 1.), c.alpha};
}

void tab_paint(Tab *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    // The order is the layering: the bar, the chosen segment over it, the dividing lines, and the
    // names on top.
    jgraphics_set_source_jrgba(g, &x->tabcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    const qlong n = count(x);
    if (!n)
        return;
    const double w = r.width / double(n);
    // The index is tested because -1 stands for no choice and would put the fill left of the box.
    if (x->activetab >= 0 && x->activetab < n) {
        jgraphics_set_source_jrgba(g, &x->htabcolor);
        jgraphics_rectangle(g, double(x->activetab) * w, 0, w, r.height);
        jgraphics_fill(g);
    }
    if (x->segmented) {
        const jrgba line = shade(x->tabcolor, 0.75);
        jgraphics_set_source_jrgba(g, &line);
        // Starts at 1 so that lines fall only between tabs, at 100 and 200 for three tabs in 300.
        // They are rounded to whole units and stop 4 short of the top and bottom, but stay at
        // least 1 high.
        for (qlong i = 1; i < n; i++) {
            jgraphics_rectangle(g, std::round(double(i) * w), 4, 1, std::max(r.height - 8, 1.));
            jgraphics_fill(g);
        }
    }
    symbol *font = jbox_get_fontname(&x->b.b_ob);
    // A box without a usable font size falls back to 11, which also enters the baseline below.
    const double size = jbox_get_fontsize(&x->b.b_ob) > 0 ? jbox_get_fontsize(&x->b.b_ob) : 11;
    jgraphics_select_font_face(g, font ? font->name : "", jbox_get_font_slant(&x->b.b_ob),
                               jbox_get_font_weight(&x->b.b_ob));
    jgraphics_set_font_size(g, size);
    const jrgba text = {0.1, 0.1, 0.1, 1};
    const jrgba selected = {1, 1, 1, 1};
    for (qlong i = 0; i < n; i++) {
        const char *name = (*x->tabs)[size_t(i)]->name;
        double tw = 0, th = 0;
        jgraphics_text_measure(g, name, &tw, &th);
        const bool chosen = i == x->activetab && x->colorselectedtext;
        jgraphics_set_source_jrgba(g, chosen ? &selected : &text);
        // "valign" 1 centres the line in the bar; 0 sets it at the top.
        const double baseline = x->valign ? (r.height + size) / 2 - 2 : size + 2;
        // In a segment 100 wide a name of 60 starts 20 in; a name of 120 would start left of the
        // segment and is held at 2. For a height of 24 and a size of 11 the centred baseline is
        // 17.5 - 2 = 15.5.
        jgraphics_move_to(g, double(i) * w + std::max((w - tw) / 2, 2.), baseline);
        jgraphics_show_text(g, name);
    }
}

void add_offset(qorclass *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, nullptr, qlong(offset)));
}

// A colour is registered as four doubles starting at the offset, the layout of jrgba.
void add_rgba(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr, nullptr, 0, qlong(offset)));
    class_attr_addattr_parse(c, sym(name), sym("style"), sym("symbol"), 0, "rgba");
}

// Adds the methods and attributes before the class is registered, and sets g_class, which tab_new
// needs, at the end. If the class cannot be made, g_class stays null and call_once does not try
// again.
void make_class() {
    qorclass *c =
        qor::least_box_class("tab", qor::as_method(tab_new), qor::as_method(tab_free), sizeof(Tab), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(tab_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(tab_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(tab_setdragcallback), "setdragcallback", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tab_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tab_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tab_mouseup), "mouseup", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("tabs"), sym("atom"), 0, qor::as_method(tabs_get),
                                     qor::as_method(tabs_set), 0));
    class_addattr(c, attr_offset_new(sym("activetab"), sym("long"), 0, nullptr,
                                     qor::as_method(activetab_set), qlong(offsetof(Tab, activetab))));
    // Users cannot set the name; it follows "activetab". The offset is 0 because the getter works
    // the value out itself.
    class_addattr(c, attr_offset_new(sym("activetabname"), sym("symbol"), ATTR_FLAG_USER_NOSET,
                                     qor::as_method(activetabname_get), nullptr, 0));
    add_offset(c, "mode", "long", offsetof(Tab, mode));
    add_offset(c, "valign", "long", offsetof(Tab, valign));
    add_offset(c, "segmented", "char", offsetof(Tab, segmented));
    add_offset(c, "colorselectedtext", "char", offsetof(Tab, colorselectedtext));
    add_offset(c, "annotation_name", "symbol", offsetof(Tab, annotation_name));
    add_rgba(c, "tabcolor", offsetof(Tab, tabcolor));
    add_rgba(c, "htabcolor", offsetof(Tab, htabcolor));
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// Later calls do nothing, and a call made at the same time from another thread waits until the
// class is ready.
void tab_initclass(void) { std::call_once(g_once, make_class); }
