/*
** patcher/patchers/patcher_lookup.cpp
** Finding things in and around a patcher: its boxes and lines, the
** enclosing patcher, walks over the nesting, the hub holder, the loading
** state and the snapshot list.
*/
#include "core/objects/obex_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_boxlist.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/undo/moniker.h"

#include "core/containers/linklist_internal.h"

#include "qor/atom.h"
#include "qor/eventcontext.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// A box stands for itself when the hook is unset or answers null, so callers can compare or walk
// the result without a null test of their own.
object *box_object(object *box) {
    qor::PatchersHooks &h = qor::patchers_hooks();
    object *o = h.box_object ? h.box_object(box) : box;
    return o ? o : box;
}

// The ends are cleared before the hook is asked, so without a hook both boxes read null and both
// numbers -1. Callers test the boxes before trusting the numbers.
void line_ends(object *line, object **b1, qlong *outlet, object **b2, qlong *inlet) {
    *b1 = *b2 = nullptr;
    *outlet = *inlet = -1;
    if (qor::patchers_hooks().line_ends)
        qor::patchers_hooks().line_ends(line, b1, outlet, b2, inlet);
}

// The patcher is whatever the box carries under "#P", and null when nothing is stored there.
object *box_patcher(object *box) {
    void *p = nullptr;
    object_obex_lookup(box, gensym("#P"), &p);
    return static_cast<object *>(p);
}

// fn on p and its nested patchers: those in its boxes, then those nested
// without a box.
void *walk(object *p, jpatcher_traversefn fn, void *arg, qlong flags) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return nullptr;
    // With flag 2 the patcher is visited last, so a non-null answer from a nested patcher ends the
    // walk before fn ever sees p.
    bool post = flags & 2;
    if (!post)
        if (void *r = fn(p, arg))
            return r;
    if (x->p_boxes) {
        // The next element is read only after the nested patchers have been visited, so fn must
        // not unlink the box whose patchers are being walked.
        for (linklist_element *e = x->p_boxes->l_head; e; e = e->next) {
            if (!e->item)
                continue;
            object *o = box_object(static_cast<object *>(e->item));
            // The index is the iteration state of object_subpatcher and starts anew for each box,
            // since one box may hold several patchers. An answer that is no patcher is skipped
            // without ending the loop.
            qlong index = 0;
            while (auto *sub = static_cast<object *>(object_subpatcher(o, &index, nullptr)))
                if (qor::patcher_record(sub))
                    if (void *r = walk(sub, fn, arg, flags))
                        return r;
        }
    }
    if (x->p_adopted)
        for (linklist_element *e = x->p_adopted->l_head; e; e = e->next)
            if (e->item)
                if (void *r = walk(static_cast<object *>(e->item), fn, arg, flags))
                    return r;
    return post ? fn(p, arg) : nullptr;
}

// jpatcher_new adds one only when a patcher is fully made, and marks that patcher as counted.
qlong g_instances = 0;
object *g_newest = nullptr;

} // namespace

namespace qor {

// Moves the child between the parents' p_adopted lists and its own back pointer, keeping the two
// in step. The child needs its p_extra, which is written without a test.
void patcher_nest(jpatcher *child, jpatcher *parent) {
    jpatcher *old = patcher_nestedin(child);
    // Nesting twice in the same parent stops here, which keeps the child from being listed twice.
    // Past this point a null parent means old is non-null, and the last test relies on that.
    if (old == parent)
        return;
    if (old && old->p_adopted)
        linklist_chuckobject(old->p_adopted, child);
    child->p_extra->nestedin = parent;
    qor::binding_changed(); // what the patcher's parent is
    if (parent && parent->p_adopted)
        linklist_append(parent->p_adopted, child);
    // A loading parent that goes away is no longer one.
    if (!parent && child->p_loadparent && &old->p_ob == child->p_loadparent)
        child->p_loadparent = nullptr;
}

jpatcher *patcher_nestedin(jpatcher *child) {
    return child->p_extra ? child->p_extra->nestedin : nullptr;
}

qlong patcher_instances() { return g_instances; }
void patcher_count(qlong delta) { g_instances += delta; }
object *patcher_newest() { return g_newest; }
void patcher_setnewest(object *p) { g_newest = p; }

} // namespace qor

