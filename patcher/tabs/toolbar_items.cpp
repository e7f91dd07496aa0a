/*
** patcher/tabs/toolbar_items.cpp
** What a patcher's window toolbars show beyond the command groups: the
** user's own lists of toolbar commands added to or taken from them, kept
** in the patcher's object extension as atom arrays of symbols, and
** whether the patcher runs inside the audio host (never in this program).
*/
#include "patcher/tabs/patcher_tabs.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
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

} // namespace

extern "C" {

qlong jpatcher_includetoolbaritem(object *p, symbol *command) {
    return listed(p, "##toolbarinclude##", command);
}

qlong jpatcher_excludetoolbaritem(object *p, symbol *command) {
    return listed(p, "##toolbarexclude##", command);
}

qlong jpatcher_is_in_live(object *) { return 0; }

} // extern "C"
