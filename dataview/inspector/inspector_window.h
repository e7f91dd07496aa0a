/*
** dataview/inspector/inspector_window.h
** The window an inspector shows in: a generated, locked patcher holding a
** tab bar ("tab"), a thin line ("live.line") and the inspector box, laid
** out to fill it; and the view state an inspector keeps with the one
** object it inspects (search text, open sections per view, scroll,
** columns, sort, header), saved and restored across inspections.
**
** Types: rectangles are qrect, row colours jrgba, the tab height, flags
** and positions qlong or double as the data view takes them. Owners
** answer "getcommontabname" through a `symbol **`.
*/
#pragma once

#include "dataview/inspector/jinspector.h"

#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/types.h"

/* The window patcher at `rect` with the toolbar id "<toolbarid> inspector",
   locked, not scrolling, its locked background following the theme; the
   owner is attached to it. Null when it cannot be made. */
object *inspector_makepatcher(object *owner, const qrect *rect, symbol *toolbarid);

/* The inspector box over the inspectees (object atoms) in the window
   patcher, below the tab bar when `belowtab` (and once more with
   `extraoffset`), named "insp" and controlled by the owner. Null, with
   "could not make inspector" posted, when it cannot be made. */
jinspector *inspector_makeinspector(object *owner, object *patcher, qlong count, atom *inspectees,
                                    const jrgba *first, const jrgba *second, qlong tabheight,
                                    qlong boxtarget, qlong extraoffset, qlong attrvisible,
                                    qlong belowtab);

/* The inspector box below the tab bar, its rows in the theme's row
   colours and following them, as both inspector windows make it. */
jinspector *inspector_makethemedinspector(object *owner, object *patcher, qlong count,
                                          atom *inspectees, qlong tabheight, qlong boxtarget,
                                          qlong attrvisible);

/* The tab bar over the views of `box`, across the top of the window
   patcher; with `line`, the line under it too (*line null when it could
   not be made). `extra` is "@name value" text of more attributes, or
   null. Null when the tab bar cannot be made. */
object *inspector_maketab(object *owner, object *patcher, jinspector *box, object **line,
                          const char *extra, qlong tabheight);

/* Lays the boxes out across the window's first view (the patcher's own
   rectangle while it has none). `header` and `line` may be null. */
void inspector_resized(object *patcher, jinspector *box, object *header, object *tab, object *line,
                       qlong tabheight);

/* The view state of an inspector of exactly one object, a new dictionary
   the caller frees; null otherwise. */
dictionary *jinspector_getcachestate(jinspector *x);
/* Applies a saved view state. Every key is checked before it is used: a
   value of the wrong type is ignored, a column the box does not have is
   skipped. Nothing for an inspector of several objects. */
void jinspector_restorecachestate(jinspector *x, dictionary *state);

/* The open sections of the current view, into the disclosure states. */
void jinspector_updatedisclosurestates(jinspector *x);
/* The open sections of the current view, from the disclosure states. */
void jinspector_restoredisclosurestates(jinspector *x);
/* Scrolls to the position, keeping the visible range; nothing while no
   table shows the box. */
void jinspector_setscrollposition(jinspector *x, double position);

/* Into *out the symbol that a "symobj" (or a "symobject": both hold their
   symbol after the object header) kept in the object's extension under
   `key` holds: 0, or an error with *out null when there is none. */
qerr object_obex_lookup_symbol(object *x, symbol *key, symbol **out);
