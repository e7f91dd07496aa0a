/*
** patcher/controller/controller_edits.h
** The edit operations of the editing controller: creating, removing,
** typing into and pasting boxes; rectangles, alignment and z-order; patch
** lines and their corner points; attribute values; snapshots and box
** groups; and the recording functions they share.
** Each operation, outside undo and redo, opens a named transaction and
** records do and undo invocations that name boxes by monikers; inside
** undo or redo it only makes the change.
*/
#pragma once

#include "patcher/undo/undo_record.h"

#include "qor/jpatchercontroller.h"

#include "qor/types.h"

#include <deque>
#include <vector>

struct _dictionary;
struct _rect;
struct qorclass;

/* Creation flags of "newobjects" and the paste roads. */
enum jpatchercontroller_newflag {
    NEWOBJ_BRINGTOFRONT = 0x1,
    NEWOBJ_SCROLL = 0x2,
    NEWOBJ_ATOFFSET = 0x4,
    NEWOBJ_FIXWIDTH = 0x8,
    NEWOBJ_SELECT = 0x10,
    NEWOBJ_AVOIDCOLLISION = 0x20,
    NEWOBJ_KEEPVISIBLE = 0x40,
    NEWOBJ_PROTOTYPENAME = 0x80,
    NEWOBJ_ASSIGNPOSITION = 0x100,
    NEWOBJ_NORECORD = 0x200,
    NEWOBJ_AUTOCONNECT = 0x400,
    NEWOBJ_RECENT = 0x800,
};

/* Flags of "setboxrect". */
enum jpatchercontroller_rectflag {
    SETBOXRECT_RECORDOLD = 0x1,
    SETBOXRECT_SCALEFONT = 0x2,
};

using invocation_list = std::deque<invocation *>;

