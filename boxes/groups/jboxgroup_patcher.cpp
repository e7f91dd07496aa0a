/*
** boxes/groups/jboxgroup_patcher.cpp
** A patcher's groups: the list it owns under "##jboxgrouplist##", finding
** the groups of boxes (always from the last group back), and the view
** messages the editing controller's group edits call: making, ungrouping,
** removing from and appending to groups, then numbering them again.
*/
#include "boxes/groups/jboxgroup.h"

#include "patcher/controller/controller_record.h"
#include "patcher/scripting/patcher_scripting.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace qor {
// Keeps each patcher's groups in a list object stored in the patcher's extension, made when the
// first group is added. Position in that list gives a group its number, from 1, and lookups by box
// scan from the end. There are two levels of edits: some functions hand boxes to the patcher's
// controller as a named edit, while others change the groups directly. Since removal can free a
// group, code here copies members or stops using a pointer once a removal has reported the group
// gone, and removals finish by numbering the list again.
void jboxgroup_appendbox(t_jboxgroup *group, object *box);
void jboxgroup_detachbox(t_jboxgroup *group, object *box);
void jboxgroup_setindex(t_jboxgroup *group, qlong index);
void jboxgroup_attachview(t_jboxgroup *group, object *view);
void jboxgroup_lognew(t_jboxgroup *group);
void jboxgroup_giveboxes(const std::vector<object *> &boxes, qlong *count, atom **atoms);
} // namespace qor

namespace {

using Boxes = std::vector<object *>;
using Groups = std::vector<t_jboxgroup *>;

// The patcher's list: an object of its own in the patcher's extension,
// so that the patcher frees it, and with it every group, when it goes.
struct GroupList {
    object ob;
    // Owned here, as are the groups in it; `list_free` releases both.
    Groups *groups;
};

qorclass *g_list_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *s) { return gensym(s); }

void list_free(GroupList *x) {
    if (!x->groups)
        return;
    Groups groups;
    // The stored vector is emptied before any group is freed, so it never holds a pointer to a
    // group already gone.
    groups.swap(*x->groups);
    for (t_jboxgroup *g : groups)
        jboxgroup_free(g);
    delete x->groups;
    x->groups = nullptr;
}

// Runs once; on failure `g_list_class` stays null and no patcher can be given a list.
void make_list_class() {
    qorclass *c = class_new("jboxgrouplist", nullptr, qor::as_method(list_free),
                            sizeof(GroupList), nullptr, 0);
    if (!c)
        return;
    class_register(sym("nobox"), c);
    g_list_class = c;
}

symbol *list_key() { return sym("##jboxgrouplist##"); }

// With `make` false a patcher without groups gives null, so merely asking never adds a list to it.
Groups *groups_of(object *patcher, bool make) {
    if (!patcher)
        return nullptr;
    void *found = nullptr;
    if (object_obex_lookup(patcher, list_key(), &found) == QERR_NONE && found)
        return static_cast<GroupList *>(found)->groups;
    if (!make)
        return nullptr;
    std::call_once(g_once, make_list_class);
    if (!g_list_class)
        return nullptr;
    auto *list = static_cast<GroupList *>(object_alloc(g_list_class));
    if (!list)
        return nullptr;
    list->groups = new (std::nothrow) Groups;
    // Until the store succeeds the list belongs to this function. `object_free` runs `list_free`,
    // which copes with a null vector.
    if (!list->groups || object_obex_store(patcher, list_key(), list) != QERR_NONE) {
        object_free(list);
        return nullptr;
    }
    return list->groups;
}

object *patcher_of_box(object *box) { return box ? jbox_get_patcher(box) : nullptr; }

object *patcher_of_view(object *view) { return view ? patcherview_get_patcher(view) : nullptr; }

// Drops null entries and repeats but keeps the order, so callers may count the boxes: a, null, b,
// a becomes a, b.
Boxes boxes_of(qlong count, atom *atoms) {
    Boxes out;
    for (qlong i = 0; atoms && i < count; i++)
        if (auto *b = static_cast<object *>(atom_getobj(atoms + i)); b &&
            std::find(out.begin(), out.end(), b) == out.end())
            out.push_back(b);
    return out;
}

// A copy, which stays valid when the group is changed or freed afterwards.
Boxes members(t_jboxgroup *g) {
    Boxes out;
    for (qlong i = 0; i < qor::jboxgroup_count(g); i++)
        out.push_back(qor::jboxgroup_box(g, i));
    return out;
}

