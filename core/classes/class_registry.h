/*
** core/classes/class_registry.h
** What the object system shares between the class files and dispatch: the
** selectors and keys they compare against, the namespace registry, and the
** shared message entries dispatch answers for particular selectors.
*/
#pragma once

#include "core/classes/class_record.h"
#include "qor/hashtab.h"

namespace qor {

/* Symbols the class and dispatch code compare against, interned once. */
struct ClassSymbols {
    symbol *box, *nobox, *empty;
    symbol *free, *nonmethod, *classname, *anything, *list, *decorator;
    symbol *getvalueof, *setvalueof, *getname, *getmethod, *get, *set;
    symbol *usercanget, *usercanset, *attr_modified, *attr_added, *object_clone;
    symbol *dumpout, *sendbox, *notify;
    symbol *methods, *name_space, *filevolume, *adornments, *typedwrapper;
    symbol *sticky_attr, *sticky_method, *stylenames, *file, *style, *parentstyle;
    symbol *attributes, *parameter_enable, *defaultname, *dflt, *all, *hashtab;
    symbol *patcher, *p, *boxref;
};
extern ClassSymbols g_sym;
/* Interns them; later calls do nothing. */
void class_symbols_init();

/* The namespace registry (namespace -> class table); null before boot. */
extern hashtab *g_class_namespaces;

/* The shared entries: "free" (object_free), "nonmethod" (method_false),
   and the attribute getter and setter entries (type gimme). */
extern messlist g_mess_free;
extern messlist g_mess_nonmethod;
extern messlist g_mess_attr_getdump;
extern messlist g_mess_attr_setvalueof;

/* Puts a table, and every table reached from what it owns, in read-only
   mode, so that dispatch reads it without locks. */
void hashtab_readonly_deep(hashtab *t);

/* The "style"/"file" walk and the prototype step of registration. */
void class_register_styles(qorclass *c);

} // namespace qor

extern "C" {

/* Makes the namespace registry; the object system's boot calls it once,
   after the container classes exist. 0, or -1 when it cannot be made. */
qerr class_registry_init(void);
/* Fills the shared entries; the boot calls it before any class is made.
   The attribute layer hands in its two functions. */
void class_messentries_init(method attr_getdump, method attr_setvalueof);

} // extern "C"
