#pragma once
// A class holding one fill, the way styled boxes hold their own: the
// getter hands out the stored dictionary, the setter stores a copy and
// frees the one it replaces (so a reader without a retain would be left
// with freed memory). filled_class declares "bgfillcolor" as a fill with
// the flags, after a "jsave" of its own when asked; filled_new makes an
// object holding a copy of the fill given, or none, with the record of
// which attributes it holds itself when styled.

#include "support/class_helpers.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/fills.h"
#include "qor/object.h"
#include "qor/obex.h"
#include "qor/styles.h"
#include "qor/symbol.h"

#include <cstddef>

#include <string>

namespace qor::test {

struct Filled {
    object ob;
    void *obex;
    dictionary *fill;
    int saves_internal;
};

namespace fill_detail {

inline qerr fill_get(Filled *x, object *, qlong *argc, atom **argv) {
    if (!x->fill)
        return QERR_GENERIC;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setobj(*argv, x->fill);
    *argc = 1;
    return QERR_NONE;
}

inline qerr fill_set(Filled *x, object *, qlong argc, atom *argv) {
    auto *d = argc > 0 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    if (!d)
        return QERR_BADARG;
    object_attr_lock(x);
    dictionary *old = x->fill;
    x->fill = dictionary_clone(d);
    object_attr_unlock(x);
    if (old)
        object_free(old);
    return QERR_NONE;
}

inline void filled_free(Filled *x) {
    if (x->fill)
        object_free(x->fill);
}

inline void own_jsave(Filled *x, dictionary *d) {
    ++x->saves_internal;
    dictionary_appendlong(d, gensym("own"), 1);
}

} // namespace fill_detail

inline qorclass *filled_class(qlong flags, bool with_jsave = false) {
    const std::string name = unique_name("filltest", "box");
    qorclass *c = class_new(name.c_str(), nullptr, M(fill_detail::filled_free), sizeof(Filled), nullptr, 0);
    class_obexoffset_set(c, offsetof(Filled, obex));
    class_addattr(c, attribute_new(gensym("bgfillcolor"), gensym("object"), 0, M(fill_detail::fill_get),
                                   M(fill_detail::fill_set)));
    if (with_jsave)
        class_addmethod(c, M(fill_detail::own_jsave), "jsave", ATOM_CANT, 0);
    class_addstyleattr(c); // "style": objects may keep the record of what they hold
    class_attr_setfill(c, gensym("bgfillcolor"), flags);
    class_register(gensym("nobox"), c);
    return c;
}

inline Filled *filled_new(qorclass *c, dictionary *fill, bool styled = false) {
    auto *x = static_cast<Filled *>(object_alloc(c));
    x->fill = fill ? dictionary_clone(fill) : nullptr;
    x->saves_internal = 0;
    if (styled)
        object_style_init(&x->ob);
    return x;
}

} // namespace qor::test