extern "C" {

/* Adds every edit message to the controller class. */
void jpatchercontroller_edits_initclass(struct qorclass *c);

/* ---- recording ---- */
qerr jpatchercontroller_saveboxes(object *c, undoable_command *cmd, invocation_list *list,
                                  qlong flags, qlong count, atom *boxes);
invocation *jpatchercontroller_create_newobjects_invocation(object *c, qlong flags, qlong count,
                                                            atom *boxes, invocation **lines);
invocation *jpatchercontroller_create_newlines_invocation(object *c, qlong count, atom *lines);
invocation *jpatchercontroller_create_removeobjects_invocation(object *c, qlong count,
                                                               atom *boxes);
invocation *jpatchercontroller_create_removelines_invocation(object *c, qlong count, atom *lines);
qerr jpatchercontroller_savelines(object *c, invocation_list *list, qlong count, atom *lines);
qerr jpatchercontroller_savetext(object *c, invocation_list *list, atom *box);
qerr jpatchercontroller_refreshboxes(object *c, undoable_command *cmd, invocation_list *list,
                                     qlong flags, qlong count, atom *boxes);
qerr jpatchercontroller_checkdebugstack(object *c, qlong count, atom *boxes, const char *name);

/* ---- creating and removing ---- */
qerr jpatchercontroller_newobjects(object *c, qlong flags, qlong count, atom *dictionaries);
qerr jpatchercontroller_removeobjects(object *c, qlong count, atom *boxes);
void jpatchercontroller_processnewobjects(object *c, object *view, qlong flags);
void jpatchercontroller_movetoavoidcollision(object *c, qlong count, atom *boxes, object *view);
void jpatchercontroller_autoconnectnewobjects(object *c, qlong count, atom *boxes);
void jpatchercontroller_assignboxposition(object *c, object *box);

/* ---- text ---- */
void jpatchercontroller_beginentertext(object *c, atom *box);
qerr jpatchercontroller_entertext(object *c, atom *box, qlong fixwidth, const char *text);

/* ---- clipboard, duplicate and replace ---- */
qerr jpatchercontroller_copyboxes(object *c, qlong count, atom *boxes, qlong compressed);
qerr jpatchercontroller_cutboxes(object *c, qlong count, atom *boxes);
qerr jpatchercontroller_paste(object *c);
qerr jpatchercontroller_pasteat(object *c, double x, double y);
qerr jpatchercontroller_replaceboxes(object *c, struct _dictionary *d, qlong count, atom *boxes,
                                     qlong flags);
qerr jpatchercontroller_duplicateboxes(object *c, qlong count, atom *boxes);
/* jpatchercontroller_pastefileat (qor/jpatchercontroller.h) with as-group:
   the file's boxes form a group named after the file. */
qerr jpatchercontroller_dopastefileat(object *c, const char *name, void *ignored, qlong asgroup,
                                      double x, double y);
qerr jpatchercontroller_copytodictionary(object *c, qlong count, atom *boxes,
                                         struct _dictionary **out);
qerr jpatchercontroller_pastefromdictionary(object *c, struct _dictionary *d, qlong flags);
qerr jpatchercontroller_pastefrombinbuf(object *c, void *b, qlong mode, qlong flags);
qerr jpatchercontroller_pastedictobjat(object *c, struct _dictionary *d, double x, double y);
/* The dictionary registered under the name, pasted at x, y; -1 (and the
   bug line "no dict for %s") when none is. */
qerr jpatchercontroller_pastedictionaryat(object *c, symbol *name, double x, double y);
/* Replaces the box with the named prototype of its class, inside one
   transaction named after the prototype; -1 when there is none. */
qerr jpatchercontroller_applyboxprototype(object *c, object *box, symbol *name, qlong flags);

/* ---- rectangles, alignment and z-order ---- */
qerr jpatchercontroller_moveboxes(object *c, qlong count, atom *boxes, symbol *rectname, double dx,
                                  double dy);
qerr jpatchercontroller_setboxrect(object *c, qlong flags, atom *box, symbol *rectname,
                                   struct _rect *r);
qerr jpatchercontroller_finishmoveorsizebox(object *c, object *box, symbol *rectname,
                                            struct _rect *old, double oldfontsize);
qerr jpatchercontroller_saveboxrect(object *c, qlong argc, atom *argv);
qerr jpatchercontroller_dosaveboxrects(object *c, invocation_list *list, symbol *rectname,
                                       qlong count, atom *boxes);
qerr jpatchercontroller_saveboxrects(object *c, symbol *rectname, qlong count, atom *boxes);
void jpatchercontroller_dofixwidth(object *box, object *view);
qerr jpatchercontroller_distribute(object *c, symbol *rectname, symbol *which, qlong count,
                                   atom *boxes);
qerr jpatchercontroller_savezorders(object *c, invocation_list *list, qlong count, atom *boxes);
qerr jpatchercontroller_modifyzorder_imp(object *c, symbol *command, symbol *message,
                                         symbol *attr, qlong count, atom *boxes);

/* ---- lines ---- */
qerr jpatchercontroller_removelines(object *c, qlong count, atom *lines);
qerr jpatchercontroller_completeconnection(object *c, object *line, object *box, qlong inlet);
qerr jpatchercontroller_doconnectobj(object *p, object *box1, qlong outlet, object *box2,
                                     qlong inlet, qlong ignored, qlong colour, qlong hidden);
qerr jpatchercontroller_savelinemidpoints(object *c, qlong todo, qlong count, atom *lines);
qerr jpatchercontroller_movelines(object *c, qlong record, qlong count, atom *lines, double dx,
                                  double dy);
qerr jpatchercontroller_movesegment(object *c, atom *line, qlong record, qlong segment,
                                    double dx, double dy);
qerr jpatchercontroller_removesegment(object *c, atom *line, qlong segment);
void jpatchercontroller_alignconnections_imp(object *c, void *ignored, qlong count, atom *boxes);

/* ---- attributes ---- */
qerr jpatchercontroller_saveattr(object *c, qlong todo, qlong count, atom *boxes, symbol *attr);
qerr jpatchercontroller_setattr(object *c, qlong count, atom *boxes, symbol *attr,
                                qlong inherited, qlong n, atom *values);
qerr jpatchercontroller_setcolorattr(object *c, qlong count, atom *boxes, symbol *attr,
                                     qlong inherited, const double *rgba);
qerr jpatchercontroller_dictionary_setattr(object *c, symbol *attr, struct _dictionary *d,
                                           qlong inherited, qlong count, atom *boxes);
qerr jpatchercontroller_savepatcherattr(object *c, qlong todo, symbol *attr);
qerr jpatchercontroller_setpatcherattr(object *c, symbol *attr, qlong n, atom *values);
/* Every attribute of the boxes that is an appearance default goes back
   to its default, in one step; without keep-style the boxes also leave
   their style. */
qerr jpatchercontroller_setdefaults(object *c, qlong count, atom *boxes, qlong keepstyle);

/* ---- snapshots ---- */
qerr jpatchercontroller_replacesnapshot(object *c, object *owner, symbol *id, struct _dictionary *d);
qerr jpatchercontroller_addsnapshot(object *c, object *owner, struct _dictionary *d, qlong index);
qerr jpatchercontroller_deletesnapshot(object *c, object *owner, symbol *id, qlong index);
qerr jpatchercontroller_movesnapshot(object *c, object *owner, symbol *id, qlong index);
qerr jpatchercontroller_namesnapshot(object *c, object *owner, symbol *id, symbol *oldname,
                                     symbol *newname);
qerr jpatchercontroller_autosavesnapshot(object *c, object *owner, qlong state);

/* ---- parameters, banks and mappings ---- */
qerr jpatchercontroller_setparameterattr(object *c, symbol *name, symbol *attr, qlong n,
                                         atom *values);
qerr jpatchercontroller_mapping_state(object *c, struct _dictionary *state);
qerr jpatchercontroller_mapping_update(object *c, struct _dictionary *oldmapping,
                                       struct _dictionary *newmapping);
qerr jpatchercontroller_mapping_create(object *c, struct _dictionary *mapping, qlong apply);
qerr jpatchercontroller_mapping_delete(object *c, struct _dictionary *mapping, qlong apply);

/* ---- box groups ---- */
qerr jpatchercontroller_jboxgroup_create(object *c, qlong count, atom *boxes);
qerr jpatchercontroller_jboxgroup_delete(object *c, qlong count, atom *boxes);
qerr jpatchercontroller_jboxgroup_append(object *c, qlong count, atom *boxes);
qerr jpatchercontroller_jboxgroup_remove(object *c, qlong count, atom *boxes);

} // extern "C"

