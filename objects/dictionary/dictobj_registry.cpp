/*
** objects/dictionary/dictobj_registry.cpp
** Dictionaries shared by name, through the object registry's
** "dictionary" namespace: registering under a given or unique name,
** retaining look-ups, copies and releases, and the name of a registered
** dictionary. The editing controller finds pasted dictionaries here.
*/
#include "objects/dictionary/dictobj_registry.h"

#include "qor/dictobj.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

symbol *dictionary_namespace() {
    static symbol *const ns = gensym("dictionary");
    return ns;
}

bool is_dictionary(void *x) {
    static symbol *const name = gensym("dictionary");
    return x && object_classname(x) == name;
}

} // namespace

extern "C" {

dictionary *dictobj_register(dictionary *d, symbol **name) {
    if (!d || !name)
        return nullptr;
    if (!*name || !(*name)->name[0])
        *name = symbol_unique();
    void *held = object_register(dictionary_namespace(), *name, d);
    return is_dictionary(held) ? static_cast<dictionary *>(held) : nullptr;
}

qerr dictobj_unregister(dictionary *d) { return d ? object_unregister(d) : qerr(QERR_BADARG); }

dictionary *dictobj_findregistered_retain(symbol *name) {
    if (!name || !name->name[0])
        return nullptr;
    void *found = object_findregistered(dictionary_namespace(), name);
    if (!is_dictionary(found) || object_retain(found) != QERR_NONE)
        return nullptr;
    return static_cast<dictionary *>(found);
}

dictionary *dictobj_findregistered_clone(symbol *name) {
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return nullptr;
    dictionary *copy = dictionary_clone(d);
    dictobj_release(d);
    return copy;
}

qerr dictobj_release(dictionary *d) { return d ? object_release(d) : qerr(QERR_BADARG); }

symbol *dictobj_namefromptr(dictionary *d) {
    symbol *ns = nullptr, *name = nullptr;
    if (!d || object_findregisteredbyptr(&ns, &name, d) != QERR_NONE ||
        ns != dictionary_namespace())
        return nullptr;
    return name;
}

} // extern "C"

namespace qor {

dictionary *named_dictionary_retain(symbol *name) { return dictobj_findregistered_retain(name); }

void named_dictionary_release(dictionary *d) { dictobj_release(d); }

} // namespace qor
