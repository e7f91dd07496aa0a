/*
** patcher/messages/legacy_messages.cpp
** Messages of the legacy text form: the name line, the end of a nested
** patcher, connections with midpoints, line and background colours, and
** the flags and names given to the box made last.
*/
#include "core/objects/obex_record.h"
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "core/legacy/legacy_creation.h"
#include "patcher/attributes/patcher_attributes.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/windows/patcher_windows.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <algorithm>
#include <vector>

namespace {

// Serves both "patcher" and "p". The atoms go to the name attribute as they came, and the title
// notification follows so that listeners read the new name.
void *patcher_msg(object *p, symbol *, qlong argc, atom *argv) {
    if (!qor::patcher_record(p))
        return nullptr;
    object_attr_setvalueof(p, gensym("name"), argc, argv);
    jpatcher_patchernotify(p, gensym("title"));
    return nullptr;
}

// The first four atoms are handled exactly as "connect" would take them, and whatever follows is
// midpoint coordinates for the line just made.
void *fasten_msg(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return nullptr;
    // Cleared before connecting, so that a line left from an earlier message cannot be taken for
    // this one and receive its midpoints.
    x->p_extra->lastline = nullptr;
    if (jpatcher_connect(p, gensym("connect"), std::min<qlong>(argc, 4), argv) != QERR_NONE)
        return nullptr;
    object *line = jpatcher_lastmadeline(p);
    // Coordinates come in pairs, so an odd last one is dropped: with 9 atoms, 9 - 4 = 5 is rounded
    // down to 4, two points. With 4 or fewer the line gets no midpoints.
    qlong extra = argc > 4 ? ((argc - 4) & ~qlong{1}) : 0;
    if (!line || extra == 0)
        return nullptr;
    std::vector<atom> points(static_cast<size_t>(extra));
    for (qlong i = 0; i < extra; i++)
        atom_setlong(&points[static_cast<size_t>(i)], atom_getlong(argv + 4 + i));
    object_attr_setvalueof(line, gensym("midpoints"), extra, points.data());
    return nullptr;
}

// Ends the loading of a nested patcher. "#P" and "#B" go back to the values saved in this patcher,
// so the lines that follow address the enclosing patcher again.
void *pop_msg(object *p, qlong show) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return nullptr;
    gensym("#P")->thing = x->p_loadparent;
    gensym("#B")->thing = x->p_loadparentbox;
    // The saved values are cleared once handed back, so they serve for a single pop.
    x->p_loadparent = nullptr;
    x->p_loadparentbox = nullptr;
    qor::binding_changed(); // the parent is now the box's or nesting's
    // A window opens only if the message asks for it and neither the bound symbol nor the global
    // setting holds it back.
    if (show && !gensym("inhibit_subpatcher_vis")->thing &&
        !jpatcher_dontshowsubpatcher())
        jpatcher_vis_imp(p, 1);
    x->importing = 0;
    if (x->p_legacy)
        x->p_legacy->fontnum = -1;
    if (auto queue = qor::patchers_hooks().loadbang_queueobject)
        queue(p);
    // The finished patcher becomes the newest object, in place of whatever was made last inside
    // it.
    g_qor_newest = p;
    return p;
}

// Colours the line made last. Zero or less takes the patcher's default line colour, 1 keeps the
// grey set below, and 2 or more goes through the box colour index.
void *lcolor_msg(object *p, qlong number) {
    object *line = jpatcher_lastmadeline(p);
    if (!line)
        return nullptr;
    jrgba color = {0.6667, 0.6667, 0.6667, 1.0};
    if (number <= 0)
        jpatcher_getdefaultcolor(p, gensym("default_plcolor"), &color);
    else if (number >= 2)
        set_jrgba_from_boxcolor_index(number, &color);
    jpatchline_set_color(line, &color);
    return nullptr;
}

// Both background messages end here, going through the attribute and not a field, so its setter
// runs.
void set_bgcolor(object *p, double r, double g, double b, double a) {
    double rgba[4] = {r, g, b, a};
    object_attr_setdouble_array(p, gensym("locked_bgcolor"), 4, rgba);
}

