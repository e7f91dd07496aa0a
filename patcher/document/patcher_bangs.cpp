/*
** patcher/document/patcher_bangs.cpp
** The moments objects learn of their patcher's life: "loadbang" in fixed
** passes once per event, "closebang" when its window closes, "savebang"
** when it has been saved and "freebang", innermost patcher first, just
** before it is freed.
*/
#include "patcher/document/patcher_bangs.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/application.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <vector>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// object_getmethod answers method_false, not null, for a message the
// object does not understand.
bool understands(object *o, symbol *s) {
    method m = o ? object_getmethod(o, s) : nullptr;
    return m && m != method_false;
}

object *object_of(object *box) {
    PatchersHooks &h = patchers_hooks();
    object *o = box && h.box_object ? h.box_object(box) : box;
    return o ? o : box;
}

// The patcher's boxes in list order (newest first), taken before a pass
// so that a bang may add or free boxes.
std::vector<object *> boxes_of(jpatcher *x) { return patcher_boxes(x); }

bool is_one_of(symbol *name, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (name == sym(n))
            return true;
    return false;
}

// The box's own method, else its object's.
void call_box_or_object(object *box, symbol *s) {
    if (understands(box, s)) {
        object_method(box, s);
        return;
    }
    object *o = object_of(box);
    if (o != box && understands(o, s))
        object_method(o, s);
}

void run_pass(jpatcher *x, const char *announce, qlong pass) {
    object_notify(x, sym(announce), nullptr);
    for (object *box : boxes_of(x))
        if (patcher_holdsbox(x, box))
            jpatcher_loadbangfun(box, pass);
}

bool outer_being_freed(object *p) {
    for (object *q = jpatcher_getparentpatcher(p); q; q = jpatcher_getparentpatcher(q))
        if (jpatcher *outer = patcher_record(q); outer && outer->p_beingfreed)
            return true;
    return false;
}

// A subpatcher is written with the document when no patcher between them
// has a file of its own.
bool written_with(object *p, object *document) {
    for (object *q = p; q && q != document; q = jpatcher_getparentpatcher(q)) {
        jpatcher *x = patcher_record(q);
        if (!x || x->vol)
            return false;
    }
    return true;
}

void *savebang_traversefn(object *p, void *document) {
    jpatcher *x = patcher_record(p);
    if (!x || !written_with(p, static_cast<object *>(document)))
        return nullptr;
    for (object *box : boxes_of(x))
        if (patcher_holdsbox(x, box))
            if (object *o = object_of(box); understands(o, sym("savebang")))
                object_method(o, sym("savebang"));
    return nullptr;
}

} // namespace

extern "C" {

void jpatcher_loadbang(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    // One load bang per pass of the main queue: a traversal and the queue
    // may both reach a patcher while the same event runs.
    const qlong serial = serialno();
    if (serial == x->p_loadbangserial)
        return;
    x->p_loadbangserial = serial;
    object_notify(x, sym("loadbang_start"), nullptr);
    object_notify(x, sym("loadbang_parameter"), nullptr);
    run_pass(x, "loadbang_pattr", 0);
    run_pass(x, "loadbang_internal", 1);
    run_pass(x, "loadbang_loadbang", 2);
    object_notify(x, sym("loadbang_end"), nullptr);
    // A restored snapshot has announced itself and told the boxes.
    auto restore = qor::patchers_hooks().snapshotlist_initial_restore;
    object *list = jpatcher_get_snapshotlist(p);
    if (list && restore && restore(list))
        return;
    object_notify(x, sym("aftersnapshotrestore"), nullptr);
    for (object *box : boxes_of(x))
        if (patcher_holdsbox(x, box))
            jpatcher_aftersnapshotrestorefun(box);
}

void jpatcher_loadbangfun(object *box, qlong pass) {
    symbol *cls = object_classname(object_of(box));
    bool chosen = false;
    switch (pass) {
    case 0: chosen = cls == sym("preset"); break;
    case 1: chosen = !is_one_of(cls, {"preset", "loadbang", "loadmess", "patcherargs"}); break;
    case 2: chosen = is_one_of(cls, {"loadbang", "loadmess", "patcherargs"}); break;
    default: break;
    }
    if (chosen)
        call_box_or_object(box, sym("loadbang"));
}

void jpatcher_aftersnapshotrestorefun(object *box) {
    call_box_or_object(box, sym("aftersnapshotrestore"));
}

void jpatcher_getnextloadbang(object *p, object **next) {
    jpatcher *x = patcher_record(p);
    if (next)
        *next = x ? x->p_nextloadbang : nullptr;
}

void jpatcher_setnextloadbang(object *p, object *next) {
    if (jpatcher *x = patcher_record(p))
        x->p_nextloadbang = next;
}

void jpatcher_closebangfun(void *, object *o) {
    if (understands(o, sym("closebang")))
        object_method(o, sym("closebang"), sym("closebang"));
}

void jpatcher_closebang(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    for (object *box : boxes_of(x))
        if (patcher_holdsbox(x, box))
            jpatcher_closebangfun(nullptr, object_of(box));
}

void jpatcher_freebang_iterfn(void *, object *o) {
    if (understands(o, sym("freebang")))
        object_method(o, sym("freebang"));
}

void *jpatcher_freebang_traversefn(object *p, void *) {
    if (jpatcher *x = patcher_record(p))
        for (object *box : boxes_of(x))
            if (patcher_holdsbox(x, box))
                jpatcher_freebang_iterfn(nullptr, object_of(box));
    return nullptr;
}

void jpatcher_savebang(object *p) {
    if (patcher_record(p))
        jpatcher_traverse_flags(p, savebang_traversefn, p, nullptr, 2);
}

// Subpatchers first (the walk visits a patcher after those nested in
// it); a patcher inside one being freed is covered by that one's walk.
void jpatcher_freebang(object *p) {
    if (!patcher_record(p) || outer_being_freed(p))
        return;
    jpatcher_traverse_flags(p, jpatcher_freebang_traversefn, nullptr, nullptr, 2);
}

} // extern "C"

extern "C" void jpatcher_bangs_initclass(qorclass *c) {
    auto as_method = [](auto *fn) {
        return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
    };
    class_addmethod(c, as_method(jpatcher_loadbang), "loadbang", 0);
    class_addmethod(c, as_method(jpatcher_closebang), "closebang", 0);
    class_addmethod(c, as_method(jpatcher_getnextloadbang), "getnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_setnextloadbang), "setnextloadbang", ATOM_CANT, 0);
}
