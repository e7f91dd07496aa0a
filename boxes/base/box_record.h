/*
** boxes/base/box_record.h
** What the box base offers its own folder and the patcher beside the
** public record and life cycle of qor/jbox.h: naming, ids, the saved
** text of object boxes, inlet and outlet counts and placement.
*/
#pragma once

#include "qor/jbox.h"

namespace qor {

// The atoms of typed or saved box text, as a new buffer the caller owns:
// commas, semicolons and "$" arguments become their own atoms. Null for
// no text or when memory runs out.
atombuf *box_textatoms(const char *text);

// The painter script file of "jspainterfile", and setting it.
symbol *box_jspainterfile(jbox *b);
void box_setjspainterfile(jbox *b, symbol *name);

} // namespace qor

extern "C" {

/* Redraw requests, from any thread, beside jbox_redraw and
   jbox_redrawcontents (qor/jbox.h): the given level; a later request
   replaces an earlier one. Only the level is stored and the patcher's
   redraw element set, and the element only while a view shows the
   patcher. */
void jbox_redraw_imp(jbox *b, qlong state);
/* Sets the scripting name, telling the patcher "varname_unset" with the
   old one still set, then "varname_set". A name another box holds
   becomes the first free "name[n]" (a trailing "[...]" replaced, at most
   511 bytes, cut between characters) and the patcher records the
   renaming; the box keeps its name when that free name is its own. */
void jbox_setname(jbox *b, symbol *name);
/* Gives the box another id. */
void jbox_set_id(jbox *b, symbol *id);
/* Keeps a copy of an object box's text as atoms, in place of any it kept;
   argc 0 keeps none. QERR_OUTOFMEM keeps the old text. */
qerr jbox_set_savedtext(jbox *b, qlong argc, const atom *argv);

/* Inlets of the held object (its own leftmost always counts) and its
   outlets. */
qlong jbox_numinlets(object *box);
qlong jbox_numoutlets(object *box);
/* Where inlet (or, with outlet nonzero, outlet) index sits on the box,
   relative to the top-left corner of its patching rectangle; value (when
   given) receives the look's iolet value that follows the spacing ratio.
   -1 for a null box or rect, or an index not below the count. */
qerr jbox_ioplacement(object *box, void *ignored, qlong index, struct _rect *rect, double *value,
                      qlong outlet);

/* Rectangles and text fitting, which construction and readiness run. */
/* The inlet and outlet chains refreshed from the held object. */
void jbox_io(jbox *b);
/* Fits the rectangle named by which to the text, with that many lines
   (0: as many as it takes). */
void jbox_reline(jbox *b, symbol *which, qlong linecount);
/* Fits the width to the text ("bfixwidth"). */
void jbox_bfixwidth(jbox *b, symbol *s, qlong argc, atom *argv);
/* jbox_updatetextfield (qor/jbox.h): the text field shows the box text
   buffer. */

/* Sets the rectangle named by which through the size rules, telling the
   patcher when it changed. */
void jbox_setrect(jbox *b, symbol *which, double x, double y, double width, double height);
/* Font changes: the size (old documents' sizes converted), and all four
   values at once for the attribute named. */
void jbox_setfontsize(jbox *b, double size);
void jbox_updatefont(jbox *b, symbol *attr, symbol *fontname, char face, char justification,
                     double size);
/* 0 left, 1 center, 2 right; anything else is left. */
void jbox_settextjustification(jbox *b, char value);
/* Turning presentation on starts from the patching rectangle; off
   zeroes the presentation rectangle. */
void jbox_setpresentation(jbox *b, char flag);
/* Stores the flag and greys out the annotation while clicks go through. */
void jbox_setignoreclick(jbox *b, char flag);
/* What the box says it is (at most 511 bytes): the class of what it
   holds; where the name table lists several objects under that name, the
   object's "helpname" or the first word of the box text; "patcher - "
   (or "bpatcher - ") and a patcher's file name or name; a placeholder's
   help name. The empty symbol for a null box. */
symbol *jbox_getdescription(jbox *b);
/* Whether the box holds an embedded patcher ("bpatcher", or a patcher
   whose holding box is one), a "vst~", a "qor~" or "qdev~". */
qlong jbox_containsbpatcher(object *box);
qlong jbox_containsvsttilde(object *box);
qlong jbox_containsqortilde(object *box);
/* The help name and display name (cleared first) of the box in a class
   namespace, each at most length bytes with the terminator. */
void jbox_get_helpname_for_namespace(object *box, symbol *name_space, char *helpname,
                                     char *displayname, qlong length);
/* The assistance text of inlet (kind 1) or outlet (kind 2) index of the
   box into text, which holds at least 512 bytes, cut between characters
   to fit; *cold says whether an inlet is cold. Nothing is written for a
   box that holds no object. */
void assist_getstring(object *box, qlong kind, qlong index, char *text, char *cold);

/* The box messages. "message": the first argument names the message sent
   to the held object with the rest; anything else is refused with an
   error on the box. "subpatcher": rv gets the held object's subpatcher of
   the index given, or null. "understands": rv gets 1 when the held object
   has a method of the selector given. "bpupdate": the held object's
   "pupdate" with the argument. "boxdump": one line on the console. */
qerr jbox_message(jbox *b, symbol *s, qlong argc, atom *argv);
void jbox_help(jbox *b, symbol *s, qlong argc, atom *argv);
void jbox_reference(jbox *b, symbol *s, qlong argc, atom *argv);
void jbox_openquery(jbox *b, symbol *s, qlong argc, atom *argv);
qerr jbox_subpatcher(jbox *b, symbol *s, qlong argc, atom *argv, atom *rv);
qerr jbox_understands(jbox *b, symbol *s, qlong argc, atom *argv, atom *rv);
void jbox_bpupdate(jbox *b, void *arg);
void jbox_dump(jbox *b);
/* The legacy "color" message: a palette entry or 0..255 components. */
void jbox_legacycolormessage(jbox *b, symbol *s, qlong argc, atom *argv);
/* "startprogress" and "stopprogress" passed to the patcher. */
void jbox_startprogress(jbox *b, void *arg);
void jbox_stopprogress(jbox *b);
/* The held object, or the box itself when it holds none; the placeholder
   mark. */
object *jbox_getobject(object *box);
char jbox_get_bogus(object *box);

/* The stacking order. Positions count from the back of the patcher's
   box list (drawn first), where background boxes keep the first places.
   Each move tells the patcher "zorder" and answers 0, or -1 when the box
   is not in its patcher's list; bringtofront, sendtoback, bringforward
   and sendbackward asked while the box list is walked run again later
   and answer 0. A null other box means sendtoback (after) or
   bringtofront (before). */
qerr jbox_bringtofront(jbox *b);
qerr jbox_sendtoback(jbox *b);
qerr jbox_bringforward(jbox *b);
qerr jbox_sendbackward(jbox *b);
qerr jbox_orderafter(jbox *b, jbox *other);
qerr jbox_orderbefore(jbox *b, jbox *other);
qerr jbox_orderincrement(jbox *b);
qerr jbox_orderdecrement(jbox *b);
char jbox_canmoveforward(jbox *b);
char jbox_canmovebackward(jbox *b);
/* A changed flag sends the box to the back of its new group and tells the
   patcher "background". */
qerr jbox_setbackground(jbox *b, char flag);
/* The order messages of a box class. */
void jbox_order_initclass(struct qorclass *c);
/* Asks for a full redraw of b when it is another box of other's class;
   the second does so for every box of the patcher, unless it is being
   freed. */
void jbox_redrawifpeer(jbox *b, jbox *other);
void jbox_redrawpeers(jbox *b);

/* jbox_show_caption, jbox_hide_caption and jbox_grabfocus: qor/jbox.h. */

/* The box dictionary: the class ("realclass" when set), hint,
   annotation, scripting and prototype names, box-view entries, text and
   line counts, presentation rectangle, saved attributes and, last, the
   class's "jsave". A null dictionary is ignored. */
void jbox_appendtodictionary(jbox *b, dictionary *d);
/* The saved attributes: values still at their default left out unless
   the patcher's "imprint" is on; frozen ones with their frozen value;
   "instance_attributes"; a placeholder's kept entries; the names frozen
   by the user as "frozen_box_attributes"; then jbox_appendparameters. */
void jbox_appendattributes(jbox *b, dictionary *d);
/* "valueof" when marked "save", then jbox_appendattrattributes. */
void jbox_appendparameters(jbox *b, dictionary *d);
/* "saved_attribute_attributes": the attribute-attributes marked "save"
   of each attribute marked "attr_attr_save", defaults left out. */
void jbox_appendattrattributes(jbox *b, dictionary *d);
/* The attributes of x carrying the mark, as a dictionary under key;
   nothing when none carries it. frozen: frozen values. */
void jbox_appendobjectattributes(object *x, dictionary *d, symbol *mark, qlong frozen,
                                 symbol *key);
/* Removes the entries whose attribute of x is at its default, and
   sub-dictionaries left empty. */
void jbox_removedefaultattributes(object *x, dictionary *d);
/* The box view's entries alone, when the box can show a contained view. */
void jbox_append_boxview_attributes(jbox *b, dictionary *d);

/* Makes the placeholder class ("juibogus", box); once. */
void jbox_placeholder_initclass(void);

} // extern "C"