// From the last group back, the first holding the box.
t_jboxgroup *group_of(object *patcher, object *box) {
    // A null patcher, or one without a list, simply means the box has no group.
    Groups *groups = groups_of(patcher, false);
    if (!groups)
        return nullptr;
    for (auto it = groups->rbegin(); it != groups->rend(); ++it)
        if (qor::jboxgroup_holds(*it, box))
            return *it;
    return nullptr;
}

// The groups holding any of the boxes, each once, from the last group back.
Groups touched(object *patcher, const Boxes &boxes) {
    Groups out;
    Groups *groups = groups_of(patcher, false);
    if (!groups)
        return out;
    for (auto it = groups->rbegin(); it != groups->rend(); ++it)
        for (object *b : boxes)
            if (qor::jboxgroup_holds(*it, b)) {
                out.push_back(*it);
                // One match is enough; going on would list the group again for each further box it
                // holds.
                break;
            }
    return out;
}

// Closes the gaps a removal leaves: when the second of groups 1, 2, 3 goes, the third becomes 2.
// Every group is repainted, even if its number stayed the same.
void renumber(object *patcher) {
    Groups *groups = groups_of(patcher, false);
    if (!groups)
        return;
    for (size_t i = 0; i < groups->size(); i++) {
        qor::jboxgroup_setindex((*groups)[i], qlong(i + 1));
        if (auto repaint = qor::boxgroups_hooks().repaint)
            repaint((*groups)[i]);
    }
}

std::vector<atom> as_atoms(const Boxes &boxes) {
    std::vector<atom> out(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&out[i], boxes[i]);
    return out;
}

// Sends the boxes as the arguments of the named controller message and reads the returned pointer
// as an error code, 0 for done. Without a controller nothing is changed.
qerr controller_edit(object *patcher, const char *edit, const Boxes &boxes) {
    object *controller = jpatcher_get_controller(patcher);
    if (!controller)
        return -1;
    std::vector<atom> args = as_atoms(boxes);
    return qerr(reinterpret_cast<qlong>(
        typedmess(controller, sym(edit), int16_t(args.size()), args.data())));
}

// Attaching comes first so that the group hears the view's later lock and selection changes.
void show_in(t_jboxgroup *g, object *view) {
    qor::jboxgroup_attachview(g, view);
    jboxgroup_show(g, view);
}

} // namespace

namespace qor {

qlong jboxgroup_patchercount(object *patcher) {
    Groups *groups = groups_of(patcher, false);
    return groups ? qlong(groups->size()) : 0;
}

// `n` counts from 0 while the group's index counts from 1, so `n` 0 gives the group numbered 1.
t_jboxgroup *jboxgroup_nth(object *patcher, qlong n) {
    Groups *groups = groups_of(patcher, false);
    return groups && n >= 0 && n < qlong(groups->size()) ? (*groups)[size_t(n)] : nullptr;
}

} // namespace qor

