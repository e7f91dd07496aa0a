#pragma once

// A plain box class the benchmarks make their boxes of: built from a box
// dictionary as a document builds them, with the box flags it is given.
#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::bench {

struct PlainBox {
    jbox b;
};

template <qlong Flags> struct PlainBoxClass {
    static qorclass *&made() {
        static qorclass *c = nullptr;
        return c;
    }
    static void *create(symbol *, qlong argc, atom *argv) {
        auto *x = static_cast<PlainBox *>(object_alloc(made()));
        if (!x || jbox_new(&x->b, Flags, argc, argv) != QERR_NONE) {
            if (x)
                object_free(x);
            return nullptr;
        }
        attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
        jbox_ready(&x->b);
        return x;
    }
    static void destroy(PlainBox *x) { jbox_free(&x->b); }
};

// Made and registered in "box" on the first call; one name per flags.
template <qlong Flags> qorclass *plain_box_class(const char *name) {
    using K = PlainBoxClass<Flags>;
    if (!K::made()) {
        qorclass *c = class_new(name, qor::as_method(K::create), qor::as_method(K::destroy),
                                sizeof(PlainBox), nullptr, ATOM_GIMME, 0);
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, Flags);
        class_register(gensym("box"), c);
        K::made() = c;
    }
    return K::made();
}

} // namespace qor::bench
