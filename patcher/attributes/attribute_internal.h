/*
** patcher/attributes/attribute_internal.h
** What the getters and setters of the patcher's attributes share: the
** record behind the target, result arrays, the patcher's views, the
** notification they send, and colours read from atoms.
*/
#pragma once

#include "core/attributes/attr_answer.h"
#include "patcher/attributes/patcher_attributes.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/linklist.h"

namespace qor {

/* The signatures of an attribute's own getter and setter. */
using PatcherGetter = qerr (*)(void *target, object *attr, qlong *argc, atom **argv);
using PatcherSetter = qerr (*)(void *target, object *attr, qlong argc, atom *argv);

inline jpatcher *attr_patcher(void *target) {
    return patcher_record(static_cast<object *>(target));
}

/* Every view of the patcher in order (a view given by hand when the list
   is empty). */
template <class F> void patcher_eachview(jpatcher *x, F &&fn) {
    // A null list and an empty one are treated alike: both fall through to the view given by hand.
    if (x->p_views && linklist_getsize(x->p_views) > 0) {
        // The size is read once, before the first call, so fn must not change the list: a view
        // added meanwhile would not be visited, and removing one shifts the later views down and
        // makes the loop skip one.
        for (qlong i = 0, n = linklist_getsize(x->p_views); i < n; i++)
            if (auto *view = static_cast<object *>(linklist_getindex(x->p_views, i)))
                fn(view);
    } else if (x->p_extra && x->p_extra->standin_view) {
        // Reached only when the list holds nothing, so fn never gets this view in addition to the
        // listed ones.
        fn(x->p_extra->standin_view);
    }
}

/* The patcher notification of that name. */
void attr_notify(jpatcher *x, const char *change);

/* A colour from at least three numbers, alpha 1 when three; false (and
   nothing written) for fewer. */
bool attr_rgba_from_atoms(qlong argc, const atom *argv, double *rgba);

/* The registration's access kinds. */
constexpr qlong ACCESS_NORMAL = 0;
// For values the patcher keeps or works out itself; most rows with this access name a setter that
// stores nothing.
constexpr qlong ACCESS_READONLY = 0x202;
// The bits of the read-only and the internal kind together: 0x202 | 0x300 is 0x302. The pathname
// attribute is registered with it.
constexpr qlong ACCESS_READONLY_HIDDEN = 0x302;
// Lacks the 0x002 bit that both read-only kinds carry; classnamespace and saver use it.
constexpr qlong ACCESS_INTERNAL = 0x300;

} // namespace qor

extern "C" {

/* The getters and setters of their own, by attribute; the registration
   table names them. */
qerr jpatcher_attrget_count(void *p, object *attr, qlong *argc, atom **argv);
// The counts have no field in their table rows, so the registration relies on a getter like this
// one for the answer.
qerr jpatcher_attrget_fgcount(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_bgcount(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_numviews(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_numwindowviews(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_firstobject(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_lastobject(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_firstline(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_firstview(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_parentpatcher(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_toppatcher(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_qorclass(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_parentclass(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_dirty(void *p, object *attr, qlong *argc, atom **argv);
// Shared by the computed read-only attributes and by locked, whose value changes in
// jpatcher_set_locked instead.
qerr jpatcher_attrset_storesnothing(void *p, object *attr, qlong argc, atom *argv);

// The title is read straight from its field, so it needs only a setter, and that setter is
// responsible for storing the value.
qerr jpatcher_attrset_title(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrget_fulltitle(void *p, object *attr, qlong *argc, atom **argv);
// The reverse of title: reading goes through this getter, while the table names a field and no
// setter for writing.
qerr jpatcher_attrget_filename(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_filepath(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_savefilepath(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_pathname(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_filetype(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrget_noedit(void *p, object *attr, qlong *argc, atom **argv);
// The table gives noedit no field, so getter and setter have to be kept in agreement with each
// other.
qerr jpatcher_attrset_noedit(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_collective(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_project(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_description(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_digest(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_tags(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_globalpatchername(void *p, object *attr, qlong argc, atom *argv);

// Both halves are needed because the value may live in a view and not in the record; a plain field
// offset could not express that.
qerr jpatcher_attrget_presentation(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrset_presentation(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_openinpresentation(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_bglocked(void *p, object *attr, qlong argc, atom *argv);
// Answers the first view's rectangle while there is one, unlike the defrect attribute, which is
// tied to the record's field.
qerr jpatcher_attrget_rect(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrset_rect(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_openrect(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_devicewidth(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_gridsize(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_enablehscroll(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_enablevscroll(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_toolbarvisible(void *p, object *attr, qlong argc, atom *argv);
// Also lays out the existing object boxes again, so a set costs a walk over the patcher's boxes.
qerr jpatcher_attrset_tallnewobj(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_toolbarid(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrget_zoomfactor(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrset_zoomfactor(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrget_showontab(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrset_showontab(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_showrootpatcherontab(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrset_workspacedisabled(void *p, object *attr, qlong argc, atom *argv);

// One setter serves the four default patchline colours, so only its attr argument can tell it
// which one is meant.
qerr jpatcher_attrset_plcolor(void *p, object *attr, qlong argc, atom *argv);
// Shared in the same way by the locked and unlocked inlet and outlet colours.
qerr jpatcher_attrset_iocolor(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrget_boguscolor(void *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_attrset_boguscolor(void *p, object *attr, qlong argc, atom *argv);
// There is no underscore after attrset here, so the table's SET macro cannot form this name and
// the row spells it out.
qerr jpatcher_attrsetlockedbgcolor(void *p, object *attr, qlong argc, atom *argv);
qerr jpatcher_attrseteditingbgcolor(void *p, object *attr, qlong argc, atom *argv);

} // extern "C"
