/*
** objects/widgets/svgcolor.cpp
** The least "svgcolor" box: the icon named by "filename" (an SVG file on
** the search path) drawn with some of its colours replaced. Each pair
** belongs to a state: "remap_global" always, "remap_on" while toggled,
** "remap_off" while not, "remap_mouseover" while the pointer is over it,
** which wins over the toggle. "off_remap" and "mouseover_remap", once
** set (a theme colour links them), replace the target colour of every
** "remap_off" and "remap_mouseover" pair. "clear" forgets the pairs.
** Without a drawing it fills its rectangle with the colour opaque black
** maps to, the colour every icon of the program is drawn in. A click
** tells the listeners "mouseup".
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attrprops.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/post.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace {

enum class State { global, on, off, mouseover };

struct Remap {
    jrgba from;
    jrgba to;
    State state;
};

struct SvgColor {
    jbox b;
    symbol *filename;
    char draggable;
    char togglemode;
    char toggled;
    char hovered;
    char has_off_remap;
    char has_mouseover_remap;
    jrgba off_remap;
    jrgba mouseover_remap;
    std::vector<Remap> *remaps;
};

constexpr qlong kFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;
std::once_flag g_once;

const char *state_name(State s) {
    switch (s) {
    case State::global:
        return "remap_global";
    case State::on:
        return "remap_on";
    case State::off:
        return "remap_off";
    case State::mouseover:
        return "remap_mouseover";
    }
    return "";
}

void init(jbox *b) {
    auto *x = reinterpret_cast<SvgColor *>(b);
    x->filename = gensym("");
    x->remaps = new std::vector<Remap>;
}

void *svgcolor_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void svgcolor_free(SvgColor *x) {
    jbox_free(&x->b);
    delete x->remaps;
    x->remaps = nullptr;
}

void svgcolor_clear(SvgColor *x) {
    x->remaps->clear();
    jbox_redraw(&x->b);
}

bool is_number(const atom *a) { return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT; }

// Eight numbers: the colour replaced and its replacement. A second pair
// for the same colour and state replaces the first.
void add_remap(SvgColor *x, State state, qlong argc, atom *argv) {
    bool numbers = argc >= 8;
    for (qlong i = 0; numbers && i < 8; i++)
        numbers = is_number(argv + i);
    if (!numbers) {
        object_error(&x->b.b_ob, "%s: needs eight numbers", state_name(state));
        return;
    }
    Remap r{{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)},
            {atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6), atom_getfloat(argv + 7)},
            state};
    for (Remap &known : *x->remaps)
        if (known.state == state && jrgba_compare(&known.from, &r.from)) {
            known = r;
            jbox_redraw(&x->b);
            return;
        }
    x->remaps->push_back(r);
    jbox_redraw(&x->b);
}

void svgcolor_remap_global(SvgColor *x, symbol *, qlong argc, atom *argv) { add_remap(x, State::global, argc, argv); }
void svgcolor_remap_on(SvgColor *x, symbol *, qlong argc, atom *argv) { add_remap(x, State::on, argc, argv); }
void svgcolor_remap_off(SvgColor *x, symbol *, qlong argc, atom *argv) { add_remap(x, State::off, argc, argv); }
void svgcolor_remap_mouseover(SvgColor *x, symbol *, qlong argc, atom *argv) {
    add_remap(x, State::mouseover, argc, argv);
}

// The pairs in force now, each colour once: the state's own pairs over
// the global ones; the pointer's over the toggle's where it has any.
std::vector<Remap> pairs_now(const SvgColor *x) {
    const State toggle = x->togglemode && x->toggled ? State::on : State::off;
    bool hover = false;
    if (x->hovered)
        for (const Remap &m : *x->remaps)
            hover = hover || m.state == State::mouseover;
    const State state = hover ? State::mouseover : toggle;
    std::vector<Remap> out;
    auto put = [&out](Remap m) {
        for (Remap &known : out)
            if (jrgba_compare(&known.from, &m.from)) {
                known = m;
                return;
            }
        out.push_back(m);
    };
    for (const Remap &m : *x->remaps)
        if (m.state == State::global)
            put(m);
    for (Remap m : *x->remaps)
        if (m.state == state) {
            if (state == State::off && x->has_off_remap)
                m.to = x->off_remap;
            if (state == State::mouseover && x->has_mouseover_remap)
                m.to = x->mouseover_remap;
            put(m);
        }
    return out;
}

void svgcolor_paint(SvgColor *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const std::vector<Remap> pairs = pairs_now(x);
    t_jsvg *svg = nullptr;
    if (x->filename && x->filename->name[0])
        jsvg_load_cached(x->filename, &svg);
    if (!svg) {
        const jrgba black{0, 0, 0, 1};
        jrgba shown = black;
        for (const Remap &m : pairs)
            if (jrgba_compare(&m.from, &black))
                shown = m.to;
        jgraphics_set_source_jrgba(g, &shown);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_fill(g);
        return;
    }
    // The cached drawing is shared: a recoloured copy is drawn and dropped.
    t_jsvg *shown = nullptr;
    if (!pairs.empty()) {
        if (t_jsvg_remap *remap = jsvg_remap_create(svg)) {
            for (const Remap &m : pairs)
                jsvg_remap_addcolor(remap, &m.from, &m.to);
            jsvg_remap_perform(remap, &shown);
            jsvg_remap_destroy(remap);
        }
    }
    qrect area{0, 0, r.width, r.height};
    jgraphics_draw_jsvg(g, shown ? shown : svg, &area, JGRAPHICS_SVG_VIEWBOX, 1.0);
    if (shown)
        jsvg_destroy(shown);
}

void set_hovered(SvgColor *x, char on) {
    if (x->hovered == on)
        return;
    x->hovered = on;
    jbox_redraw(&x->b);
}

void svgcolor_mouseenter(SvgColor *x, object *, qpt, qlong) { set_hovered(x, 1); }
void svgcolor_mouseleave(SvgColor *x, object *, qpt, qlong) { set_hovered(x, 0); }
void svgcolor_mousedown(SvgColor *, object *, qpt, qlong) {}

void svgcolor_mouseup(SvgColor *x, object *, qpt, qlong) {
    if (x->togglemode)
        x->toggled = !x->toggled;
    object_notify(x, gensym("mouseup"), nullptr);
    jbox_redraw(&x->b);
}

bool read_color(qlong argc, atom *argv, jrgba *out) {
    if (argc < 3 || !argv)
        return false;
    for (qlong i = 0; i < 3; i++)
        if (!is_number(argv + i))
            return false;
    *out = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
            argc > 3 && is_number(argv + 3) ? atom_getfloat(argv + 3) : 1.0};
    return true;
}

qerr set_target(SvgColor *x, jrgba SvgColor::*color, char SvgColor::*set, qlong argc, atom *argv) {
    if (!read_color(argc, argv, &(x->*color)))
        return QERR_GENERIC;
    x->*set = 1;
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr set_off_remap(SvgColor *x, void *, qlong argc, atom *argv) {
    return set_target(x, &SvgColor::off_remap, &SvgColor::has_off_remap, argc, argv);
}

qerr set_mouseover_remap(SvgColor *x, void *, qlong argc, atom *argv) {
    return set_target(x, &SvgColor::mouseover_remap, &SvgColor::has_mouseover_remap, argc, argv);
}

void add_color_attr(qorclass *c, const char *name, size_t offset, method setter) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, setter, 0,
                                           qlong(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
}

void make_class() {
    qorclass *c = qor::least_box_class("svgcolor", qor::as_method(svgcolor_new), qor::as_method(svgcolor_free),
                                       sizeof(SvgColor), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(svgcolor_clear), "clear", 0);
    class_addmethod(c, qor::as_method(svgcolor_remap_global), "remap_global", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(svgcolor_remap_on), "remap_on", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(svgcolor_remap_off), "remap_off", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(svgcolor_remap_mouseover), "remap_mouseover", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(svgcolor_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(svgcolor_mouseenter), "mouseenter", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(svgcolor_mouseleave), "mouseleave", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(svgcolor_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(svgcolor_mouseup), "mouseup", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("filename"), gensym("symbol"), 0, nullptr, nullptr,
                                     qlong(offsetof(SvgColor, filename))));
    class_addattr(c, attr_offset_new(gensym("draggable"), gensym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(SvgColor, draggable))));
    class_addattr(c, attr_offset_new(gensym("togglemode"), gensym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(SvgColor, togglemode))));
    add_color_attr(c, "off_remap", offsetof(SvgColor, off_remap), qor::as_method(set_off_remap));
    add_color_attr(c, "mouseover_remap", offsetof(SvgColor, mouseover_remap), qor::as_method(set_mouseover_remap));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void svgcolor_initclass(void) { std::call_once(g_once, make_class); }
