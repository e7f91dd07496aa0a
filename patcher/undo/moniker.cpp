/*
** patcher/undo/moniker.cpp
** Monikers: small dictionaries that name a box, the object a box holds, a
** patch line or a patcher by stable ids, so that an undo record still
** finds its target after the target was deleted and made again.
*/
#include "patcher/undo/moniker.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Turns live objects into dictionaries of ids and back. Creation picks a form by the object's
// class, reads ids through the hooks or attributes, and gives up when an id is missing. Resolving
// reads the type entry and looks the ids up again, so nothing depends on old pointers. The
// comparisons work on the stored entries alone, without resolving them. All of it shares one table
// of symbols for keys and type names.
struct MonikerSyms {
    symbol *type, *id, *isfirstin, *box1, *box2, *outletnum, *inletnum;
    symbol *jbox, *jpatchline, *jpatcher, *dictionary, *pound_b;
};

// Filled on the first call and kept. Since gensym gives one symbol per name, keys, types and ids
// can be compared by pointer in the rest of the code.
const MonikerSyms &syms() {
    static const MonikerSyms s = {
        gensym("type"),       gensym("id"),        gensym("isfirstin"),  gensym("box1"),
        gensym("box2"),       gensym("outletnum"), gensym("inletnum"),   gensym("jbox"),
        gensym("jpatchline"), gensym("jpatcher"),  gensym("dictionary"), gensym("#B"),
    };
    return s;
}

// An empty id counts as none, so callers need to test only for null.
symbol *box_id(object *box) {
    if (!box)
        return nullptr;
    qor::PatchersHooks &h = qor::patchers_hooks();
    symbol *id = h.box_id ? h.box_id(box) : object_attr_getsym(box, gensym("id"));
    return id && id->name[0] ? id : nullptr;
}

// Without the hook the box itself stands for the object it holds.
object *held_object(object *box) {
    qor::PatchersHooks &h = qor::patchers_hooks();
    return h.box_object ? h.box_object(box) : box;
}

dictionary *as_dictionary(object *x) {
    return x && object_classname(x) == syms().dictionary ? reinterpret_cast<dictionary *>(x)
                                                         : nullptr;
}

symbol *getsym(dictionary *d, symbol *key) {
    symbol *value = nullptr;
    return dictionary_getsym(d, key, &value) == 0 ? value : nullptr;
}

// Reports absence separately from the value, because 0 is a valid outlet or inlet number. On false
// the caller's value should not be used.
bool getlong(dictionary *d, symbol *key, qlong *value) {
    return dictionary_hasentry(d, key) && dictionary_getlong(d, key, value) == 0;
}

// Both end ids are checked before anything is appended. A line from outlet 0 of a box with id "a"
// to inlet 1 of a box with id "b" becomes box1 "a", outletnum 0, box2 "b", inletnum 1.
bool line_moniker(dictionary *d, object *line) {
    qor::PatchersHooks &h = qor::patchers_hooks();
    object *b1 = nullptr, *b2 = nullptr;
    qlong outlet = 0, inlet = 0;
    if (!h.line_ends)
        return false;
    h.line_ends(line, &b1, &outlet, &b2, &inlet);
    symbol *id1 = box_id(b1), *id2 = box_id(b2);
    if (!id1 || !id2)
        return false;
    dictionary_appendsym(d, syms().type, syms().jpatchline);
    dictionary_appendsym(d, syms().box1, id1);
    dictionary_appendlong(d, syms().outletnum, outlet);
    dictionary_appendsym(d, syms().box2, id2);
    dictionary_appendlong(d, syms().inletnum, inlet);
    return true;
}

// Only a box of p has a box id: anything else is read through the box
// that holds it.
bool box_moniker(object *p, dictionary *d, object *x) {
    jpatcher *record = qor::patcher_record(p);
    // Membership in p is tested before the id is read, so x is not asked for a box id unless it is
    // one of p's boxes.
    symbol *id = record && qor::patcher_holdsbox(record, x) ? box_id(x) : nullptr;
    bool held = false;
    if (!id) {
        void *box = nullptr;
        object_obex_lookup(x, syms().pound_b, &box);
        if (record && qor::patcher_holdsbox(record, static_cast<object *>(box)))
            id = box_id(static_cast<object *>(box));
        held = id != nullptr;
    }
    if (!id)
        return false;
    dictionary_appendsym(d, syms().type, syms().jbox);
    dictionary_appendsym(d, syms().id, id);
    // Written only when the id came from the holding box. Its absence tells
    // jpatcher_objectformoniker to answer the box itself.
    if (held)
        dictionary_appendlong(d, syms().isfirstin, 1);
    return true;
}

