/*
** qor/patcher.h
** The patcher accessors: what other subsystems and external objects read
** and set of a patcher ("jpatcher"). Each reads or writes one named
** attribute through the attribute layer, so a set runs that attribute's
** own setter and its "attr_modified" notification, and adds none of its
** own. A getter of something the object lacks answers 0, null or the
** empty symbol; a setter answers the attribute layer's error.
*/
#ifndef QOR_PATCHER_H
#define QOR_PATCHER_H

#include "qor/geometry.h"

QOR_BEGIN_DECLS

/* The box holding the patcher; null at top level. */
QOR_API object *jpatcher_get_box(object *p);
QOR_API char jpatcher_get_noedit(object *p);
QOR_API object *jpatcher_get_collective(object *p);
/* The number of boxes. */
QOR_API qlong jpatcher_get_count(object *p);
QOR_API char jpatcher_get_locked(object *p);
QOR_API qerr jpatcher_set_locked(object *p, char locked);
/* -1 when presentation is on and the patcher has no view. */
QOR_API char jpatcher_get_presentation(object *p);
QOR_API qerr jpatcher_set_presentation(object *p, char presentation);
/* Newest and oldest box, first patch line, first view. */
QOR_API object *jpatcher_get_firstobject(object *p);
QOR_API object *jpatcher_get_lastobject(object *p);
QOR_API object *jpatcher_get_firstline(object *p);
QOR_API object *jpatcher_get_firstview(object *p);
QOR_API symbol *jpatcher_get_title(object *p);
QOR_API qerr jpatcher_set_title(object *p, symbol *title);
QOR_API symbol *jpatcher_get_name(object *p);
QOR_API symbol *jpatcher_get_filepath(object *p);
/* The file name, else the title. */
QOR_API symbol *jpatcher_get_filename(object *p);
QOR_API char jpatcher_get_dirty(object *p);
QOR_API qerr jpatcher_set_dirty(object *p, char dirty);
QOR_API char jpatcher_get_bglocked(object *p);
/* The locked background colour. */
QOR_API qerr jpatcher_get_bgcolor(object *p, jrgba *color);
QOR_API qerr jpatcher_set_bgcolor(object *p, const jrgba *color);
QOR_API qerr jpatcher_get_editing_bgcolor(object *p, jrgba *color);
/* Either out-argument may be null; -1 for a null patcher or a grid that
   is not two values. */
QOR_API qerr jpatcher_get_gridsize(object *p, double *x, double *y);
QOR_API qerr jpatcher_set_gridsize(object *p, double x, double y);
QOR_API object *jpatcher_get_controller(object *p);
/* The outermost enclosing patcher, p itself at top level. */
QOR_API object *jpatcher_get_toppatcher(object *p);
/* "jpatcher"; the enclosing patcher's class name, empty at top level. */
QOR_API symbol *jpatcher_get_qorclass(object *p);
QOR_API symbol *jpatcher_get_parentclass(object *p);
/* The window rectangle, and the one used for a first view. */
QOR_API qerr jpatcher_get_rect(object *p, qrect *rect);
QOR_API qerr jpatcher_set_rect(object *p, const qrect *rect);
QOR_API qerr jpatcher_get_defrect(object *p, qrect *rect);
QOR_API qerr jpatcher_set_defrect(object *p, const qrect *rect);
QOR_API symbol *jpatcher_get_default_fontname(object *p);
QOR_API float jpatcher_get_default_fontsize(object *p);
QOR_API qlong jpatcher_get_default_fontface(object *p);
QOR_API char jpatcher_get_imprint(object *p);
QOR_API qlong jpatcher_get_fileversion(object *p);

/* The enclosing patcher; null at top level. */
QOR_API object *jpatcher_get_parentpatcher(object *p);
/* The box, also while it is still being built: the "box" attribute, else
   the object kept in the patcher's extension under "###box###", else the
   box being loaded when the patcher was made (when still valid). */
QOR_API object *jpatcher_get_box_loadsafe(object *p);
/* Nonzero when x is a patcher. */
QOR_API qlong jpatcher_is_patcher(void *x);
/* 1 when the patcher's boxes are made in the "box" name space (also for
   a null or empty "classnamespace"), else 0. */
