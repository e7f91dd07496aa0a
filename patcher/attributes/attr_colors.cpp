/*
** patcher/attributes/attr_colors.cpp
** The patcher's colour attributes: default patch line colours (every line
** hears of a set), inlet and outlet colours, the bogus-object colour that
** all patchers share, the two background colours, and colours read from
** the object defaults.
*/
#include "patcher/attributes/attribute_internal.h"

#include "patcher/attributes/attributes_hooks.h"
#include "patcher/notify/patcher_notify.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

using namespace qor;

namespace {

// One colour for every patcher: boxes whose class cannot be made.
double g_boguscolor[4] = {0.73, 0.62, 0.52, 0.35};

symbol *attr_name(object *attr) {
    return attr ? reinterpret_cast<qorattr *>(attr)->a_name : nullptr;
}

// The record field of a default patch line colour, by attribute name.
double *plcolor_field(jpatcher *x, symbol *name) {
    if (name == gensym("default_plcolor"))
        return x->default_plcolor;
    if (name == gensym("default_sigplcolor"))
        return x->default_sigplcolor;
    if (name == gensym("default_matrixplcolor"))
        return x->default_matrixplcolor;
    if (name == gensym("default_multichannelplcolor"))
        return x->default_multichannelplcolor;
    return nullptr;
}

double *iocolor_field(jpatcher *x, symbol *name) {
    if (name == gensym("locked_iocolor"))
        return x->locked_iocolor;
    if (name == gensym("unlocked_iocolor"))
        return x->unlocked_iocolor;
    return nullptr;
}

// Stores an rgba value read from at least three numbers; fewer leave the
// colour as it was.
void store_rgba(double *field, qlong argc, atom *argv) {
    double rgba[4];
    if (attr_rgba_from_atoms(argc, argv, rgba))
        std::memcpy(field, rgba, sizeof rgba);
}

} // namespace

extern "C" {

void jpatcher_updatelines(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_lines)
        return;
    symbol *changed = gensym("linechanged");
    for (qlong i = 0, n = linklist_getsize(x->p_lines); i < n; i++)
        if (auto *line = static_cast<object *>(linklist_getindex(x->p_lines, i)))
            jpatcher_linenotify(p, line, changed);
}

// Lines hear of it even when the colour did not change: a line that
// follows the default redraws either way.
qerr jpatcher_attrset_plcolor(void *p, object *attr, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    double *field = x ? plcolor_field(x, attr_name(attr)) : nullptr;
    if (!field)
        return QERR_GENERIC;
    store_rgba(field, argc, argv);
    jpatcher_updatelines(&x->p_ob);
    return QERR_NONE;
}

qerr jpatcher_attrset_iocolor(void *p, object *attr, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    double *field = x ? iocolor_field(x, attr_name(attr)) : nullptr;
    if (!field)
        return QERR_GENERIC;
    store_rgba(field, argc, argv);
    attr_notify(x, "redraw");
    return QERR_NONE;
}

qerr jpatcher_attrget_boguscolor(void *, object *, qlong *argc, atom **argv) {
    return attr_answer_doubles(argc, argv, 4, g_boguscolor);
}

qerr jpatcher_attrset_boguscolor(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    store_rgba(g_boguscolor, argc, argv);
    attr_notify(x, "redraw");
    return QERR_NONE;
}

// Missing components are 0 and a missing alpha 1; the attached clients
// (a toolbar, a tab) hear the colour itself.
qerr jpatcher_attrsetlockedbgcolor(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    double rgba[4] = {0.0, 0.0, 0.0, 1.0};
    for (qlong i = 0; argv && i < argc && i < 4; i++)
        rgba[i] = atom_getfloat(argv + i);
    std::memcpy(x->locked_bgcolor, rgba, sizeof rgba);
    attr_notify(x, "locked_bgcolor");
    object_notify(&x->p_ob, gensym("locked_bgcolor"), x->locked_bgcolor);
    return QERR_NONE;
}

qerr jpatcher_attrseteditingbgcolor(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    store_rgba(x->editing_bgcolor, argc, argv);
    attr_notify(x, "bgcolor");
    return QERR_NONE;
}

void jpatcher_getdefaultcolor(object *p, symbol *attrname, jrgba *color) {
    auto lookup = attributes_hooks().defaults_attr_getvalueof;
    if (!p || !attrname || !color || !lookup)
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    char mustfree = 0;
    if (lookup(p, attrname, &argc, &argv, &mustfree) == QERR_NONE && argc >= 4 && argv) {
        bool numbers = true;
        for (qlong i = 0; i < 4; i++)
            numbers = numbers && (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT);
        if (numbers)
            *color = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                      atom_getfloat(argv + 3)};
    }
    if (mustfree)
        sysmem_freeptr(argv);
}

} // extern "C"