extern "C" {

// An empty patcher gives 0 with a zero count and null boxes, so the caller has nothing to free. A
// failed allocation gives -1 with the same two values.
qlong jpatcher_getboxes(object *p, qlong *count, atom **boxes) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !count || !boxes)
        return -1;
    *count = 0;
    *boxes = nullptr;
    qlong n = x->p_boxes ? linklist_getsize(x->p_boxes) : 0;
    if (n == 0)
        return 0;
    // Sized by the list's element count; elements without an item are skipped below, so *count may
    // come out smaller than n.
    auto *out = static_cast<atom *>(sysmem_newptr(n * qlong{sizeof(atom)}));
    if (!out)
        return -1;
    qlong i = 0;
    if (jpatcher_extra *extra = x->p_extra) {
        // Every change of the list counts as an edit of it.
        const qlong edits = qor::ll_edits(x->p_boxes);
        std::vector<object *> &listed = extra->boxes_listed;
        // The cached listing is rebuilt when the edit number has moved. The size test also keeps
        // the copy below within the n atoms allocated.
        if (extra->boxes_listed_edits != edits || qlong(listed.size()) > n) {
            listed.clear();
            for (linklist_element *e = x->p_boxes->l_head; e && qlong(listed.size()) < n; e = e->next)
                if (e->item)
                    listed.push_back(static_cast<object *>(e->item));
            extra->boxes_listed_edits = edits;
        }
        for (object *box : listed)
            atom_setobj(out + i++, box);
    } else {
        for (linklist_element *e = x->p_boxes->l_head; e && i < n; e = e->next)
            if (e->item)
                atom_setobj(out + i++, e->item);
    }
    *count = i;
    *boxes = out;
    return 0;
}

// A caller can keep this number and compare it later to learn whether the boxes changed; -1 means
// there is no list.
qlong jpatcher_boxlist_edits(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_boxes ? qor::ll_edits(x->p_boxes) : -1;
}

object *jpatcher_getnthobject(object *p, qlong index) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_boxes ? static_cast<object *>(linklist_getindex(x->p_boxes, index)) : nullptr;
}

// Found by its four-part key without walking the lines. The boxes are matched as given, not
// through box_object as in the callback below.
object *jpatcher_getpatchline(object *p, object *box1, qlong outlet, object *box2, qlong inlet) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_lines || !x->p_extra)
        return nullptr;
    auto it = x->p_extra->linekeys.find({box1, outlet, box2, inlet});
    return it != x->p_extra->linekeys.end() ? it->second : nullptr;
}

// The inlet is read but not compared: data of (a, b, 1) matches a line from outlet 1 of a to b,
// whether it enters inlet 0 or inlet 3.
qlong jpatcher_linefromobjects_cb(object *line, void **data) {
    object *b1, *b2;
    qlong o, i;
    line_ends(line, &b1, &o, &b2, &i);
    return b1 && b2 && box_object(b1) == data[0] && box_object(b2) == data[1] &&
           o == reinterpret_cast<qlong>(data[2]);
}

object *jpatcher_boxfromatom(object *p, atom *a) {
    if (!a)
        return nullptr;
    if (a->a_type == ATOM_SYM)
        return jpatcher_getboxfromid(p, a->a_w.w_sym);
    // Monikers resolve to their box; an object that is no moniker is
    // taken as the box itself when the patcher holds it.
    if (a->a_type == ATOM_OBJ) {
        jpatcher *x = qor::patcher_record(p);
        object *o = a->a_w.w_obj;
        if (x && qor::patcher_holdsbox(x, o))
            return o;
        object *resolved = nullptr;
        if (qor::moniker_is(o))
            resolved = jpatcher_objectformoniker(p, o);
        else if (o && object_getmethod(o, gensym("resolve")))
            object_method(o, gensym("resolve"), p, &resolved);
        // A moniker may resolve to something outside this patcher; only a box that p itself holds
        // is returned.
        return x && resolved && qor::patcher_holdsbox(x, resolved) ? resolved : nullptr;
    }
    return nullptr;
}

// The sources are tried in a fixed order: holding box, owner, loading parent, nesting. The first
// two are final once present, so a box without a "#P" entry yields null and the later ones are not
// consulted.
object *jpatcher_getparentpatcher(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return nullptr;
    if (x->box)
        return box_patcher(x->box);
    if (x->p_owner) {
        object *parent = nullptr;
        if (object_getmethod(x->p_owner, gensym("parentpatcher")))
            object_method(x->p_owner, gensym("parentpatcher"), &parent);
        return parent;
    }
    if (x->p_loadparent && qor::patcher_record(x->p_loadparent))
        return x->p_loadparent;
    jpatcher *nested = qor::patcher_nestedin(x);
    return nested ? &nested->p_ob : nullptr;
}