namespace qor {

/* The match and key functions the edit records merge by. */
qlong controller_match_boxrect(invocation *earlier, invocation *added);
uint64_t controller_key_boxrect(invocation *x);
qlong controller_match_attr(invocation *earlier, invocation *added);
uint64_t controller_key_attr(invocation *x);
qlong controller_match_patcherattr(invocation *earlier, invocation *added);
qlong controller_match_newobjects(invocation *earlier, invocation *added);

/* What the edit operations share. */
/* The boxes (or lines) the atoms name, in order; atoms that name nothing
   are left out. */
std::vector<object *> controller_resolve(object *c, qlong count, atom *atoms);
/* As controller_resolve, and the controller's own patcher as well: an
   attribute edit may set one of the patcher's own attributes, which no
   other edit may take as a box. */
std::vector<object *> controller_resolve_attrtargets(object *c, qlong count, atom *atoms);
/* A moniker atom per object; objects without one are left out. */
std::vector<atom> controller_monikers(object *c, const std::vector<object *> &objects);
/* True while undo or redo replays a command (edits record nothing). */
bool controller_replaying(object *c);
/* True while the undo log is replayed after a crash. */
bool controller_logreplay(object *c);
/* An invocation of the controller itself. */
invocation *controller_invocation(object *c, const char *message, std::vector<atom> &args);
/* Records into the open command: do at the end, undo at the front. */
void controller_record_do(object *c, invocation *i, invocation_matchfn match = nullptr,
                          invocation_keyfn key = nullptr);
void controller_record_undo(object *c, invocation *i, invocation_matchfn match = nullptr,
                            invocation_keyfn key = nullptr);
/* A transaction this call opens only when none is being replayed; end()
   closes it, abandon() drops it; the destructor ends it when still open. */
class EditTransaction {
public:
    EditTransaction(object *c, symbol *key);       // localised key
    EditTransaction(object *c, const char *raw);   // used as it is
    EditTransaction(object *c, symbol *menu, symbol *command, bool command_only);
    ~EditTransaction();
    void end();
    void abandon();
    void set_category(symbol *category);
    bool opened() const { return open_; }

private:
    object *c_;
    bool open_ = false;
};

/* The patcher's new-object log: started when none runs; the boxes
   logged so far; discarded. */
void controller_beginlog(object *patcher);
std::vector<object *> controller_loggedboxes(object *patcher);
void controller_endlog(object *patcher);
/* The current values of an attribute as atoms the caller owns (objects
   among them are copies). */
std::vector<atom> controller_attrvalues(object *o, symbol *attr);
/* Moves boxes by dx, dy in the named rectangle through "setboxrect". */
void controller_moveby(object *c, const std::vector<object *> &boxes, symbol *rectname,
                       double dx, double dy);
/* The span of the boxes in the named rectangle; false for none. */
bool controller_span(const std::vector<object *> &boxes, symbol *rectname, double span[4]);
/* "presentation_rect" when the view shows the presentation, else
   "patching_rect". */
symbol *controller_rectname_for(object *view);

} // namespace qor
