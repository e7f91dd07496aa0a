/*
** styles/defaults/defaults_store.h
** The object defaults store: named defaults of class attributes, each an
** attribute of the store ("definition") named "<class>_<attribute>",
** answered for an object from its own store, its patcher's, then the
** global one bound to "defs". Main thread only.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/patcher.h"

#include <cstdint>
#include <vector>

extern "C" {

/* The store record. The class table maps a class name to a table (13
   slots) of its definitions by attribute name, held by reference: the
   definitions belong to the store as its own attributes. */
typedef struct _defaults {
    object d_ob;
    void *d_obex;
    hashtab *d_classes;
    qlong d_transaction;
    hashtab *d_transactions; /* class name -> attribute name -> t_defaultchange copy */
} t_defaults;

void defaults_initclass(void);
object *defaults_new(void);
/* The global store, made with its class on first call; "defs" names it. */
object *defaults_getinstance(void);
/* Null until the global store is made. */
object *defaults_peekinstance(void);

void defaults_register(qorclass *c, object *attr);
object *defaults_fromclass(qorclass *c, symbol *attrname);
object *defaults_define(symbol *classname, symbol *attrname, symbol *label, symbol *style,
                        symbol *category, qlong enumcount, atom *enumvals, atom *value);
void defaults_update(object *store, symbol *classname, symbol *attrname, qorclass *c);
void defaults_class_addattr(object *store, symbol *classname, object *definition);
object *defaults_class_attr_get(object *store, symbol *classname, symbol *attrname);
/* "<class>_<attribute>"; null, with a posted error, past 255 bytes. */
symbol *defaults_sym(symbol *classname, symbol *attrname);

void defaults_getdefinitions(object *store);
void defaults_defineall(object *store, dictionary *d);
void defaults_fromdictionary(object *store, dictionary *entry);

qerr defaults_attr_get(object *store, object *attr, qlong *argc, atom **argv);
qerr defaults_attr_set(object *store, object *attr, qlong argc, atom *argv);
/* 0 with the default's atoms, -1 without one. *owned 1: the caller frees
   *argv with sysmem_freeptr; 0: the atoms are the store's own. */
qerr defaults_attr_getvalueof(object *x, symbol *attrname, qlong *argc, atom **argv,
                              qlong *owned);
qlong defaults_comparevalue(object *x, symbol *attrname);
object *defaults_initnameddefault(object *store, symbol *classname, symbol *attrname);
dictionary *defaults_createoverriddenprototype(object *store, qorclass *c);
void defaults_dumpclass(object *store, symbol *classname, symbol *name_space);

void defaults_update_transaction_begin(object *store);
void defaults_update_transaction_record(object *store, const t_defaultchange *change);
void defaults_update_transaction_end(object *store);
void defaults_update_transaction_object_apply(object *store, object *x);

} // extern "C"

namespace qor {

/* The definition's one "value" atom: false when it has none. */
bool defaults_value(object *definition, atom *value);
/* Marks the global store changed (every set through its definitions). */
void defaults_markchanged();
bool defaults_changed();
/* The "default-definitions" folders of the last load, for the dump. */
const std::vector<int16_t> &defaults_definition_folders();
/* Whether a file name from a message or dialog is one path component. */
bool defaults_single_component(const char *name);
/* The store's inspector, skin and reset methods (defaults_saved.cpp). */
void defaults_addsavedmethods(qorclass *c);
/* Forgets a freed patcher's scoped defaults. */
void patcher_defaults_forget(object *patcher);

} // namespace qor
