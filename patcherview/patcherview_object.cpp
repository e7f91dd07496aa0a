/*
** patcherview/patcherview_object.cpp
** A view in its least form: it joins its patcher's view list when made,
** leaves it when freed, takes every notification its patcher sends, and
** keeps the selection and view state the editing controller reads and
** sets.
*/
#include "patcherview/patcherview_object.h"

#include "boxes/box_groups.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>

namespace {

// Set as the last step of make_class, so a non-null value means a registered class. It stays null
// if the class could not be made, and patcherview_new then returns null.
qorclass *g_class = nullptr;
// A normal return from make_class counts as done even when it made no class, so a failed attempt
// is not repeated.
std::once_flag g_once;

// Until the view draws, a notice is only counted; the patcher's end
// leaves the view with no patcher to leave. A freed box or line leaves
// the selection.
void *view_notice(patcherview *x, symbol *s, qlong argc, atom *argv) {
    // Counted before any test, so notices that change nothing else are included.
    x->v_notices++;
    // With the pointer cleared, view_free skips the unlinking and does not touch a patcher that is
    // gone.
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->v_patcher = nullptr;
    // The freed object is the second atom, hence the test for more than one.
    if (argc > 1 && atom_getsym(argv) == gensym("free")) {
        auto *gone = static_cast<object *>(atom_getobj(argv + 1));
        // The notice is not sorted by sender, so both lists are searched; erasing an object that
        // is not in a list changes nothing. The pointer is only compared here, never followed.
        for (auto *list : {x->v_selectedboxes, x->v_selectedlines})
            if (list)
                std::erase(*list, gone);
        if (x->v_groups)
            x->v_groups->forget(gone);
    }
    return nullptr;
}

void view_free(patcherview *x) {
    // The view leaves the patcher's list before its own storage goes, so the list never names a
    // half-freed view.
    if (x->v_patcher)
        jpatcher_unlinkview(x->v_patcher, &x->v_ob);
    delete x->v_selectedboxes;
    delete x->v_selectedlines;
    delete x->v_groups;
    x->v_selectedboxes = x->v_selectedlines = nullptr;
    x->v_groups = nullptr;
}

// Shared getter for both selections. The atoms point at the selected objects themselves and follow
// the order of the list.
qerr get_selection(std::vector<object *> *list, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || !list)
        return QERR_GENERIC;
    // An empty selection is a success with a count of 0; nothing is allocated and *argv keeps its
    // value, so callers must look at the count first.
    if (list->empty()) {
        *argc = 0;
        return QERR_NONE;
    }
    if (atom_alloc_array(qlong(list->size()), argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    *argc = qlong(list->size());
    for (size_t i = 0; i < list->size(); i++)
        atom_setobj(*argv + i, (*list)[i]);
    return QERR_NONE;
}

// Replaces the whole selection and keeps the order of first appearance. Null objects and repeats
// are dropped: a, b, a becomes a, b. A null argv clears the selection, whatever argc says.
qerr set_selection(std::vector<object *> *list, qlong argc, atom *argv) {
    if (!list)
        return QERR_GENERIC;
    list->clear();
    for (qlong i = 0; argv && i < argc; i++)
        if (auto *o = static_cast<object *>(atom_getobj(argv + i));
            o && std::find(list->begin(), list->end(), o) == list->end())
            list->push_back(o);
    return QERR_NONE;
}

// These four accessors share one shape; the unnamed second argument is the attribute object, which
// they don't need. A list that could not be allocated gives QERR_GENERIC.
qerr get_boxes(patcherview *x, object *, qlong *argc, atom **argv) {
    return get_selection(x->v_selectedboxes, argc, argv);
}
qerr set_boxes(patcherview *x, object *, qlong argc, atom *argv) {
    return set_selection(x->v_selectedboxes, argc, argv);
}
qerr get_lines(patcherview *x, object *, qlong *argc, atom **argv) {
    return get_selection(x->v_selectedlines, argc, argv);
}
qerr set_lines(patcherview *x, object *, qlong argc, atom *argv) {
    return set_selection(x->v_selectedlines, argc, argv);
}

// The four values are x, y, width and height, in the order scrollviewtoshow also uses. A null
// rectangle is ignored.
void *getvisiblecanvasrect(patcherview *x, qrect *r) {
    if (r)
        *r = {x->v_visible[0], x->v_visible[1], x->v_visible[2], x->v_visible[3]};
    return nullptr;
}

// Nothing scrolls: the requested rectangle is kept and the request counted, so a repeat of the
// same rectangle can still be told from no request. A null rectangle is not counted.
void *scrollviewtoshow(patcherview *x, qrect *r, qlong) {
    if (r) {
        x->v_shown[0] = r->x, x->v_shown[1] = r->y;
        x->v_shown[2] = r->width, x->v_shown[3] = r->height;
        x->v_showcount++;
    }
    return nullptr;
}

// Only records which box is to be edited; a null box is stored like any other value.
void *begineditbox(patcherview *x, object *box) {
    x->v_editbox = box;
    return nullptr;
}

// Drops null objects but, unlike set_selection, keeps repeats. A null array gives an empty list.
BoxGroups::Boxes boxes_of(qlong count, atom *atoms) {
    BoxGroups::Boxes out;
    for (qlong i = 0; atoms && i < count; i++)
        if (auto *o = static_cast<object *>(atom_getobj(atoms + i)))
            out.push_back(o);
    return out;
}

// Hands the caller a new sysmem array that the caller then owns. An empty list and a failed
// allocation look the same from outside: count 0 and a null array.
void give(const BoxGroups::Boxes &boxes, qlong *count, atom **atoms) {
    if (!count || !atoms)
        return;
    *count = 0;
    *atoms = boxes.empty() ? nullptr
                           : static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom) * boxes.size())));
    if (!*atoms)
        return;
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(*atoms + i, boxes[i]);
    *count = qlong(boxes.size());
}