QOR_API qlong jpatcher_is_box_namespace(object *p);
/* The document format version written today. */
QOR_API qlong jpatcher_get_currentfileversion(void);
/* A new send context number; the first is 1. */
QOR_API qlong jpatcher_inc_qorsendcontext(void);

/* Windows and views. The title when set and not empty (*istitle 1), else
   the name (0; the empty symbol without one); istitle may be null. */
QOR_API symbol *jpatcher_get_windowtitle(object *p, qlong *istitle);
/* The top-level patcher of that file shown in a document window (any
   folder when path is 0), or null. */
QOR_API object *jpatcher_windowalreadyopen(const char *filename, int16_t path);
/* Nonzero when the patcher may not close now: one of its boxes' objects
   is in a message the debugger holds (the error is shown on it). */
QOR_API qlong jpatcher_forbidclose(object *p);
/* The font of a box made from the legacy text form: the font table's for
   the number while no "setfont" ran (answering the number), else the one
   "setfont" chose (answering 0). size and fontname may be null. */
QOR_API qlong jpatcher_getboxfont(object *p, int16_t fontnum, int16_t *size, symbol **fontname);
/* A changed object default, as a defaults store announces it to its
   clients with "defaultvaluechanged": one attribute of one class, its old
   and new values, and the store's name for that default. */
typedef struct _defaultchange {
    object *store;
    qlong oldcount;
    atom *oldatoms;
    symbol *attrname;
    symbol *classname;
    qlong newcount;
    atom *newatoms;
    symbol *defname;
} t_defaultchange;
/* Gives the box's object the changed default: only an object of that
   class whose attribute carries a "defaultname" and still holds the old
   value takes the new one. */
QOR_API void jpatcher_box_updatedefaultvalue(const t_defaultchange *change, object *box);
/* 1 when the patcher's owner is a code-generating object's patcher, or a
   patch exporter's. */
QOR_API qlong jpatcher_is_yez_patcher(object *p);
QOR_API qlong jpatcher_is_welk_patcher(object *p);

/* A scripting name no box of the patcher holds yet: the name itself, else
   "%s[%d]" of the whole name with 1, 2, 3 ...; null for a name over 511
   bytes, one whose candidates would be, or an object that is no patcher. */
QOR_API symbol *jpatcher_uniqueboxname(object *p, symbol *name);
/* Objects that hear "boxmouseenter" and "boxmouseleave" (box, view) from
   the patcher's views. The list is the patcher's, made on first use and
   dropped when it empties; it holds no reference on the listeners. */
QOR_API void jpatcher_addboxlistener(object *p, object *listener);
QOR_API void jpatcher_removeboxlistener(object *p, object *listener);

/* Removes the box from the patcher and frees it, as deleting it in the
   editor does. */
QOR_API void jpatcher_deleteobj(object *p, object *box);
/* The patcher that holds the parameter hub of p: the nearest patcher up
   from p (p included) that carries a host device, and further out while
   the parents carry the same one; without any, the top-level patcher. */
QOR_API object *jpatcher_get_hubholder(object *p);
/* The prototype table of extension entries the next patcher made takes
   over (bound to "##nextobexprototype##"): set answers the former one. */
QOR_API object *jpatcher_setnextobexprototype(object *table);
QOR_API object *jpatcher_getnextobexprototype(void);

/* The integer "modernui" of the document's "appversion" dictionary (0 when
   absent). A null document means the one being loaded; 1 when none is. */
QOR_API qlong jpatcher_dictionary_modernui(struct _dictionary *document);
/* The "major" version of the document being pasted, else the program's
   own. */
QOR_API qlong jpatcher_dictionary_version(void);
/* Shows the message in the message bar of p's nearest window (p's, else
   an enclosing patcher's) until the user dismisses it, with an optional
   link; a text already shown is not added again, and dontshowid names a
   message the user asked not to see again. Without any window the
   message is posted as an error of x. */
QOR_API void jpatcher_error_obtrusive(object *p, object *x, const char *message,
                                      const char *linktext, const char *hyperlink,
                                      symbol *dontshowid);

QOR_END_DECLS

#endif