extern "C" {

qerr jboxgroup_newforpatcherview(object *view, object *patcher, qlong count, atom *boxes) {
    // Refused before `groups_of` is called with `make`, so a bad request leaves no empty list in
    // the patcher.
    if (!patcher || count == 0 || !boxes)
        return -1;
    Groups *groups = groups_of(patcher, true);
    t_jboxgroup *g = groups ? jboxgroup_new(sym("jboxgroup"), count, boxes) : nullptr;
    if (!g)
        return -1;
    // The group is appended first, so the list's size is its number: the third group gets 3.
    groups->push_back(g);
    qor::jboxgroup_setindex(g, qlong(groups->size()));
    qor::jboxgroup_lognew(g);
    // With no view the group is still made, numbered and logged, only not drawn;
    // `jboxgroup_attach_patcherview` can show it later.
    if (view) {
        show_in(g, view);
        // A new group is marked selected in the view at once, without waiting for a selection
        // change.
        if (auto select = qor::boxgroups_hooks().setselected)
            select(g, view, true);
    }
    return 0;
}

qerr patcherview_creategroup_withboxes(object *view, qlong count, atom *boxes) {
    return jboxgroup_newforpatcherview(view, patcher_of_view(view), count, boxes);
}

void jboxgroup_attach_patcherview(object *view) {
    Groups *groups = groups_of(patcher_of_view(view), false);
    if (!groups)
        return;
    // Walks a copy, since `show_in` calls out through the hooks and a change to the list there
    // would upset the iteration.
    for (t_jboxgroup *g : Groups(*groups))
        show_in(g, view);
}

qlong jboxgroup_boxisgrouped(object *box) {
    return group_of(patcher_of_box(box), box) ? 1 : 0;
}

// The result alone tells whether the box is grouped; the boxes are given only when both pointers
// are passed, and the caller frees the atoms.
qerr jboxgroup_boxes_forbox(object *box, qlong *count, atom **boxes) {
    t_jboxgroup *g = group_of(patcher_of_box(box), box);
    if (!g)
        return -1;
    if (count && boxes)
        qor::jboxgroup_giveboxes(members(g), count, boxes);
    return 0;
}

qerr jboxgroup_boxes_forgroup(t_jboxgroup *group, qlong *count, atom **boxes) {
    return jboxgroup_getboxes(group, count, boxes);
}

// Answers null rather than an empty list when no box is grouped. The groups come last first, in
// the order `touched` finds them.
linklist *patcherview_getgroupsforboxes(object *view, qlong count, atom *boxes) {
    Groups found = touched(patcher_of_view(view), boxes_of(count, boxes));
    if (found.empty())
        return nullptr;
    linklist *list = linklist_new();
    if (!list)
        return nullptr;
    // The list only refers to the groups, so freeing it leaves them alive.
    linklist_flags(list, LINKLIST_REFERENCE);
    for (t_jboxgroup *g : found)
        linklist_append(list, g);
    return list;
}

// Only counts and changes nothing. Taking a from a, b leaves one box and counts the group; taking
// a from a, b, c leaves two and does not.
qlong patcherview_removalwoulddeletegroup(object *view, qlong count, atom *boxes,
                                          linklist **groups) {
    const Boxes going = boxes_of(count, boxes);
    qlong n = 0;
    for (t_jboxgroup *g : touched(patcher_of_view(view), going)) {
        qlong left = 0;
        for (object *b : members(g))
            left += std::find(going.begin(), going.end(), b) == going.end();
        if (left >= 2)
            continue;
        n++;
        if (groups) {
            // The list is made at the first group to be reported, so `*groups` is left as it was
            // when none would end. A list passed in is added to, which means `*groups` must be
            // null or a valid list on entry.
            if (!*groups) {
                *groups = linklist_new();
                if (*groups)
                    linklist_flags(*groups, LINKLIST_REFERENCE);
            }
            if (*groups)
                linklist_append(*groups, g);
        }
    }
    return n;
}

// The group leaves the list before it is freed, so no lookup can meet a dead pointer. The other
// groups keep their numbers until `renumber` is called.
void jpatcher_freegroup(object *patcher, t_jboxgroup *group) {
    Groups *groups = groups_of(patcher, false);
    if (groups)
        std::erase(*groups, group);
    jboxgroup_free(group);
}

// Answers 1 when the group was freed, after which the caller must not touch `group` again; 0 means
// it is still there.
qlong jboxgroup_removebox(t_jboxgroup *group, object *box, object *view) {
    if (!group || !qor::jboxgroup_holds(group, box))
        return 0;
    qor::jboxgroup_detachbox(group, box);
    if (qor::jboxgroup_count(group) <= 1) {
        // The patcher is found through the box, as a group keeps no pointer to its patcher.
        jpatcher_freegroup(patcher_of_box(box), group);
        return 1;
    }
    jboxgroup_show(group, view);
    return 0;
}

// A group the removal would leave with fewer than two boxes ends as a
// whole: its delete edit names all its boxes, so that the undo makes the
// same group again (naming only the boxes removed would make it again
// from those alone, and fail).
qerr patcherview_freegroup_withboxes(object *view, qlong count, atom *boxes) {
    object *patcher = patcher_of_view(view);
    if (!patcher)
        return -1;
    const Boxes given = boxes_of(count, boxes);
    const Groups found = touched(patcher, given);
    // Boxes without a group are not an error here, unlike in
    // `patcherview_removefromgroup_withboxes`, which answers -1.
    if (found.empty())
        return 0;
    Groups ending;
    for (t_jboxgroup *g : found) {
        qlong left = 0;
        for (object *b : members(g))
            left += std::find(given.begin(), given.end(), b) == given.end();
        // Counts what would stay, not what goes: removing a and b from a, b, c leaves one, so that
        // group ends.
        if (left < 2)
            ending.push_back(g);
    }
    qerr err = 0;
    if (ending.size() == 1) {
        err = controller_edit(patcher, "boxgroup_delete", members(ending[0]));
    } else if (ending.size() > 1) {
        object *controller = jpatcher_get_controller(patcher);
        // Several deletes are bracketed so that the controller handles them as one edit.
        if (controller)
            jpatchercontroller_wrapper_begin(controller, sym("boxgroup_delete_wrapper"));
        // All members are copied before the first edit, because an edit may free groups that
        // `ending` still points to.
        std::vector<Boxes> each;
        for (t_jboxgroup *g : ending)
            each.push_back(members(g));
        for (const Boxes &b : each)
            if ((err = controller_edit(patcher, "boxgroup_delete", b)) != 0)
                break;
        // Reached after a failed delete too, so every begin has its end; the flag tells the
        // controller whether one failed.
        if (controller)
            jpatchercontroller_wrapper_end(controller, err != 0);
    } else {
        // Every touched group keeps at least two boxes here, so a single remove edit naming the
        // given boxes is enough.
        err = controller_edit(patcher, "boxgroup_remove", given);
    }
    renumber(patcher);
    return err;
}

qerr patcherview_removefromgroup_withboxes(object *view, qlong count, atom *boxes,
                                           qlong *outcount, atom **outboxes) {
    object *patcher = patcher_of_view(view);
    const Boxes given = boxes_of(count, boxes);
    Groups found = touched(patcher, given);
    if (outcount && outboxes) {
        *outcount = 0;
        *outboxes = nullptr;
        // Taken before the removal, which may free the group. With several groups there is no
        // single set of boxes to report, and the outputs stay 0 and null.
        if (found.size() == 1)
            qor::jboxgroup_giveboxes(members(found[0]), outcount, outboxes);
    }
    // A result of 1 from `jboxgroup_removebox` means `g` is freed, and the break keeps the next
    // box from being looked up in it. With a, b given for group a, b, removing a already ends the
    // group.
    for (t_jboxgroup *g : found)
        for (object *b : given)
            if (qor::jboxgroup_holds(g, b) && jboxgroup_removebox(g, b, view))
                break;
    renumber(patcher);
    // Some pointers in `found` may be dead by now; only whether there were any is asked.
    return found.empty() ? -1 : 0;
}

qerr patcherview_appendtogroup_withboxes(object *view, qlong count, atom *boxes,
                                         qlong *outcount, atom **outboxes) {
    if (outcount && outboxes) {
        *outcount = 0;
        *outboxes = nullptr;
    }
    const Boxes given = boxes_of(count, boxes);
    Groups found = touched(patcher_of_view(view), given);
    // The boxes must name one group exactly: with none there is nothing to append to, with two the
    // target is unclear. It also follows that the other boxes given are in no group of this
    // patcher.
    if (found.size() != 1)
        return -1;
    t_jboxgroup *g = found[0];
    Boxes added;
    // For group a, b and given b, c only c is added and reported; given a, b nothing is new and
    // the answer is -1.
    for (object *b : given)
        if (!qor::jboxgroup_holds(g, b)) {
            qor::jboxgroup_appendbox(g, b);
            added.push_back(b);
        }
    if (added.empty())
        return -1;
    if (outcount && outboxes)
        qor::jboxgroup_giveboxes(added, outcount, outboxes);
    jboxgroup_show(g, view);
    return 0;
}

// Changes no group itself: it passes the view's whole selection to the controller, grouped boxes
// included, since these name the group to append to.
qerr patcherview_appendtogroup(object *view) {
    object *patcher = patcher_of_view(view);
    qlong argc = 0;
    atom *argv = nullptr;
    if (!patcher ||
        object_attr_getvalueof(view, sym("selectedboxes"), &argc, &argv) != QERR_NONE ||
        argc == 0) {
        if (argv)
            sysmem_freeptr(argv);
        return -1;
    }
    // The selection is copied out before its atoms are freed, and the edit works from the copy.
    Boxes selected = boxes_of(argc, argv);
    sysmem_freeptr(argv);
    return controller_edit(patcher, "boxgroup_append", selected);
}

void patcherview_newgroup_fromnewobjects(object *view) {
    // Joining the selection's group comes first; a new group is tried only when that was refused.
    if (patcherview_appendtogroup(view) == 0)
        return;
    object *patcher = patcher_of_view(view);
    qlong count = 0;
    atom *made = nullptr;
    if (!patcher || jpatcher_getnewobjects(patcher, &count, &made) != QERR_NONE)
        return;
    // A group needs two boxes, so a single new object is left ungrouped. The count is taken before
    // `boxes_of` drops nulls and repeats.
    if (count >= 2)
        controller_edit(patcher, "boxgroup_create", boxes_of(count, made));
    if (made)
        sysmem_freeptr(made);
}

} // extern "C"
