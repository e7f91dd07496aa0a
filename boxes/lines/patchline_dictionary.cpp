/*
** boxes/lines/patchline_dictionary.cpp
** A patch line as a "patchline" dictionary and as a formatting
** dictionary, its own colour against the patcher's, and the colour it
** paints with.
*/
#include "boxes/lines/patchline_connection.h"

#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_types.h"

#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

using qor::line_rec;

// Writes a line into the document's dictionary, makes and applies the smaller formatting
// dictionary, and settles which colour the line shows. Each end is stored as a pair of box id and
// outlet or inlet number, with an empty symbol when there is no box or id, so the pair keeps its
// shape. The shared state behind the colour code is l_owncolor: when set, l_color counts,
// otherwise the patcher's colour does. jpatchline_setcolor and jpatchline_setdefaultattr change
// that flag, and the getters and both dictionaries follow it.
void append_end(dictionary *d, const char *key, object *box, qlong number) {
    symbol *id = box ? object_attr_getsym(box, gensym("id")) : nullptr;
    atom end[2];
    atom_setsym(end, id ? id : gensym(""));
    atom_setlong(end + 1, number);
    dictionary_appendatoms(d, gensym(key), 2, end);
}

// Without a patcher the answer is opaque black, (0, 0, 0, 1), so callers have four usable values
// in either case.
void patcher_colour(jpatchline *x, double *rgba) {
    jpatcher *p = qor::patcher_record(x->l_patcher);
    for (int i = 0; i < 4; i++)
        rgba[i] = p ? p->patchlinecolor[i] : (i == 3 ? 1.0 : 0.0);
}

void line_colour(jpatchline *x, double *rgba) {
    if (x->l_owncolor)
        for (int i = 0; i < 4; i++)
            rgba[i] = x->l_color[i];
    else
        patcher_colour(x, rgba);
}

qerr answer_colour(const double *rgba, qlong *argc, atom **argv) {
    char alloc = 0;
    // A caller's array of fewer than four atoms is refused rather than overrun.
    if (!argc || !argv || atom_alloc_array(4, argc, argv, &alloc) != QERR_NONE || *argc < 4)
        return QERR_OUTOFMEM;
    *argc = 4;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, rgba[i]);
    return QERR_NONE;
}

// An inherited colour is normally left out, so the line goes on following its patcher when loaded.
// With the patcher's "imprint" on, the colour in effect is written even if it is inherited.
void append_colour(jpatchline *x, dictionary *d) {
    const bool imprint = x->l_patcher && object_attr_getchar(x->l_patcher, gensym("imprint"));
    if (!imprint && !x->l_owncolor)
        return;
    double rgba[4];
    line_colour(x, rgba);
    atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, rgba[i]);
    dictionary_appendatoms(d, gensym("color"), 4, a);
}

// Order means something only where an outlet feeds several connections. An unplugged line has no
// l_outlet, and a negative order is not written.
void append_order(jpatchline *x, dictionary *d) {
    auto *o = static_cast<outlet *>(x->l_outlet);
    if (!o || !outlet_hasmultipleconnections(o))
        return;
    const qlong order = outlet_getorder(o, x->l_inlet);
    if (order >= 0)
        dictionary_appendlong(d, gensym("order"), order);
}

// The class passes its methods a jpatchline; these wrappers hand its object header to the shared
// functions.
void line_appendtodictionary(jpatchline *x, dictionary *d) {
    jpatchline_appendtodictionary(&x->l_ob, d);
}

void line_applyformatting(jpatchline *x, dictionary *d) {
    jpatchline_applyformatting(&x->l_ob, d);
}

qlong line_defaultattr(jpatchline *x, symbol *name) { return jpatchline_defaultattr(&x->l_ob, name); }

void line_setdefaultattr(jpatchline *x, symbol *name, qlong isdefault, qlong redraw) {
    jpatchline_setdefaultattr(&x->l_ob, name, isdefault, redraw);
}

} // namespace

