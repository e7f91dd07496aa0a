/*
** dataview/console/object_reveal.cpp
** Bringing an object before the user: the patcher view that shows it
** (opened when asked), a brief highlight of objects in that view, the
** selection of an object's box, the inspector for boxes; and the same for
** a console row's poster. Main thread only.
*/
#include "dataview/console/object_reveal.h"

#include "dataview/console/qorwindow.h"

#include "patcher/geometry/patcher_geometry.h"
#include "patcherview/view/patcherview_object.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <vector>

namespace {

constexpr long kTingeMax = 256;

symbol *sym(const char *name) { return gensym(name); }

// The pointer starts null, so a lookup that stores nothing gives null; callers treat that as an
// object without a box.
object *box_of(object *ob) {
    void *box = nullptr;
    object_obex_lookup(ob, sym("#B"), &box);
    return static_cast<object *>(box);
}

// Null and no-good objects answer nothing, so callers can pass an owner that was never set.
bool answers(object *x, const char *message) {
    return x && !object_isnogood(x) && object_getmethod(x, sym(message));
}

// The view the patcher's owner opens for it ("openassoc"), or null.
object *view_from_owner(object *patcher) {
    object *owner = nullptr;
    if (answers(patcher, "getassoc"))
        object_method(patcher, sym("getassoc"), &owner);
    if (!answers(owner, "openassoc"))
        return nullptr;
    return static_cast<object *>(object_method(owner, sym("openassoc"), patcher));
}

// Finds a view for a patcher that sits inside a bpatcher. A view not held by a bpatcher_holder is
// taken first; failing that the owner's, then a newly made patcherview, and last the first held
// one. The result is null only if all of these fail.
object *view_held_elsewhere(object *patcher) {
    const qlong count = object_attr_getlong(patcher, sym("numviews"));
    object *first_held = nullptr;
    for (qlong i = 0; i < count; ++i) {
        auto *view = static_cast<object *>(
            object_method(patcher, sym("getnthview"), reinterpret_cast<void *>(i)));
        if (!view)
            continue;
        object *holder = nullptr;
        object_method(view, sym("getholder"), &holder);
        if (!holder || object_classname(holder) != sym("bpatcher_holder"))
            return view;
        if (!first_held)
            first_held = view;
    }
    // Every view is inside a bpatcher box: a window of its own is wanted.
    if (object *view = view_from_owner(patcher))
        return view;
    atom arg;
    atom_setobj(&arg, patcher);
    if (auto *made =
            static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 1, &arg)))
        return made;
    return first_held;
}

// The owner's view comes before the candidate, which is used only if the owner opens none. With no
// candidate either, the patcher is sent "vis" and its first view is asked for again.
object *open_view(object *patcher) {
    object *candidate = jpatcher_containedwithin(patcher, sym("bpatcher"), 1)
                            ? view_held_elsewhere(patcher)
                            : jpatcher_get_firstview(patcher);
    if (object *view = view_from_owner(patcher))
        return view;
    if (!candidate) {
        object_method(patcher, sym("vis"));
        return jpatcher_get_firstview(patcher);
    }
    // A view in a tab of a tabbed window has its tab brought to the
    // front; a view of its own window is shown by "vis".
    const bool tabbed =
        object_classname(candidate) == sym("patcherview") && patcherview_showtab(candidate) == 0;
    if (!tabbed)
        object_method(candidate, sym("vis"));
    return candidate;
}

} // namespace

extern "C" {

// First step of the calls below, which give up on a null result. With open at 0 nothing is opened
// or brought forward; the patcher is just asked for its first view.
object *object_reveal(object *ob, long open) {
    object *patcher = object_patcher(ob);
    if (!patcher)
        return nullptr;
    return open ? open_view(patcher) : jpatcher_get_firstview(patcher);
}

void object_tinge(object *view, long count, object **objects, atom *data) {
    if (!view || count <= 0 || !objects)
        return;
    // Of 300 objects only the first 256 are highlighted.
    if (count > kTingeMax)
        count = kTingeMax;
    std::vector<atom> atoms(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i)
        atom_setobj(&atoms[static_cast<size_t>(i)], objects[i]);
    object_method(view, sym("tinge"), reinterpret_cast<void *>(count), atoms.data(), data,
                  reinterpret_cast<void *>(1L), reinterpret_cast<void *>(1L),
                  reinterpret_cast<void *>(0L));
}

// The view comes from the first object alone, so the others are highlighted in that view whichever
// patcher holds them. data may be null.
void object_show(long count, object **objects, atom *data) {
    if (count <= 0 || !objects || !objects[0])
        return;
    if (object *view = object_reveal(objects[0], 1))
        object_tinge(view, count, objects, data);
}

// Differs from object_show in passing 0 for open, so a patcher without a view is left closed and
// nothing is highlighted.
void object_show_ifvisible(long count, object **objects, atom *data) {
    if (count <= 0 || !objects || !objects[0])
        return;
    if (object *view = object_reveal(objects[0], 0))
        object_tinge(view, count, objects, data);
}

void object_select(void *, object **objects) {
    if (!objects || !objects[0])
        return;
    // The view is opened before the box is checked, so an object without a box still brings its
    // patcher up. The view is left unlocked afterwards.
    object *view = object_reveal(objects[0], 1);
    object *box = box_of(objects[0]);
    if (!view || !box)
        return;
    patcherview_set_locked(view, 0);
    atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, sym("selectedboxes"), 1, &a);
}

void object_inspect(long count, object **objects) {
    if (count <= 0 || !objects || !objects[0])
        return;
    object *view = object_reveal(objects[0], 1);
    if (!view)
        return;
    std::vector<atom> boxes;
    // Null entries and objects without a box are skipped: three objects of which one has no box
    // give two atoms. The message is sent even when no box is left.
    for (long i = 0; i < count; ++i)
        if (object *box = objects[i] ? box_of(objects[i]) : nullptr) {
            boxes.emplace_back();
            atom_setobj(&boxes.back(), box);
        }
    object_method_typed(view, sym("inspector"), static_cast<qlong>(boxes.size()), boxes.data(),
                        nullptr);
}

void postrow_reveal(Postrow *row) {
    object *poster = postrow_poster(row);
    if (!poster)
        return;
    // The string object has to live until object_show returns, and is freed here after that. If
    // none was made, the poster is shown without data.
    stringobj *text = string_new(row->text);
    atom data;
    atom_setobj(&data, text);
    object_show(1, &poster, text ? &data : nullptr);
    if (text)
        object_free(text);
}

void postrow_select(Postrow *row) {
    if (object *poster = postrow_poster(row))
        object_select(nullptr, &poster);
}

} // extern "C"