// All four entries must be present and both boxes must still exist in p; otherwise the answer is
// null. The line is then found by its ends, as it has no id of its own here.
object *resolve_line(object *p, dictionary *d) {
    qlong outlet = 0, inlet = 0;
    symbol *id1 = getsym(d, syms().box1), *id2 = getsym(d, syms().box2);
    if (!id1 || !id2 || !getlong(d, syms().outletnum, &outlet) ||
        !getlong(d, syms().inletnum, &inlet))
        return nullptr;
    object *b1 = jpatcher_getboxfromid(p, id1), *b2 = jpatcher_getboxfromid(p, id2);
    return b1 && b2 ? jpatcher_getpatchline(p, b1, outlet, b2, inlet) : nullptr;
}

} // namespace

namespace qor {

bool moniker_is(object *x) { return as_dictionary(x) != nullptr; }

} // namespace qor

extern "C" {

object *jpatcher_monikerforobject(object *p, object *x) {
    if (!p || !x)
        return nullptr;
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    symbol *kind = object_classname(x);
    bool made = false;
    // Lines and patchers are recognised by class name. Anything else is treated as a box or as an
    // object held by one, and p matters only in that last case.
    if (kind == syms().jpatchline)
        made = line_moniker(d, x);
    else if (kind == syms().jpatcher) {
        jpatcher *record = qor::patcher_record(x);
        symbol *id = record ? record->p_patcherid : nullptr;
        if (id) {
            dictionary_appendsym(d, syms().type, syms().jpatcher);
            dictionary_appendsym(d, syms().id, id);
            made = true;
        }
    } else
        made = box_moniker(p, d, x);
    // A failed attempt frees the dictionary here, so the caller owns something only when the
    // result is not null.
    if (!made) {
        object_free(d);
        return nullptr;
    }
    return &d->d_ob;
}

object *jpatcher_objectformoniker(object *p, object *thing) {
    dictionary *d = as_dictionary(thing);
    if (!d)
        return thing;
    symbol *type = getsym(d, syms().type);
    if (type == syms().jbox) {
        symbol *id = getsym(d, syms().id);
        object *box = id ? jpatcher_getboxfromid(p, id) : nullptr;
        // Stays 0 when the entry is absent, which selects the box instead of its held object.
        qlong firstin = 0;
        if (box && getlong(d, syms().isfirstin, &firstin) && firstin)
            return held_object(box);
        return box;
    }
    if (type == syms().jpatchline)
        return resolve_line(p, d);
    // Looked up by patcher id alone, so p plays no part in this case.
    if (type == syms().jpatcher) {
        symbol *id = getsym(d, syms().id);
        return id ? jpatcher_frompatcherid(id) : nullptr;
    }
    return nullptr;
}

// The same pointer compares equal whatever it is; otherwise both must be dictionaries of the same
// type. Two separate patcher monikers reach the final return and give 0.
qlong jpatcher_comparemonikers(object *, object *a, object *b) {
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    dictionary *da = as_dictionary(a), *db = as_dictionary(b);
    if (!da || !db)
        return 0;
    symbol *type = getsym(da, syms().type);
    if (!type || type != getsym(db, syms().type))
        return 0;
    // isfirstin is not compared, so the moniker of a box and that of the object it holds are
    // equal.
    if (type == syms().jbox) {
        symbol *ida = getsym(da, syms().id);
        return ida && ida == getsym(db, syms().id);
    }
    if (type == syms().jpatchline) {
        symbol *a1 = getsym(da, syms().box1), *a2 = getsym(da, syms().box2);
        qlong ao = 0, ai = 0, bo = 0, bi = 0;
        // The null tests on a1 and a2 keep two monikers that both lack an end from matching. With
        // equal boxes, outlet 0 to inlet 1 still differs from outlet 0 to inlet 0.
        return a1 && a2 && a1 == getsym(db, syms().box1) && a2 == getsym(db, syms().box2) &&
               getlong(da, syms().outletnum, &ao) && getlong(db, syms().outletnum, &bo) &&
               getlong(da, syms().inletnum, &ai) && getlong(db, syms().inletnum, &bi) && ao == bo &&
               ai == bi;
    }
    return 0;
}

qlong jpatcher_compareboxatoms(object *, atom *a, atom *b) {
    if (!a || !b)
        return 0;
    if (a->a_type == ATOM_SYM && b->a_type == ATOM_SYM)
        return a->a_w.w_sym == b->a_w.w_sym;
    // A symbol against an object gives 0, even if the moniker holds that very id.
    if (a->a_type != ATOM_OBJ || b->a_type != ATOM_OBJ)
        return 0;
    object *oa = a->a_w.w_obj, *ob = b->a_w.w_obj;
    dictionary *da = as_dictionary(oa), *db = as_dictionary(ob);
    // Unless both are dictionaries, only the identical object matches.
    if (!da || !db)
        return oa == ob;
    symbol *ida = getsym(da, syms().id);
    return ida && ida == getsym(db, syms().id);
}

} // extern "C"
