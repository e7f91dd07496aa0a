/*
** patcher/tabs/toolbar_items.cpp
** What a patcher's window toolbars show beyond the command groups: the
** user's own lists of toolbar commands added to or taken from them, kept
** in the patcher's object extension as atom arrays of symbols, and
** whether the patcher runs inside the audio host (never in this program).
*/
#include "patcher/tabs/patcher_tabs.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

qlong listed(object *p, const char *key, symbol *command) {
    void *value = nullptr;
    if (!p || !command || object_obex_lookup(p, gensym(key), &value) != QERR_NONE || !value)
        return 0;
    auto *list = static_cast<object *>(value);
    if (object_classname(list) != gensym("atomarray"))
        return 0;
    qlong argc = 0;
    atom *argv = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(list), &argc, &argv);
    for (qlong i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_SYM && atom_getsym(argv + i) == command)
            return 1;
    return 0;
}

bool in_list(linklist *list, symbol *command) {
    return list && command && linklist_objptr2index(list, command) >= 0;
}

} // namespace

extern "C" {

// The lists the patcher's "includetoolbaritem" and "excludetoolbaritem"
// keep (and its document saves) count as well as the extension's.
qlong jpatcher_includetoolbaritem(object *p, symbol *command) {
    jpatcher *x = p ? qor::patcher_record(p) : nullptr;
    return listed(p, "##toolbarinclude##", command) || in_list(x ? x->p_toolbaradditions : nullptr, command);
}

qlong jpatcher_excludetoolbaritem(object *p, symbol *command) {
    jpatcher *x = p ? qor::patcher_record(p) : nullptr;
    return listed(p, "##toolbarexclude##", command) || in_list(x ? x->p_toolbarexclusions : nullptr, command);
}

// Both ask the patcher itself, so the answer follows its host device
// wherever the device sits in the nesting.
qlong jpatcher_is_in_live(object *p) {
    return p && object_method(p, gensym("isinlive")) ? 1 : 0;
}

qlong jpatcher_is_in_qortilde(object *p) {
    return p && object_method(p, gensym("isinqortilde")) ? 1 : 0;
}

} // extern "C"
