/*
** boxes/base/boxes_hooks.h
** What the box base asks of the folders above it: the style set-up of a
** new box (styles/) and the box views that show a patcher inside a box
** (patcherview/). Those folders fill the table from their entries files
** when the library is loaded; an empty slot does what its comment says.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/jbox.h"

struct _jgraphics;

namespace qor {

struct BoxesHooks {
    // ---- styles (styles/) ----
    // Sets up the styles of a new box and applies the style entries of its
    // box dictionary (null when it has none). Null: the box takes no style.
    void (*style_init)(object *box, dictionary *d);
    // True when the attribute is a style attribute whose value the box
    // inherits now. Null: no attribute follows a style.
    qlong (*style_attr_inherited)(object *box, symbol *attr);

    // ---- box views (patcherview/) ----
    // Once, when the first box class is set up. Null: nothing to set up.
    void (*boxview_init)();
    // The box view caches its own entries of a new box's dictionary.
    // Null: there is nothing to cache.
    void (*boxview_newbox)(jbox *b, dictionary *d);
    // A ready box that can show a contained view restores its attributes.
    // Null: no box shows a contained view.
    void (*boxview_ready)(jbox *b);
    // Frees the box's view, if any. Null: no box has one.
    void (*boxview_free)(jbox *b);
    // The box's background colour or scroll bars changed. Null: nothing
    // shows them.
    void (*boxview_background)(jbox *b);
    void (*boxview_scrollbars)(jbox *b);
    // A box-view message of a class set up with JBOX_BOXVIEW ("mousedown",
    // "internalnewpatcherview", ...), its arguments as the sender gave
    // them, except the mouse messages' point, given by address (view,
    // qpt *, modifiers); also "findcontainedview" (view: the contained
    // view shown for the box in it) and "enablecontainedviewattrs" (flag
    // as a1). Null: answers null and does nothing.
    void *(*boxview_message)(jbox *b, symbol *selector, void *a1, void *a2, void *a3);

    // ---- the patcher view's painting (patcherview/) ----
    // The drawing context the view paints with, during its paint only.
    // Null: no view paints, so box layers are never copied out.
    struct _jgraphics *(*view_jgraphics)(object *view);

    // ---- box views (patcherview/) ----
    // Writes the box view's own entries into the box dictionary of a box
    // that can show a contained view. Null: there are none to write.
    void (*boxview_appendtodictionary)(jbox *b, dictionary *d);

    // ---- the patcher's animator (patcherview/) ----
    // The patcher's animator, made on first use when `make` is set; null
    // when there is none. Null slot: no animation ever runs.
    object *(*animator_get)(object *patcher, qlong make);
    // Calls the object's "animate" (data, done, progress) about every
    // 33 ms on the main thread until `duration` ms have passed, then once
    // with done set.
    void (*animator_addtask)(object *animator, object *obj, void *data, double duration);
    // Removes every task of the object without calling it again.
    void (*animator_canceltasks)(object *animator, object *obj);

    // ---- what was typed into object boxes (browser/) ----
    // A class name typed into an object box, for the object database.
    // Null: nothing is recorded.
    void (*object_typed)(symbol *classname);
    // Tags a file name in the object database as of that kind ("patcher")
    // with that tag ("bpatcher"). Null: nothing is tagged.
    void (*object_tag)(symbol *name, symbol *kind, symbol *tag);
    // Moves name to the front of the user history of the class (such as
    // "newobj"), with its kind and other text. Null: no history is kept.
    void (*userhistory_add)(symbol *historyclass, symbol *name, symbol *kind, symbol *other);
    // Adds text to the named list of the collection of a class namespace
    // and box class ("recent" keeps the last ones). Null: none is kept.
    void (*objectcollection_addtext)(symbol *name_space, symbol *boxclass, symbol *list,
                                     const char *text);
    // Searches the object database: a query dictionary of "@key value"
    // entries ("_name", "_kind", "_status", "_desc", "_tags", "select",
    // "distinct"), or several joined by "or", answered in `answer` as a
    // "results" list of dictionaries with "_name" and "_kind". 0 when
    // searched. Null: -1, the answer left without "results".
    qerr (*qordb_search)(dictionary *answer, dictionary *query);
    qerr (*qordb_search_or)(dictionary *answer, qlong count, dictionary **queries);
    // The names of the history class's entries that contain text, each to
    // its use stamp (higher is more recent), in a new hash table the
    // caller frees; null when none. Null slot: no history.
    struct _hashtab *(*userhistory_stamps)(symbol *historyclass, const char *text);

    // ---- the class reference (docs/) ----
    // The reference dictionary of a class of the namespace ("digest",
    // "description", "description_xml", "objargs", "attributes"), owned by
    // the reference store; null when it knows none. Null slot: none.
    dictionary *(*class_refinfo)(symbol *name_space, symbol *classname);
    // The reference page an object names itself in its patcher's class
    // namespace, written into a cleared buffer of 512 bytes or more that
    // stays empty when it names none; the page an object name is filed
    // under. Null slots: no object names a page of its own, and every name
    // is its own page.
    void (*object_refpagename)(object *x, char *buf);
    symbol *(*refpage_objname)(symbol *objname);

    // ---- parameters (parameters/) ----
    // The parameter items of a box's locked context menu, written into the
    // arrays (room for *count; *count answers how many were written), and
    // running item index of them. Null: a box offers no parameter items.
    void (*parameter_contextmenuitems)(object *o, qlong *count, char **items, char **shortcuts,
                                       char *checked);
    void (*parameter_contextaction)(object *o, qlong index);
    // A parameter colour by name ("control_fg", ...); 0 when found. Null:
    // the caller's fallback colour.
    qerr (*parameter_color_get)(object *o, symbol *name, jrgba *colour);

    // ---- the Watchpoints window (dataview/) ----
    // A row for a watchpoint just made, when the window is open; every
    // row redrawn. Null: no window lists watchpoints.
    void (*watchpoints_addrow)(object *wiretap);
    void (*watchpoints_redraw)();
};

BoxesHooks &boxes_hooks();

} // namespace qor
