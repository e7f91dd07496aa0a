/*
** core/attributes/attr_command.cpp
** The command tables of a class: named commands that menus and toolbars
** run on an object, each with an optional enabler that tells whether the
** command may run now. Both tables are extras of the class, read without
** locks once the class is set up.
*/
#include "core/attributes/attr_prop_internal.h"
#include "core/objects/object_internal.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"

namespace qor {
namespace {

hashtab *command_table(qorclass *c, symbol *key) {
    return c ? static_cast<hashtab *>(class_extra_lookup(c, key)) : nullptr;
}

hashtab *command_table_enforce(qorclass *c, symbol *key) {
    if (hashtab *table = command_table(c, key))
        return table;
    hashtab *table = hashtab_new(0);
    if (!table)
        return nullptr;
    object_method(table, prop_syms().readonly, reinterpret_cast<void *>(1));
    if (class_extra_store(c, key, &table->t_ob) != QERR_NONE) {
        object_free(table);
        return nullptr;
    }
    return table;
}

qerr lookup_function(void *x, symbol *key, symbol *name, method *fn) {
    if (fn)
        *fn = nullptr;
    hashtab *table = x ? command_table(object_class(x), key) : nullptr;
    if (!table || !fn)
        return QERR_GENERIC;
    void *value = nullptr;
    qerr result = hashtab_lookup(table, name, &value);
    *fn = reinterpret_cast<method>(value);
    return result;
}

void *function_word(method fn) { return reinterpret_cast<void *>(fn); }

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr class_addcommand(qorclass *c, method cmd, method enabler, method mess, symbol *name) {
    if (!c || !name)
        return QERR_BADARG;
    const PropSymbols &k = prop_syms();
    hashtab *commands = command_table_enforce(c, k.commandtab);
    hashtab *enablers = command_table_enforce(c, k.enablertab);
    if (!commands || !enablers)
        return QERR_GENERIC;
    class_addmethod(c, mess ? mess : cmd, name->name, ATOM_GIMMEBACK, 0);
    hashtab_storeflags(commands, name, function_word(cmd), HASHTAB_DATA);
    if (enabler)
        hashtab_storeflags(enablers, name, function_word(enabler), HASHTAB_DATA);
    return QERR_NONE;
}

qerr object_getcommand(void *x, symbol *name, method *fn) {
    return lookup_function(x, prop_syms().commandtab, name, fn);
}

qerr object_getenabler(void *x, symbol *name, method *fn) {
    return lookup_function(x, prop_syms().enablertab, name, fn);
}

qlong object_handlecommand(void *x, symbol *name, void *a, void *b, void *c) {
    method fn = nullptr;
    object_getcommand(x, name, &fn);
    return fn ? function_cast<command_function>(fn)(x, name, a, b, c) : 0;
}

qlong object_commandenabled(void *x, symbol *name) {
    method fn = nullptr;
    object_getenabler(x, name, &fn);
    return fn ? function_cast<command_enabler>(fn)(x, name) : 0;
}

} // extern "C"
