/*
** patcher/naming/naming_class.cpp
** The patcher's messages of naming, walks and finding, added to the
** patcher class, and the global name table made with it.
*/
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"
#include "patcher/naming/naming_internal.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/tabs/patcher_tabs.h"

#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/symbol.h"

#include <cstring>

namespace {

// Fits the naming functions to the form the class calls: each wrapper takes the patcher first and
// hands back a pointer, null where the function gives no result. Most pass their arguments
// straight on; the name and title messages work on the patcher's record themselves. The class
// set-up makes the global name table first and then adds the wrappers under their message names,
// and callers must pass arguments that match the wrapper, since most are added as ATOM_CANT and
// have no argument types to check.
void *traverse_msg(object *p, jpatcher_walkfn fn, void *arg, qlong *result) {
    jpatcher_traverse(p, fn, arg, result);
    return nullptr;
}

void *traverseunique_msg(object *p, jpatcher_walkfn fn, void *arg, hashtab *visited,
                         qlong *result) {
    jpatcher_traverseunique(p, fn, arg, visited, result);
    return nullptr;
}

void *traverseclear_msg(object *p) {
    jpatcher_traverseclear(p);
    return nullptr;
}

// The walk's own result is the answer here, whereas the traverse messages write theirs through a
// result pointer.
void *iterate_msg(object *p, jpatcher_iteratefn fn, void *arg, qlong flags, object **box) {
    return jpatcher_iterate(p, fn, arg, flags, box);
}

// The result code travels in the returned pointer, so the caller must read it as a number and not
// follow it.
void *find_msg(object *p, const char *pattern, qlong flags, qlong *boxcount, atom **boxes,
               qlong *patchercount, atom **patchers) {
    return reinterpret_cast<void *>(
        jpatcher_find(p, pattern, flags, boxcount, boxes, patchercount, patchers));
}

void *getnamedbox_msg(object *p, symbol *name) { return jpatcher_getnamedbox(p, name); }

void *getboxnames_msg(object *p, qlong *count, symbol ***names) {
    return reinterpret_cast<void *>(jpatcher_getboxnames(p, count, names));
}

// Answers both as the return value and through the pointer, which may be null. A patcher without a
// name or a record gives the empty symbol, so the answer can be read without a null test.
void *getname_msg(object *p, symbol **name) {
    jpatcher *x = qor::patcher_record(p);
    symbol *s = x && x->name ? x->name : gensym("");
    if (name)
        *name = s;
    return s;
}

// Sends the same "title" notification as a change of title, after the name is stored, so listeners
// that read it back see the new one. Null becomes the empty symbol. The name is not made unique
// here, nor is the global table touched.
void *setname_msg(object *p, symbol *name) {
    if (jpatcher *x = qor::patcher_record(p)) {
        x->name = name ? name : gensym("");
        jpatcher_patchernotify(p, gensym("title"));
    }
    return nullptr;
}

// Leaves the name alone. A patcher with both is still described by its name in
// jpatcher_namestring, which uses the title only when the name is empty.
void *settitle_msg(object *p, symbol *title) {
    if (jpatcher *x = qor::patcher_record(p)) {
        x->title = title ? title : gensym("");
        jpatcher_patchernotify(p, gensym("title"));
    }
    return nullptr;
}

void *listfiles_msg(object *p) { return jpatcher_listfiles(p); }

// The caller's buffer must hold JPATCHER_NAME_MAX + 1 bytes, the size the text is cut to.
void *helpname_msg(object *p, char *text) {
    jpatcher_helpname(p, text);
    return nullptr;
}

// Turns the name string into a symbol, so the answer outlives the local buffer. A patcher with
// neither name nor title gives "patcher".
void *getmenuclassname_msg(object *p, symbol **name) {
    char text[JPATCHER_NAME_MAX + 1];
    jpatcher_namestring(p, text);
    symbol *s = gensym(text);
    if (name)
        *name = s;
    return s;
}

// Among the tabs the patcher shows: null when it shows none.
void *gettabpatcherbyname_msg(object *p, symbol *name) {
    return jpatcher_gettabpatcherbyname(p, name);
}

void *gettabpatcherbyindex_msg(object *p, qlong index) {
    return jpatcher_gettabpatcherbyindex(p, index);
}

void *addpvar_msg(object *p, object *listener) {
    jpatcher_addpvar(p, listener);
    return nullptr;
}

void *deletepvar_msg(object *p, object *listener) {
    jpatcher_deletepvar(p, listener);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_naming_initclass(qorclass *c) {
    // Runs before the messages are added, and does nothing if the table is already there.
    qor::patcher_globalnames_init();
    using qor::as_method;
    class_addmethod(c, as_method(iterate_msg), "iterate", ATOM_CANT, 0);
    class_addmethod(c, as_method(traverse_msg), "traverse", ATOM_CANT, 0);
    class_addmethod(c, as_method(traverseunique_msg), "traverseunique", ATOM_CANT, 0);
    class_addmethod(c, as_method(traverseclear_msg), "traverseclear", ATOM_CANT, 0);
    class_addmethod(c, as_method(getname_msg), "getname", ATOM_CANT, 0);
    class_addmethod(c, as_method(setname_msg), "setname", ATOM_CANT, 0);
    class_addmethod(c, as_method(settitle_msg), "settitle", ATOM_CANT, 0);
    class_addmethod(c, as_method(getboxnames_msg), "getboxnames", ATOM_CANT, 0);
    class_addmethod(c, as_method(getnamedbox_msg), "getnamedbox", ATOM_CANT, 0);
    class_addmethod(c, as_method(addpvar_msg), "addpvar", ATOM_CANT, 0);
    class_addmethod(c, as_method(deletepvar_msg), "deletepvar", ATOM_CANT, 0);
    class_addmethod(c, as_method(find_msg), "find", ATOM_CANT, 0);
    class_addmethod(c, as_method(listfiles_msg), "listfiles", 0);
    class_addmethod(c, as_method(helpname_msg), "helpname", 0);
    class_addmethod(c, as_method(getmenuclassname_msg), "getmenuclassname", ATOM_CANT, 0);
    class_addmethod(c, as_method(gettabpatcherbyname_msg), "gettabpatcherbyname", ATOM_CANT, 0);
    class_addmethod(c, as_method(gettabpatcherbyindex_msg), "gettabpatcherbyindex", ATOM_CANT, 0);
}
