/*
** patcher/scripting/newobject_log.cpp
** Two small registers that creation code reads back: the log of the boxes
** a patcher makes while it runs (so a caller learns every box a creation
** message made, not only the last), and the table of names a paste had to
** change (so lines and references follow the renamed boxes).
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

using namespace qor;

extern "C" {

qerr jpatcher_beginlognewobjects(object *p) {
    jpatcher *x = patcher_record(p);
    if (x && !x->p_newobjlog) {
        // References only: ending the log never frees a box.
        x->p_newobjlog = linklist_new();
        if (x->p_newobjlog)
            linklist_flags(x->p_newobjlog, LINKLIST_REFERENCE);
    }
    return QERR_NONE;
}

qerr jpatcher_getnewobjects(object *p, qlong *count, atom **boxes) {
    jpatcher *x = patcher_record(p);
    if (!x || !count || !boxes)
        return QERR_GENERIC;
    *count = 0;
    *boxes = nullptr;
    qlong n = x->p_newobjlog ? linklist_getsize(x->p_newobjlog) : 0;
    if (n <= 0)
        return QERR_GENERIC;
    auto *out = static_cast<atom *>(sysmem_newptr(n * qlong(sizeof(atom))));
    if (!out)
        return QERR_OUTOFMEM;
    qlong i = 0;
    for (linklist_element *e = x->p_newobjlog->l_head; e && i < n; e = e->next)
        atom_setobj(out + i++, e->item);
    *count = i;
    *boxes = out;
    return QERR_NONE;
}

qlong jpatcher_getnewobjectssize(object *p) {
    jpatcher *x = patcher_record(p);
    return x && x->p_newobjlog ? linklist_getsize(x->p_newobjlog) : 0;
}

qerr jpatcher_endlognewobjects(object *p) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_newobjlog) {
        object_free(x->p_newobjlog);
        x->p_newobjlog = nullptr;
    }
    return QERR_NONE;
}

void jpatcher_appendnamechange(object *p, symbol *oldname, symbol *newname) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_pasterename || !oldname || !newname)
        return;
    dictionary_deleteentry(x->p_pasterename, oldname);
    dictionary_appendsym(x->p_pasterename, oldname, newname);
}

symbol *jpatcher_getnamechange(object *p, symbol *name) {
    jpatcher *x = patcher_record(p);
    symbol *now = nullptr;
    if (x && x->p_pasterename && name &&
        dictionary_getsym(x->p_pasterename, name, &now) == QERR_NONE && now)
        return now;
    return name;
}

} // extern "C"
