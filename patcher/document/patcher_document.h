/*
** patcher/document/patcher_document.h
** The patcher document: writing a patcher and its nested patchers into
** the document dictionary in the fixed key order, applying a document to
** a patcher, pasting boxes and lines from a dictionary or legacy message
** text, and the version marks the readers ask for.
*/
#pragma once

#include "qor/patcher.h"
#include "qor/types.h"

struct _dictionary;
struct _linklist;
struct qorclass;

extern "C" {

/* Writing. 0, or -1 when the dictionary is null. */
qerr jpatcher_appendtodictionary(object *p, struct _dictionary *d);
qerr jpatcher_appendappversiontodictionary(struct _dictionary *d);
void jpatcher_appendclassnamespacetodictionary(object *p, struct _dictionary *d);
/* "boxes" (or "lines") holding only the given boxes (lines). */
qerr jpatcher_appendboxestodictionary(object *p, struct _dictionary *d, qlong count, atom *boxes);
qerr jpatcher_appendlinestodictionary(object *p, struct _dictionary *d, qlong count, atom *lines);
/* The array writers; with markedonly, only items of the current mark. */
qerr jpatcher_doappendboxestodictionary(object *p, struct _dictionary *d, qlong markedonly);
qerr jpatcher_doappendlinestodictionary(object *p, struct _dictionary *d, qlong markedonly);
qerr jpatcher_doappenddependencycachetodictionary(object *p, struct _dictionary *d, qlong filter);
/* Keeps the class of the object in the list when it is an external's
   and no class of that name is there yet. */
void jpatcher_unique3rdpartyexternslist(struct _linklist *list, object *o);
qerr jpatcher_savedependencies(object *p, struct _dictionary *d);
void jpatcher_toolbarmods_appendtodictionary(object *p, struct _dictionary *d);
/* The entries of the patcher's snapshot list ("autosave", "snapshot"),
   written by the list itself; nothing without a list. */
void jpatcher_snapshot_appendtodictionary(object *p, struct _dictionary *d);
/* The named styles the patcher defines, as "styles". */
void jpatcher_boxstyles_appendtodictionary(object *p, struct _dictionary *d);

/* Reading. */
qerr jpatcher_fromdictionary(object *p, struct _dictionary *d);
void *jpatcher_pastefromdictionary(object *p, struct _dictionary *d);
qerr jpatcher_pastefrombinbuf(object *p, void *b, qlong offset);
qerr jpatcher_restoredependencies(object *p, struct _dictionary *d);
void jpatcher_toolbarmods_fromdictionary(object *p, struct _dictionary *d);
/* Merges each style of the document's "styles" into the patcher's named
   styles; *conflict (when given) becomes 1 when a style of a name the
   patcher already defines differs from the saved one. */
qerr jpatcher_definestylesfromdictionary(object *p, struct _dictionary *d, qlong *conflict);
/* After the boxes are read: each box naming a saved style that differs
   from the style now known by that name keeps the saved look. */
void jpatcher_applystyledifferences(object *p, struct _dictionary *d);

/* "replace": a patcher dictionary whose first box replaces each box
   named after it (an optional number first keeps annotations); -1 for a
   missing dictionary or box. */
qerr jpatcher_replace(object *p, symbol *s, qlong argc, atom *argv);
/* Adds "replace" and "appendtodictionary" to the patcher class. */
void jpatcher_document_initclass(struct qorclass *c);

/* Versions. A new {"major": 5, "minor": 0, "revision": 0,
   "architecture": "x86"}. */
struct _dictionary *jpatcher_fallback_version(void);
/* jpatcher_dictionary_version: qor/patcher.h. */

} // extern "C"
