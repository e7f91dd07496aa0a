/*
** boxes/groups/jboxgroup.cpp
** The group object: its boxes, its number in the patcher's list, what it
** hears from its boxes and views, and the log of groups made while a
** paste or an undo is under way.
*/
#include "boxes/groups/jboxgroup.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

// Keeps one group object: a list of boxes it refers to but does not own, and a list of views it is
// attached to. Box and view notifications come into `group_notify`, which drops whatever is being
// freed and turns view attribute changes into calls through the drawing hooks, where a null hook
// is skipped. The functions in `qor` change the box and view lists, and `release` detaches from
// everything before the lists go. A separate log, present only between begin and end, collects new
// groups and loses those freed meanwhile.
struct t_jboxgroup {
    object ob;
    qlong index;                 // 1-based place in the patcher's list
    std::vector<object *> *boxes; // in order of addition; not owned
    std::vector<object *> *views; // views the group is attached to
};

namespace {

qorclass *g_class = nullptr;
// The class is tried once per process; if that fails, `g_class` stays null and `jboxgroup_new`
// answers null from then on.
std::once_flag g_once;
// Null means no logging is under way. The log does not own its groups.
std::vector<t_jboxgroup *> *g_log = nullptr;

symbol *sym(const char *s) { return gensym(s); }

qor::BoxGroupsHooks g_hooks{};

void attach_box(t_jboxgroup *x, object *box) {
    object_attach_byptr_register(x, box, sym("box"));
}

// Reads the view's selection and stops at the first box the group holds, so one selected member is
// enough.
bool has_selected_member(t_jboxgroup *x, object *view) {
    qlong argc = 0;
    atom *argv = nullptr;
    bool found = false;
    if (object_attr_getvalueof(view, sym("selectedboxes"), &argc, &argv) == QERR_NONE)
        for (qlong i = 0; i < argc && !found; i++)
            found = qor::jboxgroup_holds(x, static_cast<object *>(atom_getobj(argv + i)));
    // The atoms are freed here whatever the getter answered, since it may be the one that
    // allocated them.
    if (argv)
        sysmem_freeptr(argv);
    return found;
}

bool is_view(void *sender) {
    return sender && object_classname(sender) == sym("patcherview");
}

// The view leaves the list before the hook runs, so `x->views` no longer names it when its outline
// is deleted.
void forget_view(t_jboxgroup *x, object *view) {
    std::erase(*x->views, view);
    object_detach_byptr(x, view);
    if (g_hooks.remove)
        g_hooks.remove(x, view);
}

// The group is attached to boxes as well as views, so a box's attribute changes arrive here too
// and are ignored.
void attr_changed(t_jboxgroup *x, object *sender, symbol *name) {
    if (!is_view(sender))
        return;
    if (name == sym("selectedboxes")) {
        const bool selected = has_selected_member(x, sender);
        // The outline is brought up to date before it is marked; when no member is selected, only
        // the mark is cleared.
        if (selected)
            jboxgroup_show(x, sender);
        if (g_hooks.setselected)
            g_hooks.setselected(x, sender, selected);
    } else if (name == sym("locked")) {
        if (patcherview_get_locked(sender)) {
            if (g_hooks.fade)
                g_hooks.fade(x, sender);
        } else {
            jboxgroup_show(x, sender);
        }
    } else if (name == sym("presentation")) {
        jboxgroup_show(x, sender);
    }
}

void *group_notify(t_jboxgroup *x, symbol *, symbol *msg, void *sender, void *data) {
    // The freed sender must leave the list it is in, or `release` would later detach from a dead
    // pointer.
    if (msg == sym("free")) {
        auto *gone = static_cast<object *>(sender);
        if (is_view(sender)) {
            forget_view(x, gone);
        } else if (qor::jboxgroup_holds(x, gone)) {
            object_detach_byptr(x, gone);
            std::erase(*x->boxes, gone);
        }
    } else if (msg == sym("moved_or_resized")) {
        // Here the view is the message's data, not its sender, because a box may be shown in
        // several views.
        if (is_view(data))
            jboxgroup_show(x, static_cast<object *>(data));
    } else if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        attr_changed(x, static_cast<object *>(sender), name);
    }
    return nullptr;
}

qlong getindex_msg(t_jboxgroup *x) { return x->index; }

qerr getboxes_msg(t_jboxgroup *x, qlong *count, atom **boxes) {
    return jboxgroup_getboxes(x, count, boxes);
}

// Runs as the class's free method, also for a group `jboxgroup_new` gave up half made, hence the
// null checks.
void release(t_jboxgroup *x) {
    if (x->boxes)
        for (object *box : *x->boxes)
            object_detach_byptr(x, box);
    if (x->views)
        for (object *view : *x->views)
            object_detach_byptr(x, view);
    if (g_hooks.remove)
        g_hooks.remove(x, nullptr);
    // Without this, a group freed during logging would leave a dangling pointer for
    // `jboxgroup_boxes_forloggedgroup` to read.
    if (g_log)
        std::erase(*g_log, x);
    delete x->boxes;
    delete x->views;
    x->boxes = x->views = nullptr;
}

