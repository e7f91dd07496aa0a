/*
** dataview/inspector/objectlist.cpp
** The object list: a selection held as one inspection target. Its class
** is made on first use and never registered, so no document or message
** can make one by name.
*/
#include "dataview/inspector/objectlist.h"
#include "dataview/inspector/objectlist_internal.h"

#include "boxes/lines/patchline_internal.h"
#include "core/registry/registry_internal.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/notify/patcher_notify.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/console.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <vector>

namespace {

// Holds a selection as a flat array of plain object pointers and runs each question or edit over
// it. Lists are built by objectlist_new, which the atom and box variants also end in, and almost
// everything else walks objects[0] to objects[count - 1]. Entry 0 acts as the model: its class and
// attribute names are what the others are compared with. Edits take three routes: directly on each
// object, through a patcher controller for all entries together, or through the controller entry
// by entry. The list owns just the array, so a holder must call objectlist_remove before an
// entry's object dies.
qorclass *objectlist_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("objectlist", qor::as_method(objectlist_new),
                                qor::as_method(objectlist_free), sizeof(objectlist),
                                nullptr, ATOM_LONG, ATOM_CANT, 0);
        return k;
    }();
    return c;
}

bool is_patcher(object *o) { return o && object_classname(o) == gensym("jpatcher"); }

// The top-level patcher an edit of o happens in.
object *top_patcher_of(object *o) {
    object *p = is_patcher(o) ? o : jbox_get_patcher(o);
    return p ? jpatcher_get_toppatcher(p) : nullptr;
}

// The box that shows o: o itself, or the box holding it.
object *box_of(object *o) {
    if (class_is_box(object_class(o)))
        return o;
    // Starts as null so that an object with nothing stored under "#B" yields null, which
    // objectlist_redraw takes as nothing to redraw.
    void *box = nullptr;
    object_obex_lookup(o, gensym("#B"), &box);
    return static_cast<object *>(box);
}

std::vector<atom> entries_as_atoms(objectlist *x) {
    std::vector<atom> atoms(qor::objectlist_isempty(x) ? 0 : size_t(x->count));
    for (size_t i = 0; i < atoms.size(); i++)
        atom_setobj(&atoms[i], x->objects[i]);
    return atoms;
}

// Copies the names out of the vector into sysmem memory, because the caller frees the result with
// sysmem_freeptr after the vector is gone. Null means either no names or no memory, so callers
// derive their count from the pointer and never report names without an array.
symbol **names_block(const std::vector<symbol *> &names) {
    if (names.empty())
        return nullptr;
    auto **block = static_cast<symbol **>(sysmem_newptr(qlong(names.size() * sizeof(symbol *))));
    if (block)
        std::memcpy(block, names.data(), names.size() * sizeof(symbol *));
    return block;
}

} // namespace

// A negative count becomes 0. With objects null the entries start as null pointers, and the caller
// must fill them before using the list. If the array can't be allocated the list still comes back,
// but with count 0, so callers must loop on x->count and not on the count they asked for.
objectlist *objectlist_new(qlong count, object **objects) {
    auto *x = static_cast<objectlist *>(object_alloc(objectlist_class()));
    if (!x)
        return nullptr;
    x->count = count > 0 ? count : 0;
    x->objects = nullptr;
    if (x->count) {
        x->objects =
            static_cast<object **>(sysmem_newptrclear(qlong(x->count * sizeof(object *))));
        if (!x->objects)
            x->count = 0;
        else if (objects)
            std::memcpy(x->objects, objects, size_t(x->count) * sizeof(object *));
    }
    return x;
}

// Entries close up over refused atoms, so entry i need not come from atom i: four atoms with the
// second refused give count 3, and atom 2 becomes entry 1. Duplicates are kept. Null atoms give an
// empty list with 0 refused.
objectlist *objectlist_new_fromatoms(qlong count, atom *atoms, qlong asints, qlong *refused) {
    std::vector<object *> kept;
    qlong bad = 0;
    for (qlong i = 0; atoms && i < count; i++) {
        object *o = nullptr;
        if (asints) {
            // An address that came as a number is trusted only when the
            // registry knows a live object there.
            auto *address = reinterpret_cast<object *>(atom_getlong(atoms + i));
            o = qor::registry_holds_object(address) ? address : nullptr;
        } else {
            o = static_cast<object *>(atom_getobj(atoms + i));
        }
        if (o && !object_isnogood(o))
            kept.push_back(o);
        else
            bad++;
    }
    if (refused)
        *refused = bad;
    return objectlist_new(qlong(kept.size()), kept.data());
}