object *jpatcher_get_toppatcher(object *p) {
    if (!qor::patcher_record(p))
        return nullptr;
    // A walk outwards never meets the same patcher twice in a sound
    // document; the bound keeps a broken one from looping.
    for (int depth = 0; depth < 4096; depth++) {
        // p moves only to a verified patcher, so the answer is a patcher too, and is p itself when
        // nothing encloses it.
        object *up = jpatcher_getparentpatcher(p);
        if (!up || !qor::patcher_record(up))
            break;
        p = up;
    }
    return p;
}

// *result is written even when fn is null or no visit answers, so the caller need not initialise
// it.
void jpatcher_traverse_flags(object *p, jpatcher_traversefn fn, void *arg, void **result,
                             qlong flags) {
    void *r = fn ? walk(p, fn, arg, flags) : nullptr;
    if (result)
        *result = r;
}

object *jpatcher_get_hubholder(object *p) {
    // Asked for every parameter value a device sets: the key is made once.
    static symbol *const key = gensym("##plugdevice##");
    object *holder = nullptr;
    void *device = nullptr;
    // First the nearest patcher outwards that carries a device entry, starting with p itself.
    for (object *q = p; q; q = jpatcher_getparentpatcher(q)) {
        void *d = nullptr;
        if (object_obex_lookup(q, key, &d) == QERR_NONE) {
            holder = q;
            device = d;
            break;
        }
    }
    if (!holder)
        return jpatcher_get_toppatcher(p);
    // Then outwards for as long as the same device is named. If A holds B and both name device 1,
    // asking from B gives A; if A names device 2, the answer stays B.
    for (object *up = jpatcher_getparentpatcher(holder); up; up = jpatcher_getparentpatcher(up)) {
        void *d = nullptr;
        if (object_obex_lookup(up, key, &d) != QERR_NONE || d != device)
            break;
        holder = up;
    }
    return holder;
}

// A loading context at any depth counts, not just the innermost. jpatcher_new opens one of its own
// only when this answers 0.
qlong jpatcher_loading_eventcontext(void) {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_LOADING)
            return 1;
    return 0;
}

qlong jpatcher_is_tlp_loading(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !(x->p_construction & JPATCHER_UNDER_CONSTRUCTION))
        return 0;
    // The first answer during construction is kept, so contexts that begin or end later do not
    // change it. Once construction is over the test above answers 0 regardless.
    if (!(x->p_construction & JPATCHER_TLP_LOADING_KNOWN)) {
        x->p_construction |= JPATCHER_TLP_LOADING_KNOWN;
        if (jpatcher_loading_eventcontext())
            x->p_construction |= JPATCHER_TLP_LOADING;
    }
    return (x->p_construction & JPATCHER_TLP_LOADING) ? 1 : 0;
}

object *jpatcher_get_snapshotlist(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_extra ? x->p_extra->snapshotlist : nullptr;
}

void jpatcher_free_snapshotlist(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra || !x->p_extra->snapshotlist)
        return;
    object *list = x->p_extra->snapshotlist;
    x->p_extra->snapshotlist = nullptr;
    // The field and this entry go before the list is freed, so neither is left pointing at it. The
    // key must match, letter for letter, the one jpatcher_new stores.
    object_obex_chuck(x, gensym("jpatcher_snaphotlist"));
    object_free(list);
}

void jpatcher_setclassnamespace(object *p, symbol *name_space) {
    if (jpatcher *x = qor::patcher_record(p))
        x->classnamespace = name_space;
}

// Returns the former table so that the caller can put it back. jpatcher_new empties the slot while
// it builds, which sends nested patchers to their loading parent's table, and refills it at the
// end.
object *jpatcher_setnextobexprototype(object *table) {
    symbol *slot = gensym("##nextobexprototype##");
    object *previous = slot->thing;
    slot->thing = table;
    return previous;
}

object *jpatcher_getnextobexprototype(void) { return gensym("##nextobexprototype##")->thing; }

} // extern "C"