// Takes whole numbers from 0 to 255 and makes them fractions: 51 becomes 0.2, and 300 is clamped
// to 255 and becomes 1.0. Missing components stay 0, and the colour is always opaque.
void *brgb_msg(object *p, symbol *, qlong argc, atom *argv) {
    double c[3] = {0, 0, 0};
    for (qlong i = 0; i < 3 && i < argc; i++)
        c[i] = std::clamp<qlong>(atom_getlong(argv + i), 0, 255) / 255.0;
    set_bgcolor(p, c[0], c[1], c[2], 1.0);
    return nullptr;
}

// Unlike "brgb", the components are already fractions and pass through without clamping. Missing
// ones keep their starting value, so a lone 0.5 gives 0.5, 0, 0 with alpha 1.
void *brgba_msg(object *p, symbol *, qlong argc, atom *argv) {
    double c[4] = {0, 0, 0, 1};
    for (qlong i = 0; i < 4 && i < argc; i++)
        c[i] = atom_getfloat(argv + i);
    set_bgcolor(p, c[0], c[1], c[2], c[3]);
    return nullptr;
}

// The box made last, not the front one: "background" has just sent it
// behind the others.
object *newest_box(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_extra ? x->p_extra->lastlinked : nullptr;
}

void *background_msg(object *p) {
    if (object *box = newest_box(p))
        jbox_set_background(box, 1);
    return nullptr;
}

void *noclick_msg(object *p) {
    if (object *box = newest_box(p))
        jbox_set_ignoreclick(box, 1);
    return nullptr;
}

// Accepted so that text holding this line still loads; its two numbers have no effect.
void *origin_msg(object *, qlong, qlong) { return nullptr; }

void *objectname_msg(object *p, symbol *, qlong argc, atom *argv) {
    auto *box = static_cast<object *>(gensym("g_qor_newest_box")->thing);
    // The newest box is global and may sit in another patcher, so its id must be found in p before
    // it is named.
    if (box && argc > 0 && argv[0].a_type == ATOM_SYM && jpatcher_getboxfromid(p, jbox_get_id(box)))
        jbox_set_varname(box, atom_getsym(argv));
    return nullptr;
}

// The first atom is a selector and the rest are its arguments; the whole is sent to p again while
// new objects are being hidden.
void *hidden_msg(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || argc < 1 || argv[0].a_type != ATOM_SYM)
        return nullptr;
    qlong before = x->p_hidenewobjects;
    x->p_hidenewobjects = 1;
    object_method_typed(p, atom_getsym(argv), argc - 1, argv + 1, nullptr);
    // The former value is put back, not zero, so a "hidden" inside another does not end the outer
    // one early.
    x->p_hidenewobjects = before;
    return nullptr;
}

} // namespace

extern "C" void jpatcher_legacymessages_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(patcher_msg), "patcher", ATOM_GIMME, 0);
    class_addmethod(c, as_method(patcher_msg), "p", ATOM_GIMME, 0);
    class_addmethod(c, as_method(brgb_msg), "brgb", ATOM_GIMME, 0);
    class_addmethod(c, as_method(brgba_msg), "brgba", ATOM_GIMME, 0);
    class_addmethod(c, as_method(objectname_msg), "objectname", ATOM_GIMME, 0);
    class_addmethod(c, as_method(hidden_msg), "hidden", ATOM_GIMME, 0);
    class_addmethod(c, as_method(fasten_msg), "fasten", ATOM_GIMME, 0);
    // The optional argument reads as 0 when left out, so a bare "pop" opens no window.
    class_addmethod(c, as_method(pop_msg), "pop", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(lcolor_msg), "lcolor", ATOM_LONG, 0);
    class_addmethod(c, as_method(background_msg), "background", 0);
    class_addmethod(c, as_method(origin_msg), "origin", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(noclick_msg), "noclick", 0);
}