// Given to class_new as the free method, so it runs when the list object is freed. It releases the
// array alone; the objects in it belong to others.
void objectlist_free(objectlist *x) {
    if (!x)
        return;
    sysmem_freeptr(x->objects);
    x->objects = nullptr;
    x->count = 0;
}

// On entry *count and *atoms describe the caller's array, so both must be set beforehand, to 0 and
// null when there is none. The allocated flag is not passed on: a caller that brought its own
// array compares the pointer afterwards to learn whether there is a new one to free.
qerr objectlist_toatoms(objectlist *x, qlong *count, atom **atoms) {
    if (!x || !count || !atoms)
        return QERR_GENERIC;
    char allocated = 0;
    qerr err = atom_alloc_array(x->count, count, atoms, &allocated);
    if (err != QERR_NONE)
        return err;
    for (qlong i = 0; i < x->count; i++)
        atom_setobj(*atoms + i, x->objects[i]);
    *count = x->count;
    return QERR_NONE;
}

// Order matters here, unlike in objectlist_matchlist: [a, b] and [b, a] differ. Two empty lists
// are the same, but a null list equals nothing, not even another null.
qlong objectlist_same(objectlist *a, objectlist *b) {
    if (!a || !b || a->count != b->count)
        return 0;
    for (qlong i = 0; i < a->count; i++)
        if (a->objects[i] != b->objects[i])
            return 0;
    return 1;
}

qlong objectlist_contains(objectlist *x, object *o) {
    return qor::objectlist_some(x, [o](object *e) { return e == o; });
}

// Compares in any order: with equal counts, finding each given object in the list is enough as
// long as objects holds no repeats. A null list matches a count of 0 or less.
qlong objectlist_matchlist(objectlist *x, qlong count, object **objects) {
    if (!x)
        return count <= 0;
    if (x->count != count)
        return 0;
    for (qlong i = 0; i < count; i++)
        if (!objectlist_contains(x, objects[i]))
            return 0;
    return 1;
}

qlong objectlist_count(objectlist *x) { return x ? x->count : 0; }

object *objectlist_getfirst(objectlist *x) { return qor::objectlist_isempty(x) ? nullptr : x->objects[0]; }

// Strict about order and atom type: a number atom fails even if it holds the right address. Atoms
// may be null just when count is 0.
qlong objectlist_atom_sameobjects(objectlist *x, qlong count, atom *atoms) {
    if (!x || x->count != count || (count && !atoms))
        return 0;
    for (qlong i = 0; i < count; i++)
        if (atom_gettype(atoms + i) != ATOM_OBJ || atom_getobj(atoms + i) != x->objects[i])
            return 0;
    return 1;
}

qlong objectlist_sameclass(objectlist *x) {
    object *first = objectlist_getfirst(x);
    if (!first)
        return 0;
    symbol *name = object_classname(first);
    // Class names are interned symbols, so comparing pointers compares the names. A null entry
    // makes the answer 0.
    return qor::objectlist_every(x, [name](object *e) { return e && object_classname(e) == name; });
}

symbol *objectlist_classname(objectlist *x) {
    // objectlist_sameclass answers 0 without a first entry, so objects[0] is read just when it
    // exists.
    return objectlist_sameclass(x) ? object_classname(x->objects[0]) : nullptr;
}

objectlist *objectlist_fromboxobjectlist(objectlist *boxes) {
    // Sized first and filled by index, so entry i stays the counterpart of box i. The loop runs on
    // x->count, which is 0 if the array could not be allocated.
    objectlist *x = objectlist_new(objectlist_count(boxes), nullptr);
    for (qlong i = 0; x && i < x->count; i++) {
        object *held = jbox_get_object(boxes->objects[i]);
        x->objects[i] = held ? held : boxes->objects[i];
    }
    return x;
}

