/*
** runtime/application/application_help.cpp
** "openhelp": the help of a class, or the help document of another name,
** opened from the low-priority queue so that a menu or a start-up file
** that asks for it has finished first.
*/
#include "runtime/application/documents/document_messages.h"
#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/help.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

void openhelp_later(void *x, symbol *, short argc, atom *argv) {
    if (argc < 1 || !argv)
        return;
    symbol *classname = atom_getsym(argv);
    symbol *name = argc > 1 ? atom_getsym(argv + 1) : gensym("");
    if (!classname || !classname->name[0])
        return;
    if (!name || !name->name[0]) {
        classname_openhelp(classname->name);
        return;
    }
    if (openhelp(name->name) != QERR_NONE)
        object_error(x, "no help file found for %s", classname->name);
}

} // namespace

namespace qor {

void qor_openhelp(object *x, symbol *name, symbol *kind) {
    atom a[2];
    atom_setsym(a, name ? name : gensym(""));
    atom_setsym(a + 1, kind ? kind : gensym(""));
    defer_low(x, openhelp_later, nullptr, 2, a);
}

} // namespace qor
