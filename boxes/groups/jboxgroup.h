/*
** boxes/groups/jboxgroup.h
** Box groups: boxes of a patcher selected and moved together. A group
** ("jboxgroup", nobox) refers to its boxes in the order they were added
** and is attached to each, so a freed box leaves it; the patcher owns its
** groups in a list kept in its object extension. The editing controller
** changes groups only through the view messages built on these
** functions, each one undoable. How a group is drawn in a view belongs to
** the view, reached through `BoxGroupsHooks`.
** Counts are qlong and boxes travel as object atoms, as every other box
** list of the patcher; results are 0 for done and -1 for refused.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;
struct _linklist;

struct t_jboxgroup;

namespace qor {

/* What a view does for groups: all may be null (a patcher shown nowhere,
   or no views built), and then groups are kept but not drawn. */
struct BoxGroupsHooks {
    // Updates or makes the group's outline in the view, and shows it there
    // unless the view is locked.
    void (*show)(t_jboxgroup *group, object *view);
    // Marks the group's outline in the view selected or not.
    void (*setselected)(t_jboxgroup *group, object *view, bool selected);
    // Fades the outline in the view out (the view was locked).
    void (*fade)(t_jboxgroup *group, object *view);
    // Repaints the group's outlines (its number changed).
    void (*repaint)(t_jboxgroup *group);
    // Deletes the group's outline in the view, or all when view is null.
    void (*remove)(t_jboxgroup *group, object *view);
};

BoxGroupsHooks &boxgroups_hooks();

/* The group's boxes, in order; the count answers how many. */
qlong jboxgroup_count(const t_jboxgroup *group);
object *jboxgroup_box(const t_jboxgroup *group, qlong n);
bool jboxgroup_holds(const t_jboxgroup *group, object *box);
/* The patcher's groups, first to last; 0 and null when none. */
qlong jboxgroup_patchercount(object *patcher);
t_jboxgroup *jboxgroup_nth(object *patcher, qlong n);
/* "boxgroups" for a copy of the patcher's given boxes: the groups it
   holds every box of, in list order. */
qerr jboxgroup_appendcopytodictionary(object *patcher, struct _dictionary *d, qlong count,
                                      atom *boxes);

} // namespace qor

extern "C" {

/* Makes the "jboxgroup" class (nobox); once. */
void jboxgroup_initclass(void);

t_jboxgroup *jboxgroup_new(symbol *classname, qlong count, atom *boxes);
void jboxgroup_free(t_jboxgroup *group);
qlong jboxgroup_getindex(t_jboxgroup *group);
qerr jboxgroup_getboxes(t_jboxgroup *group, qlong *count, atom **boxes);

qerr jboxgroup_newforpatcherview(object *view, object *patcher, qlong count, atom *boxes);
qerr patcherview_creategroup_withboxes(object *view, qlong count, atom *boxes);
void jboxgroup_attach_patcherview(object *view);
void jboxgroup_show(t_jboxgroup *group, object *view);

qlong jboxgroup_boxisgrouped(object *box);
qerr jboxgroup_boxes_forbox(object *box, qlong *count, atom **boxes);
qerr jboxgroup_boxes_forgroup(t_jboxgroup *group, qlong *count, atom **boxes);
struct _linklist *patcherview_getgroupsforboxes(object *view, qlong count, atom *boxes);
qlong patcherview_removalwoulddeletegroup(object *view, qlong count, atom *boxes,
                                          struct _linklist **groups);

qlong jboxgroup_removebox(t_jboxgroup *group, object *box, object *view);
qerr patcherview_freegroup_withboxes(object *view, qlong count, atom *boxes);
qerr patcherview_removefromgroup_withboxes(object *view, qlong count, atom *boxes,
                                           qlong *outcount, atom **outboxes);
qerr patcherview_appendtogroup_withboxes(object *view, qlong count, atom *boxes,
                                         qlong *outcount, atom **outboxes);
qerr patcherview_appendtogroup(object *view);
void patcherview_newgroup_fromnewobjects(object *view);
void jpatcher_freegroup(object *patcher, t_jboxgroup *group);

qerr jboxgroup_appendtodictionary(object *patcher, struct _dictionary *d);
qerr patcherview_appendgroupstodictionary(object *view, struct _dictionary *d, qlong count,
                                          atom *boxes);
void jboxgroup_restorefromdictionary(object *patcher, struct _dictionary *d);

void jboxgroup_beginlognewgroups(void);
qlong jboxgroup_loggedgroupscount(void);
qerr jboxgroup_boxes_forloggedgroup(qlong n, qlong *count, atom **boxes);
void jboxgroup_endlognewgroups(void);

} // extern "C"