// Both outputs are cleared first, so each early return leaves count 0 and no array. Entry 0
// supplies the candidate names, and a name is dropped at the first tested entry that fails: with
// a, b and c on entry 0 and no b on entry 1, at most a and c remain. Uniqueness counts only with
// several entries, since a unique attribute can't be given to a group.
void objectlist_getcommonboxattributes(objectlist *x, qlong *count, symbol ***names) {
    *count = 0;
    *names = nullptr;
    object *first = objectlist_getfirst(x);
    qlong n = 0;
    symbol **all = nullptr;
    if (!first || object_attr_getnames(first, &n, &all) != QERR_NONE)
        return;
    std::vector<symbol *> kept;
    const qlong from = x->count == 1 ? 0 : 1;
    for (qlong k = 0; k < n; k++) {
        bool keep = true;
        for (qlong i = from; i < x->count && keep; i++) {
            object *e = x->objects[i];
            keep = object_attr_get(e, all[k]) && object_attr_inspectable(e, all[k]) &&
                   !(x->count > 1 && object_attr_unique(e, all[k]));
        }
        if (keep)
            kept.push_back(all[k]);
    }
    sysmem_freeptr(all);
    *names = names_block(kept);
    *count = *names ? qlong(kept.size()) : 0;
}

void objectlist_getcommonobjattributes(objectlist *x, qlong *count, symbol ***names) {
    *count = 0;
    *names = nullptr;
    object *first = objectlist_getfirst(x);
    qlong n = 0;
    symbol **all = nullptr;
    // The class test comes before the names are fetched, so a mixed selection or a patcher returns
    // with no array to free.
    if (!first || !objectlist_sameclass(x) || is_patcher(first) ||
        object_attr_getnames(first, &n, &all) != QERR_NONE)
        return;
    std::vector<symbol *> kept;
    for (qlong k = 0; k < n; k++)
        if (object_attr_inspectable(first, all[k]))
            kept.push_back(all[k]);
    sysmem_freeptr(all);
    *names = names_block(kept);
    *count = *names ? qlong(kept.size()) : 0;
}

void objectlist_attach(objectlist *x, void *client) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++)
        object_attach_byptr_register(client, x->objects[i], gensym("box"));
}

// Walks the entries as they are now: an object taken out by objectlist_remove since
// objectlist_attach is not detached here.
void objectlist_detach(objectlist *x, void *client) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++)
        object_detach_byptr(client, x->objects[i]);
}

void objectlist_attr_setvalueof(objectlist *x, symbol *name, qlong count, atom *atoms) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++) {
        object *e = x->objects[i];
        // Each entry gets its own event context because the entries may lie under different
        // top-level patchers. Begin and end must stay paired around the edit, so don't leave the
        // loop body between them.
        eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, top_patcher_of(e));
        if (is_patcher(e))
            jpatchercontroller_setpatcherattr(jpatcher_get_controller(e), name, count, atoms);
        else
            object_attr_setvalueof(e, name, count, atoms);
        eventcontext_end();
    }
}

void objectlist_setattr(objectlist *x, symbol *name, object *controller, qlong count,
                        atom *atoms) {
    if (qor::objectlist_isempty(x))
        return;
    std::vector<atom> entries = entries_as_atoms(x);
    // Inheritance stays as each object has it: "leave" is -1, while 0
    // would cut every object loose from its style.
    if (count == 1 && atoms && atomisdictionary(atoms))
        jpatchercontroller_dictionary_setattr(
            controller, name, reinterpret_cast<dictionary *>(atom_getobj(atoms)), -1,
            qlong(entries.size()), entries.data());
    else
        jpatchercontroller_setattr(controller, qlong(entries.size()), entries.data(), name, -1,
                                   count, atoms);
}