void make_class() {
    qorclass *c = class_new("jboxgroup", nullptr, qor::as_method(release), sizeof(t_jboxgroup),
                            nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(group_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(getindex_msg), "getindex", 0);
    class_addmethod(c, qor::as_method(getboxes_msg), "getboxes", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

namespace qor {

BoxGroupsHooks &boxgroups_hooks() { return g_hooks; }

qlong jboxgroup_count(const t_jboxgroup *group) { return qlong(group->boxes->size()); }

// `n` counts from 0, unlike the group's own index: with three boxes 0 to 2 are valid, and -1 or 3
// gives null.
object *jboxgroup_box(const t_jboxgroup *group, qlong n) {
    return n >= 0 && n < jboxgroup_count(group) ? (*group->boxes)[size_t(n)] : nullptr;
}

// Compares pointers only, so it can be asked about a box that is being freed.
bool jboxgroup_holds(const t_jboxgroup *group, object *box) {
    return std::find(group->boxes->begin(), group->boxes->end(), box) != group->boxes->end();
}

// The group appends the box and hears when it goes.
void jboxgroup_appendbox(t_jboxgroup *group, object *box) {
    // Keeps each box in the list once: making a group from a, b, a gives a, b, with one attachment
    // each.
    if (!box || jboxgroup_holds(group, box))
        return;
    group->boxes->push_back(box);
    attach_box(group, box);
}

void jboxgroup_detachbox(t_jboxgroup *group, object *box) {
    if (!jboxgroup_holds(group, box))
        return;
    object_detach_byptr(group, box);
    std::erase(*group->boxes, box);
}

void jboxgroup_setindex(t_jboxgroup *group, qlong index) { group->index = index; }

// Repeated calls for the same view are harmless, which lets the callers attach before each show.
void jboxgroup_attachview(t_jboxgroup *group, object *view) {
    if (!view || std::find(group->views->begin(), group->views->end(), view) != group->views->end())
        return;
    group->views->push_back(view);
    object_attach_byptr_register(group, view, sym("nobox"));
}

void jboxgroup_lognew(t_jboxgroup *group) {
    if (g_log)
        g_log->push_back(group);
}

// The atoms are a new sysmem block the caller must free. The count is set last, so it stays 0 with
// a null pointer when there are no boxes or no memory.
void jboxgroup_giveboxes(const std::vector<object *> &boxes, qlong *count, atom **atoms) {
    *count = 0;
    *atoms = nullptr;
    if (boxes.empty())
        return;
    *atoms = static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom) * boxes.size())));
    if (!*atoms)
        return;
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(*atoms + i, boxes[i]);
    *count = qlong(boxes.size());
}

} // namespace qor

extern "C" {

void jboxgroup_initclass(void) { std::call_once(g_once, make_class); }

// Null boxes give an empty group. The index and the patcher's list are left to the caller.
t_jboxgroup *jboxgroup_new(symbol *, qlong count, atom *boxes) {
    jboxgroup_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<t_jboxgroup *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->boxes = new (std::nothrow) std::vector<object *>;
    x->views = new (std::nothrow) std::vector<object *>;
    if (!x->boxes || !x->views) {
        // Freeing the object runs `release`, which deletes whichever of the two vectors was made.
        object_free(x);
        return nullptr;
    }
    for (qlong i = 0; boxes && i < count; i++)
        qor::jboxgroup_appendbox(x, static_cast<object *>(atom_getobj(boxes + i)));
    return x;
}

void jboxgroup_free(t_jboxgroup *group) {
    if (group)
        object_free(group);
}

qlong jboxgroup_getindex(t_jboxgroup *group) { return group ? group->index : 0; }

qerr jboxgroup_getboxes(t_jboxgroup *group, qlong *count, atom **boxes) {
    if (!group || !count || !boxes)
        return -1;
    qor::jboxgroup_giveboxes(*group->boxes, count, boxes);
    return 0;
}

void jboxgroup_show(t_jboxgroup *group, object *view) {
    if (group && view && g_hooks.show)
        g_hooks.show(group, view);
}

void jboxgroup_beginlognewgroups(void) {
    // A second begin keeps the log already open, with its entries.
    if (!g_log)
        g_log = new (std::nothrow) std::vector<t_jboxgroup *>;
}

qlong jboxgroup_loggedgroupscount(void) { return g_log ? qlong(g_log->size()) : 0; }

qerr jboxgroup_boxes_forloggedgroup(qlong n, qlong *count, atom **boxes) {
    // Refuses when no log is open as well as when `n` is outside 0 to count - 1.
    if (!g_log || n < 0 || n >= qlong(g_log->size()))
        return -1;
    return jboxgroup_getboxes((*g_log)[size_t(n)], count, boxes);
}

// Ends only the log; the groups in it live on.
void jboxgroup_endlognewgroups(void) {
    delete g_log;
    g_log = nullptr;
}

} // extern "C"
