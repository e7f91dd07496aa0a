/*
** styles/fills/fill_access.cpp
** Reading an object's fill dictionary and changing one of its entries.
** Every read and write holds the object's attribute lock, since painting
** threads read fills the main thread replaces.
*/
#include "styles/fills/fill_access.h"

#include "graphics/paint/fill_dictionary.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

bool is_plain(const atom *a) {
    const qlong type = atom_gettype(a);
    return type == ATOM_SYM || type == ATOM_LONG || type == ATOM_FLOAT;
}

// A fill entry holds numbers and symbols only: a dictionary would take
// ownership of an object atom it was handed, and free what a document or
// a caller still owns.
bool all_plain(qlong argc, const atom *argv) {
    for (qlong i = 0; i < argc; ++i)
        if (!is_plain(argv + i))
            return false;
    return true;
}

} // namespace

extern "C" {

dictionary *fill_getdictionary_locked(void *x, symbol *attrname) {
    atom value;
    atom *argv = &value;
    qlong argc = 1;
    if (object_attr_getvalueof(x, attrname, &argc, &argv) != QERR_NONE || argc < 1)
        return nullptr;
    auto *d = static_cast<dictionary *>(atom_getobj(argv));
    if (argv != &value)
        sysmem_freeptr(argv);
    return d && !object_isnogood(d) ? d : nullptr;
}

dictionary *fill_getdictionary_retained(void *x, symbol *attrname) {
    object_attr_lock(x);
    dictionary *d = fill_getdictionary_locked(x, attrname);
    if (d && object_retain(d) != QERR_NONE)
        d = nullptr;
    object_attr_unlock(x);
    return d;
}

qerr object_attr_getfillspec(void *x, symbol *attrname, t_fillspec *spec) {
    object_attr_lock(x);
    dictionary *d = fill_getdictionary_locked(x, attrname);
    if (d)
        fillspec_fromdictionary(d, spec);
    object_attr_unlock(x);
    return d ? QERR_NONE : QERR_GENERIC;
}

qerr object_attr_getfillcolor_atposition(void *x, const char *attrname, jrgba *out,
                                         double position) {
    if (object_isnogood(x) || !attrname || !out)
        return QERR_BADARG;
    t_fillspec spec = {};
    if (object_attr_getfillspec(x, gensym(attrname), &spec) != QERR_NONE)
        return QERR_GENERIC;
    fillspec_getfillcolor_atposition(&spec, position, out);
    return QERR_NONE;
}

// The fill is always changed on a copy and written back whole: the writer
// keeps its own copy, and a reader still holding the previous dictionary
// never sees it change under it.
qerr object_style_setfillattribute(void *x, symbol *fillattr, symbol *key, qlong argc,
                                   atom *argv) {
    if (object_isnogood(x) || !fillattr || !key || argc < 0 || (argc && !argv))
        return QERR_BADARG;
    object_attr_lock(x);
    dictionary *current = fill_getdictionary_locked(x, fillattr);
    dictionary *copy = current ? dictionary_clone(current) : nullptr;
    qerr err = copy ? QERR_NONE : QERR_GENERIC;
    if (copy) {
        if (argc == 1 && is_plain(argv))
            dictionary_appendatom(copy, key, argv);
        else if (argc > 1 && all_plain(argc, argv))
            dictionary_appendatoms(copy, key, argc, argv);
        atom a;
        atom_setobj(&a, copy);
        err = object_attr_setvalueof(x, fillattr, 1, &a);
        object_free(copy);
    }
    object_attr_unlock(x);
    return err;
}

} // extern "C"
