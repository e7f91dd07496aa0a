/*
** docs/tours/tour_patcher.cpp
** The tour patcher box: it finds its guide while its stop loads and
** passes every message to a "thispatcher" of the tour window's patcher.
*/
#include "docs/tours/tour_patcher.h"

#include "core/classes/class_record.h"
#include "core/symbols/symbol_binding.h"
#include "docs/tours/tour_guide.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"

#include <mutex>

namespace {

qorclass *s_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

_tourguide *find_guide(_tourpatcher *x) {
    void *patcher = nullptr, *guide = nullptr;
    if (object_obex_lookup(x, sym("#P"), &patcher) == QERR_NONE && patcher &&
        object_obex_lookup(patcher, sym("__tourguide__"), &guide) == QERR_NONE && guide)
        return static_cast<_tourguide *>(guide);
    return reinterpret_cast<_tourguide *>(sym("__tourguide__")->thing);
}

void *tourpatcher_new(symbol *, qlong, atom *) {
    auto *x = static_cast<_tourpatcher *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    _tourguide *guide = find_guide(x);
    if (guide && guide->tourpatcher) {
        // The new object takes the tour window's patcher for its own; the
        // stop's loading goes on with its patcher after.
        qor::SymbolBinding current(sym("#P"), guide->tourpatcher);
        x->target = static_cast<object *>(object_new(sym("nobox"), sym("thispatcher")));
        if (!x->target)
            x->target = static_cast<object *>(object_new(sym("box"), sym("thispatcher")));
    }
    return x;
}

void tourpatcher_anything(_tourpatcher *x, symbol *s, qlong argc, atom *argv) {
    if (x->target)
        object_method_typed(x->target, s, argc, argv, nullptr);
}

void tourpatcher_free(_tourpatcher *x) {
    if (x->target)
        object_free(x->target);
    x->target = nullptr;
}

void make_class() {
    qorclass *c = class_new("tourpatcher", qor::as_method(tourpatcher_new),
                            qor::as_method(tourpatcher_free), sizeof(_tourpatcher), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(tourpatcher_anything), "anything", ATOM_GIMME, 0);
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace

extern "C" void tourpatcher_initclass(void) { std::call_once(s_once, make_class); }