extern "C" {

// Hidden, disabled and midpoints are written only when they differ from the plain case, so a
// missing key means not hidden, not disabled or no midpoints.
void jpatchline_appendtodictionary(object *line, dictionary *d) {
    jpatchline *x = line_rec(line);
    if (!x || !d)
        return;
    append_end(d, "source", x->l_box1, x->l_outletnum);
    append_end(d, "destination", x->l_box2, x->l_inletnum);
    if (x->l_hidden)
        dictionary_appendlong(d, gensym("hidden"), 1);
    append_colour(x, d);
    // Two numbers for each point: a trail of 3 points gives 6 atoms in a single list.
    if (const qlong n = x->l_trail ? 2 * x->l_trail->count : 0) {
        std::vector<atom> a(static_cast<size_t>(n));
        const double *points = jpatchline_trail_points(x->l_trail);
        for (qlong i = 0; i < n; i++)
            atom_setfloat(&a[static_cast<size_t>(i)], points[i]);
        dictionary_appendatoms(d, gensym("midpoints"), n, a.data());
    }
    jpatchline_appendwiretap(&x->l_ob, d);
    if (x->l_disabled)
        dictionary_appendlong(d, gensym("disabled"), 1);
    append_order(x, d);
}

// Nothing here keeps the new dictionary, so it is the caller's to free. Unlike the saved form,
// both flags are written even when 0, so that applying the result can also show or enable a line.
// A colour appears only if the line has its own.
dictionary *jpatchline_getformatting(object *line) {
    jpatchline *x = line_rec(line);
    dictionary *d = x ? dictionary_new() : nullptr;
    if (!d)
        return nullptr;
    if (x->l_owncolor) {
        atom a[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, x->l_color[i]);
        dictionary_appendatoms(d, gensym("patchlinecolor"), 4, a);
    }
    dictionary_appendlong(d, gensym("disabled"), x->l_disabled);
    dictionary_appendlong(d, gensym("hidden"), x->l_hidden);
    return d;
}

// Values go in through the attributes, not the fields, so that their setters run: "disabled"
// really disconnects, and the colour is weighed against the target's own patcher. A key that is
// missing leaves that property as it was.
void jpatchline_applyformatting(object *line, dictionary *format) {
    if (!line || !format)
        return;
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(format, gensym("patchlinecolor"), &count, &atoms) == QERR_NONE)
        object_attr_setvalueof(line, gensym("patchlinecolor"), count, atoms);
    qlong flag = 0;
    if (dictionary_getlong(format, gensym("hidden"), &flag) == QERR_NONE)
        object_attr_setchar(line, gensym("hidden"), flag ? 1 : 0);
    if (dictionary_getlong(format, gensym("disabled"), &flag) == QERR_NONE)
        object_attr_setchar(line, gensym("disabled"), flag ? 1 : 0);
}

// A colour equal to the patcher's in all four parts does not count as the line's own, and the line
// goes back to following the patcher. In a patcher of (0, 0, 0, 1), setting (0, 0, 0, 1) leaves
// l_owncolor at 0, while (0, 0, 0, 0.5) differs in the last part and sets it to 1. The comparison
// is exact.
void jpatchline_setcolor(object *line, const double *color) {
    jpatchline *x = line_rec(line);
    if (!x || !color)
        return;
    double theirs[4];
    patcher_colour(x, theirs);
    x->l_owncolor = 0;
    for (int i = 0; i < 4; i++) {
        x->l_color[i] = color[i];
        if (color[i] != theirs[i])
            x->l_owncolor = 1;
    }
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, line, gensym("color"));
}

// The name is not looked at: the answer is about the colour alone.
qlong jpatchline_defaultattr(object *line, symbol *) {
    jpatchline *x = line_rec(line);
    return x && !x->l_owncolor;
}

void jpatchline_setdefaultattr(object *line, symbol *, qlong isdefault, qlong redraw) {
    jpatchline *x = line_rec(line);
    if (!x)
        return;
    // Only the flag changes. l_color keeps its values, so turning the default on and off again
    // brings the earlier colour back.
    x->l_owncolor = !isdefault;
    if (redraw)
        jpatchline_notifychanged(line);
}

} // extern "C"

namespace qor {

qerr patchline_get_colour(object *line, object *, qlong *argc, atom **argv) {
    double rgba[4];
    line_colour(line_rec(line), rgba);
    return answer_colour(rgba, argc, argv);
}

qerr patchline_set_colour(object *line, object *, qlong argc, atom *argv) {
    if (argc < 3 || !argv)
        return QERR_GENERIC;
    // Three values are enough; alpha is then 1. Fewer than three change nothing.
    double rgba[4] = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                      argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    jpatchline_setcolor(line, rgba);
    return QERR_NONE;
}

// A line's own colour wins over its signal type. Otherwise the multichannel test comes first, so a
// line that passes both tests gets the multichannel default.
qerr patchline_get_paintcolor(object *line, object *, qlong *argc, atom **argv) {
    jpatchline *x = line_rec(line);
    double rgba[4];
    // Filled before the type is considered, so a line with no fallback or no patcher still answers
    // with a colour.
    line_colour(x, rgba);
    const char *fallback = nullptr;
    if (!x->l_owncolor && jpatchline_ismultichannelsignal(line))
        fallback = "default_multichannelplcolor";
    else if (!x->l_owncolor && jpatchline_issignaltype(line))
        fallback = "default_sigplcolor";
    if (fallback && x->l_patcher)
        object_attr_getdouble_array(x->l_patcher, gensym(fallback), 4, rgba);
    return answer_colour(rgba, argc, argv);
}

qerr patchline_set_hidden(object *line, object *, qlong argc, atom *argv) {
    jpatchline *x = line_rec(line);
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    x->l_hidden = atom_getlong(argv) != 0;
    // Sent even when the value is unchanged, unlike the notice for "editactive".
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, line, gensym("hidden"));
    return QERR_NONE;
}

void patchline_connection_methods(qorclass *c) {
    // ATOM_CANT, since these take C pointers and numbers directly and are meant for calls from
    // code, not for typed messages.
    class_addmethod(c, as_method(line_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_applyformatting), "applyformatting", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_defaultattr), "defaultattr", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_setdefaultattr), "setdefaultattr", ATOM_CANT, 0);
}

} // namespace qor