// Methods return a pointer, so the error code travels as the pointer's value: 0 becomes null, and
// -1 has to be cast back to an integer, never followed.
void *as_result(qerr err) { return reinterpret_cast<void *>(qlong(err)); }

void *creategroup(patcherview *x, qlong count, atom *atoms) {
    return as_result(x->v_groups ? x->v_groups->create(boxes_of(count, atoms)) : -1);
}

// The output is written even when the removal fails or there are no groups, so the caller doesn't
// read stale values from outc and outv.
void *removefromgroup(patcherview *x, qlong count, atom *atoms, qlong *outc, atom **outv) {
    BoxGroups::Boxes from;
    qerr err = x->v_groups ? x->v_groups->remove(boxes_of(count, atoms), &from) : -1;
    give(from, outc, outv);
    return as_result(err);
}

// Follows the same rules as removefromgroup, with the boxes that BoxGroups reports as added for
// output.
void *appendtogroup(patcherview *x, qlong count, atom *atoms, qlong *outc, atom **outv) {
    BoxGroups::Boxes added;
    qerr err = x->v_groups ? x->v_groups->append(boxes_of(count, atoms), &added) : -1;
    give(added, outc, outv);
    return as_result(err);
}

// Groups that the boxes' removal would leave too small end first, as an
// edit of the controller, so that the removal's undo brings them back.
void *freegroup(patcherview *x, qlong count, atom *atoms) {
    // The groups end by messages to the controller, so without one nothing is done.
    object *controller = x->v_patcher ? jpatcher_get_controller(x->v_patcher) : nullptr;
    if (!x->v_groups || !controller)
        return nullptr;
    BoxGroups::Boxes going = boxes_of(count, atoms);
    std::vector<BoxGroups::Boxes> ending;
    for (object *box : going)
        if (const BoxGroups::Boxes *g = x->v_groups->group_of(box)) {
            // Counts the members that stay. For a group a, b, c, removing a and b leaves 1 and the
            // group ends; removing only a leaves 2 and it stays.
            size_t left = 0;
            for (object *member : *g)
                left += std::find(going.begin(), going.end(), member) == going.end();
            // Two boxes being removed can lead to the same group; comparing the members keeps it
            // from being ended twice.
            if (left < 2 && std::find(ending.begin(), ending.end(), *g) == ending.end())
                ending.push_back(*g);
        }
    // The groups were copied in the first pass and are ended in this one, because the controller's
    // handling may change v_groups and with it the lists that group_of points into.
    for (const BoxGroups::Boxes &g : ending) {
        std::vector<atom> args(g.size());
        for (size_t i = 0; i < g.size(); i++)
            atom_setobj(&args[i], g[i]);
        typedmess(controller, gensym("boxgroup_delete"), int16_t(args.size()), args.data());
    }
    return nullptr;
}

// With no getter or setter given, the attribute reads and writes the field at this offset
// directly, so the field must be a char.
void add_flag(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym("char"), 0, nullptr, nullptr, offset));
}

void make_class() {
    qorclass *c = class_new("patcherview", nullptr, qor::as_method(view_free), sizeof(patcherview),
                            nullptr, 0);
    if (!c)
        return;
    // One handler takes all three notices; the symbol it receives tells them apart.
    for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
        class_addmethod(c, qor::as_method(view_notice), name, ATOM_GIMME, 0);
    class_addattr(c, attribute_new(gensym("selectedboxes"), gensym("object"), 0,
                                   qor::as_method(get_boxes), qor::as_method(set_boxes)));
    class_addattr(c, attribute_new(gensym("selectedlines"), gensym("object"), 0,
                                   qor::as_method(get_lines), qor::as_method(set_lines)));
    add_flag(c, "presentation", offsetof(patcherview, v_presentation));
    add_flag(c, "locked", offsetof(patcherview, v_locked));
    add_flag(c, "gridsnap", offsetof(patcherview, v_gridsnap));
    // ATOM_CANT methods get their arguments as raw C values with no type check. A changed
    // signature must be changed at every caller too.
    class_addmethod(c, qor::as_method(getvisiblecanvasrect), "getvisiblecanvasrect", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(scrollviewtoshow), "scrollviewtoshow", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(begineditbox), "begineditbox", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(creategroup), "creategroup_withboxes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(removefromgroup), "removefromgroup_withboxes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(appendtogroup), "appendtogroup_withboxes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(freegroup), "freegroup_withboxes", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

// Can be called from several places and threads; the class is made by the first call while the
// others wait for it.
void patcherview_initclass(void) { std::call_once(g_once, make_class); }

object *patcherview_new(object *patcher) {
    patcherview_initclass();
    if (!g_class || !patcher)
        return nullptr;
    auto *x = static_cast<patcherview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // A failed allocation leaves a null pointer and the view is still made; the methods that use
    // these three fields test for that.
    x->v_selectedboxes = new (std::nothrow) std::vector<object *>;
    x->v_selectedlines = new (std::nothrow) std::vector<object *>;
    x->v_groups = new (std::nothrow) BoxGroups;
    // A window-sized canvas until a window gives the view its size.
    x->v_visible[2] = 640;
    x->v_visible[3] = 480;
    x->v_patcher = patcher;
    // Linking comes last, so whatever reaches the view through the patcher's list finds its fields
    // set.
    jpatcher_linkview(patcher, &x->v_ob);
    return &x->v_ob;
}

} // extern "C"
