/*
** patcher/lines/patcher_lines.h
** The patcher's patch lines: making and finding them, the "connect"
** family of messages, collecting the lines that touch a set of boxes,
** freeing and restoring them, the per-line callbacks other operations
** iterate with, and the nested temporary marks those rest on.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

extern "C" {

/* Making and finding lines. */
object *jpatcher_doconnectobj(object *p, object *box1, qlong outlet, object *box2, qlong inlet);
/* colour: 0 keeps the default, else legacy palette entry 1..16 (others:
   entry 1); hidden: nonzero hides the line. -1 when no line was made. */
qerr jpatcher_connectobj(object *p, object *box1, qlong outlet, object *box2, qlong inlet,
                         qlong ignored, qlong colour, qlong hidden);
qerr jpatcher_connectobj_withlineformat(object *p, object *box1, qlong outlet, object *box2,
                                        qlong inlet, struct _dictionary *format);
/* 1 when the line's ends equal (object, int, object, int). */
qlong jpatcher_findline(object *line, atom *ends);
/* The line after this one in the line list, or null. */
object *jpatcher_nextline(object *p, object *line);
/* The line the last jpatcher_doconnectobj made. */
object *jpatcher_lastmadeline(object *p);

/* The messages: 0, or -1 as each says. */
qerr jpatcher_connect(object *p, symbol *s, qlong argc, atom *argv);
qerr jpatcher_disconnect(object *p, symbol *s, qlong argc, atom *argv);
qerr jpatcher_sendpatchline(object *p, symbol *s, qlong argc, atom *argv);
void jpatcher_newpatchline(object *p, symbol *s, qlong argc, atom *argv, atom *result);

/* Lines touching the boxes named by the atoms, in line-list order, as a
   new atom array the caller frees; -1 when an out argument is null. */
qerr jpatcher_getfullyconnectedlines(object *p, qlong argc, atom *argv, qlong *count,
                                     atom **lines);
qerr jpatcher_getsemiconnectedlines(object *p, qlong argc, atom *argv, qlong *count,
                                    atom **lines);
/* The per-line steps of the semi-connected collection: count a line
   with either end marked at the patcher's current level, then put it in
   the array made for the count. */
struct jpatcher_linecollect {
    object *patcher;
    qlong count;
    atom *lines;
};
void jpatchline_countsemiconnected(object *line, struct jpatcher_linecollect *c);
void jpatchline_getsemiconnected(object *line, struct jpatcher_linecollect *c);
qerr jpatcher_getinletlines(object *p, qlong argc, atom *argv, qlong *count, atom **lines);
qerr jpatcher_getoutletlines(object *p, qlong argc, atom *argv, qlong *count, atom **lines);
/* How many of the patcher's lines meet the box's inlet (outlet nonzero:
   outlet) of that index, pending lines included; without walking them. */
qlong jpatcher_iolet_linecount(object *p, object *box, qlong index, qlong outlet);
qerr jpatcher_getboxconnectioncounts(object *p, object *box, qlong *outgoing, qlong *incoming);
/* Every box reachable downstream of the given ones (themselves included)
   in box-list order. Never inside a marking level. */
void jpatcher_findconnected(object *p, qlong argc, atom *argv, qlong *count, atom **boxes);
void jpatcher_markconnected(object *p, object *box);

/* Freeing and restoring. */
qerr jpatcher_freelinesconnectedto(object *p, object *box, qlong flag, void *inlet_or_outlet);
qerr jpatcher_baglines(object *p, object *box, qlong *count, atom **lines);
qerr jpatcher_restorelines(object *p, qlong argc, atom *argv);
/* {"patchline": {...}} for each line, as new dictionaries the caller
   frees with the array. */
qerr jpatcher_linestodictionaries(object *p, qlong argc, atom *lines, qlong *count,
                                  atom **dictionaries);

/* Per-line callbacks. */
void jpatchline_updateifconnected_func(object *line, object *box);
void jpatchline_updateifboxmarked_func(object *line, object *p);
void jpatcher_freeifconnected_func(object *line, object *box);
/* move: the moved box, the moved set (count, atoms) and the offsets. */
struct jpatcher_linemove {
    object *box;
    qlong count;
    atom *boxes;
    double dx, dy;
};
void jpatcher_offsetlines(object *line, struct jpatcher_linemove *move);
void jpatcher_updateline_func(object *line, object *p);
typedef void (*jpatcher_linefn)(object *line, void *a, void *b, void *c);
void jpatcher_applytolines(object *p, jpatcher_linefn fn, void *a, void *b, void *c);
object *jpatcher_getjboxfromobj(void *ignored, object *x);

/* Temporary marks. */
void jpatcher_box_pushtemp(object *p);
void jpatcher_box_poptemp(object *p);
void jpatcher_box_cleartemp(object *p);
void jpatcher_box_marktemp(object *p, qlong argc, atom *argv);
qlong jpatcher_box_checktemp(object *p, object *box);
void jbox_counttemp(object *box, qlong *counter);
void jpatchline_cleartemp(object *line);
void jpatchline_counttemp(object *line, qlong *counter);
void jpatcher_patchline_marktemp(object *p, qlong argc, atom *argv);

/* Adds the line messages to the patcher class. */
void jpatcher_lines_initclass(struct qorclass *c);

} // extern "C"