// The controller call needs a value along with the flag, so each entry's current value is read and
// passed back. That value, and the attribute's name, can differ between entries, hence one edit
// per entry.
void objectlist_setinherited(objectlist *x, symbol *name, object *controller, qlong flag) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++) {
        object *e = x->objects[i];
        // The attribute may go by another name on this object for styles; without such a mapping
        // the given name is used.
        symbol *own = object_attr_attrname_forstylemap(e, name);
        if (!own)
            own = name;
        qlong n = 0;
        atom *values = nullptr;
        object_attr_getvalueof(e, own, &n, &values);
        atom one;
        atom_setobj(&one, e);
        jpatchercontroller_setattr(controller, 1, &one, own, flag, n, values);
        sysmem_freeptr(values);
    }
}

object *objectlist_addattr(objectlist *x, symbol *name, symbol *type, qlong flags, qlong count,
                           atom *atoms) {
    object *first = nullptr;
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++) {
        // A fresh attribute for each entry, since the object takes it over once object_addattr
        // succeeds. On failure it is still ours and is freed, and the loop goes on with the other
        // entries.
        object *attr = attribute_new(name, type, flags, nullptr, nullptr);
        if (!attr || object_addattr(x->objects[i], attr) != QERR_NONE) {
            if (attr)
                object_free(attr);
            continue;
        }
        object_attr_setvalueof(x->objects[i], name, count, atoms);
        object_attr_addattr_parse(x->objects[i], name, gensym("instanceattr"), gensym("long"), 0,
                                  "1");
        // The result comes from the first entry where adding worked, which need not be entry 0; it
        // is null if none did.
        if (!first)
            first = object_attr_get(x->objects[i], name);
    }
    return first;
}

void objectlist_deleteattr(objectlist *x, symbol *name) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++)
        object_deleteattr(x->objects[i], name);
}

void objectlist_remove(objectlist *x, object *o) {
    if (qor::objectlist_isempty(x))
        return;
    qlong at = -1;
    // Searches from the end: removing a from [a, b, a] finds index 2 and leaves [a, b].
    for (qlong i = x->count - 1; i >= 0 && at < 0; i--)
        if (x->objects[i] == o)
            at = i;
    if (at < 0)
        return;
    if (x->count == 1) {
        // The array stays allocated for objectlist_free; count 0 alone marks the list empty.
        x->count = 0;
        return;
    }
    auto **kept =
        static_cast<object **>(sysmem_newptr(qlong((x->count - 1) * sizeof(object *))));
    if (!kept) {
        // Without room for a new array, close the gap in place.
        std::memmove(x->objects + at, x->objects + at + 1,
                     size_t(x->count - at - 1) * sizeof(object *));
    } else {
        std::memcpy(kept, x->objects, size_t(at) * sizeof(object *));
        // With count 4 and at 1, one pointer is copied from before the gap and two from after it.
        // These lengths use the old count, so it is lowered only after the copy.
        std::memcpy(kept + at, x->objects + at + 1, size_t(x->count - at - 1) * sizeof(object *));
        sysmem_freeptr(x->objects);
        x->objects = kept;
    }
    x->count--;
}

void objectlist_show(objectlist *x) {
    if (!qor::objectlist_isempty(x))
        object_show(long(x->count), x->objects, nullptr);
}

void objectlist_notify(objectlist *x, symbol *message, void *data) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++)
        object_notify(x->objects[i], message, data);
}

void objectlist_redraw(objectlist *x) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++) {
        object *e = x->objects[i];
        // Patchers and patch lines are told apart by class name first, as each has its own redraw
        // call. Other objects are redrawn through their box, and one without a box is skipped.
        symbol *name = object_classname(e);
        if (name == gensym("jpatcher"))
            jpatcher_redraw(e);
        else if (name == gensym("jpatchline"))
            jpatchline_notifychanged(e);
        else if (object *box = box_of(e))
            jbox_redraw(reinterpret_cast<jbox *>(box));
    }
}

qlong objectlist_allhavestyle(objectlist *x) {
    // An empty list is answered here as 1, before the entries are asked.
    if (qor::objectlist_isempty(x))
        return 1;
    return qor::objectlist_every(x, [](object *e) { return object_hasstyle(e) != 0; });
}

qlong objectlist_anyhasstyle(objectlist *x) {
    return qor::objectlist_some(x, [](object *e) { return object_hasstyle(e) != 0; });
}
