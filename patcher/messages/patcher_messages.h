/*
** patcher/messages/patcher_messages.h
** The patcher's plain messages, added to its class by topic, and the one
** order all of the class's messages are brought into at the end.
*/
#pragma once

#include "qor/types.h"

struct qorclass;
struct _dictionary;

extern "C" {

/* Brings the class's messages into the table's order, those it does not
   name after them as they came; marks all but "noedit" and "allowedit"
   undocumented and labels "editobject" "Open". Run after every topic has
   added its messages. */
void jpatcher_messages_order(struct qorclass *c);
/* The table: its length and the selector at an index (null outside). */
qlong jpatcher_messageorder_count(void);
const char *jpatcher_messageorder_name(qlong index);

/* Sets (flag nonzero) or clears the current temporary-mark bit in a box. */
void jpatcher_box_settemp(object *p, object *box, qlong flag);
/* Box rectangles, or font sizes, to the factor clamped to 1..10. */
void jpatcher_scale(object *p, double factor);
void jpatcher_scalefonts(object *p, double factor);
/* The word "allowedit" takes: the "allowedit_word" simple preference,
   "gotvan" when it is not set. */
symbol *jpatcher_allowedit_word(void);

/* The steps of "imbed" and "allowmod": a box that answers "imbed" takes
   the holding box; a patcher without a file of its own (path id 0)
   becomes an edited abstraction. The second is a traversal function and
   answers 0 to go on. */
void jpatcher_imbedboxes(object *box, object *value);
qlong jpatcher_allowmod_fun(object *p, void *arg);

/* The prototype the patcher's own object defaults make for the name,
   kept by the patcher after the first request ("#P" names the patcher
   in it); null when the patcher has no defaults of its own. */
struct _dictionary *jpatcher_getoverriddenprototype(object *p, symbol *name);

void jpatcher_boxorder_initclass(struct qorclass *c);
void jpatcher_boxgeometry_initclass(struct qorclass *c);
void jpatcher_editflags_initclass(struct qorclass *c);
void jpatcher_queries_initclass(struct qorclass *c);
void jpatcher_legacymessages_initclass(struct qorclass *c);
void jpatcher_plainmessages_initclass(struct qorclass *c);
void jpatcher_fileupdates_initclass(struct qorclass *c);
/* "newboxgroup" and "makemixerpatcherowner". */
void jpatcher_companions_initclass(struct qorclass *c);
/* The messages other topics and higher layers answer for the patcher. */
void jpatcher_forwarded_initclass(struct qorclass *c);

} // extern "C"

namespace qor {

/* Stacking positions of the patcher's boxes, counted from the back (0 is
   drawn first); main thread. The index is -1 for a box not in the list;
   the move takes the box out and puts it at position `to` among the
   others, answering false for a box not in the list. */
qlong patcher_stack_size(object *p);
qlong patcher_stack_index(object *p, object *box);
object *patcher_stack_at(object *p, qlong index);
/* Boxes with "background" set, counted on every call. */
qlong patcher_stack_bgcount(object *p);
bool patcher_stack_move(object *p, object *box, qlong to);
/* True while something walks the box list, which must not change then. */
bool patcher_stack_walking(object *p);

} // namespace qor
