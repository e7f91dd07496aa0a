/*
** tests/parameters/mapping/maptest_box.h
** A box that could carry a parameter, for the overlay's tests: it has the
** mode attribute and says it has a range, so with the mode off it is a
** box mapping could switch on, and with a registered record a mappable
** one.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"
#include "support/class_helpers.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/object.h"

#include <cstddef>

namespace qor::test::overlay {

struct MapTestBox {
    jbox b;
    qlong enable;
    qlong minmax;
};

void *maptest_new(symbol *, qlong argc, atom *argv);

inline qorclass *maptest_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("maptest_box", M(maptest_new), M(jbox_free), sizeof(MapTestBox),
                                nullptr, ATOM_GIMME, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("parameter_enable"), gensym("long"), 0, nullptr,
                                         nullptr, offsetof(MapTestBox, enable)));
        class_addattr(k, attr_offset_new(gensym("##parameter_hasminmax##"), gensym("long"), 0,
                                         nullptr, nullptr, offsetof(MapTestBox, minmax)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

inline void *maptest_new(symbol *, qlong argc, atom *argv) {
    qorclass *c = maptest_class();
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    auto *x = static_cast<MapTestBox *>(object_alloc(c));
    if (!x || !d || jbox_new(&x->b, 0, argc, argv) != QERR_NONE)
        return nullptr;
    x->enable = 0;
    x->minmax = 1;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

} // namespace qor::test::overlay
