/*
** tests/patcherview/boxviews/view_box_stand_in.h
** A box class that can show a view inside itself, standing in for the
** embedded patcher and device boxes: its answers come from one StandIn
** the test sets, its views are real views of the StandIn's patcher.
*/
#pragma once

#include "support/class_helpers.h"
#include "support/headless_view.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/class.h"
#include "qor/jbox.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

struct ViewBox {
    jbox b;
    double bgcolor[4];
};

// What the stand-in's object is asked and answers; one per test.
struct StandIn {
    qlong candisplay = 1;
    qlong visible = 0;
    object *inner = nullptr; // the patcher its views show
    std::vector<std::pair<qlong, object *>> presentations;
    int defaultsizes = 0;
};

inline StandIn *&stand_in() {
    static StandIn *s = nullptr;
    return s;
}

inline void *viewbox_candisplay(ViewBox *) { return reinterpret_cast<void *>(stand_in()->candisplay); }
inline void *viewbox_defaultvisibility(ViewBox *) {
    return reinterpret_cast<void *>(stand_in()->visible);
}
inline void *viewbox_getboxview(ViewBox *) {
    return stand_in()->inner ? headless_view(stand_in()->inner) : nullptr;
}
inline void *viewbox_defaultsize(ViewBox *, double *patching, double *presentation) {
    stand_in()->defaultsizes++;
    patching[0] = 150, patching[1] = 100;
    presentation[0] = 120, presentation[1] = 80;
    return nullptr;
}
inline void *viewbox_notify_presentation(ViewBox *, qlong on, object *contained) {
    stand_in()->presentations.emplace_back(on, contained);
    return nullptr;
}
inline void viewbox_free(ViewBox *x) { jbox_free(&x->b); }

// A box class of that name (the name says what it holds: "vst~",
// "bpatcher" or anything else).
inline qorclass *viewbox_class(const char *name) {
    static std::map<std::string, qorclass *> made;
    if (made.count(name))
        return made[name];
    qorclass *k = class_new(name, nullptr, M(viewbox_free), sizeof(ViewBox), nullptr, 0);
    class_addmethod(k, M(viewbox_candisplay), "candisplayview", ATOM_CANT, 0);
    class_addmethod(k, M(viewbox_defaultvisibility), "defaultvisibility", ATOM_CANT, 0);
    class_addmethod(k, M(viewbox_getboxview), "getboxview", ATOM_CANT, 0);
    class_addmethod(k, M(viewbox_defaultsize), "boxview_getdefaultsize", ATOM_CANT, 0);
    class_addmethod(k, M(viewbox_notify_presentation), "notify_presentation", ATOM_CANT, 0);
    class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(ViewBox, bgcolor)));
    jbox_initclass(k, JBOX_BOXVIEW);
    made[name] = k;
    return k;
}

// A box of the named stand-in class in the patcher at that rectangle,
// made and readied as a patcher makes its boxes; d: its creation
// dictionary, or null.
inline object *viewbox_new(object *patcher, const char *cls, double x, double y, double w,
                           double h, dictionary *d = nullptr) {
    auto *b = static_cast<ViewBox *>(object_alloc(viewbox_class(cls)));
    object_obex_store(b, gensym("#P"), patcher);
    atom args[2];
    atom_setobj(args, patcher);
    atom_setobj(args + 1, d);
    jbox_new(&b->b, 0, d ? 2 : 0, args);
    const double r[4] = {x, y, w, h};
    std::copy(r, r + 4, b->b.b_patching_rect);
    std::copy(r, r + 4, b->b.b_presentation_rect);
    jbox_ready(&b->b);
    return &b->b.b_ob;
}

} // namespace qor::test
