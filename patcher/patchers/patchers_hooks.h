/*
** patcher/patchers/patchers_hooks.h
** What the patcher object asks of the folders above it: the fields of a
** box and the ends of a patch line (boxes/), the load-bang queue
** (objects/), the style layer and object defaults (styles/), the snapshot
** list (parameters/). Those folders fill the table when the library is
** loaded; an empty slot does what its comment says, so the patcher also
** runs with none of them built.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _defaultchange;
struct _dictionary;
struct qorclass;

namespace qor {

struct PatchersHooks {
    // ---- boxes and patch lines (boxes/) ----
    // The box id ("obj-%ld"). Null: the box's "id" attribute.
    symbol *(*box_id)(object *box);
    // Sets the box id; the patcher calls it for a box linked without one.
    // Null: the box's "id" attribute is set.
    void (*box_setid)(object *box, symbol *id);
    // The scripting name. Null: the box's "varname" attribute.
    symbol *(*box_varname)(object *box);
    // The mark word, one bit per marking level. Null: boxes carry no mark.
    qlong *(*box_mark)(object *box);
    // The saved text atoms of an object box, read in place (0 and null
    // when it keeps none). Null: no box keeps its text.
    void (*box_savedtext)(object *box, qlong *argc, atom **argv);
    // The object the box holds. Null: the box itself.
    object *(*box_object)(object *box);
    // Takes and clears the box's redraw state in one atomic step; answers
    // it (0: none waits; 1: the contents only; 2: the whole box). Null: no
    // box asks for redraws.
    uint8_t (*box_redraw_spooled)(object *box);
    // A box made from legacy text, before its patcher is first shown: the
    // text information it kept is applied and dropped, its width fixed
    // and its rectangles re-lined and validated. Null: no box waits for
    // that.
    void (*box_update_before_vis)(object *box);
    // The two ends of a patch line. Null: no line has known ends.
    void (*line_ends)(object *line, object **box1, qlong *outlet, object **box2, qlong *inlet);
    // Re-lays a line after one of its boxes moved. Null: nothing to do.
    void (*line_update)(object *line);
    // The line's one-byte temporary mark. Null: lines carry no mark.
    uint8_t *(*line_mark)(object *line);
    // True when the line joins the given outlet or inlet object. Null: no
    // line is known to join any.
    bool (*line_joins)(object *line, void *inlet_or_outlet);
    // A named-box listener follows the box that now holds the name, or
    // stops following it. Null: listeners follow no name.
    void (*pvar_connectsym)(object *listener, symbol *name);
    void (*pvar_disconnectsym)(object *listener, symbol *name);
    // The patcher's box groups written as "boxgroups", and made again from
    // a pasted or opened dictionary (ids through the paste renaming
    // table). Null: groups are neither written nor read.
    qerr (*boxgroups_appendtodictionary)(object *patcher, struct _dictionary *d);
    void (*boxgroups_fromdictionary)(object *patcher, struct _dictionary *d);

    // Makes the classes the patcher makes by name: the patch line
    // ("jpatchline") and the placeholder box ("juibogus"). Null: neither
    // exists, so no line or placeholder is made.
    void (*box_initclasses)();

    // ---- drawing (graphics/) ----
    // Drawing start-up, after the patcher class is made: the shared
    // patterns every context may paint with. Null: nothing to start.
    void (*graphics_init)();
    // The drawing classes made next, in this order: the legacy drawing
    // layer's "qd", the scriptable drawing classes ("mgraphics" and its
    // companions) and the drawing test box. Null: the class does not exist.
    void (*qd_initclass)();
    void (*mgraphics_initclass)();
    void (*jgraphics_tester_initclass)();

    // ---- fonts (graphics/) ----
    // The ratio of the font's height to its character height at that
    // size, 0 when there is no such font. Null: no font exists, so sizes
    // of old documents are read unchanged.
    double (*font_heightratio)(symbol *fontname, double size);
    // The font table's number of a font name, -1 when it has none; its
    // name of a number (a fallback font, or the empty symbol, when it has
    // none); its size for a 16-bit size. Null: the table knows no font and sizes stay as given.
    qlong (*fontinfo_getnumber)(symbol *fontname);
    symbol *(*fontinfo_getname)(qlong number);
    double (*fontinfo_getsize)(int16_t size);
    // The font to use for a name, setting *replaced when the font map
    // replaced it. Null: every name is used as it is.
    symbol *(*fontmap_getmapping)(symbol *fontname, char *replaced);

    // ---- views (patcherview/) ----
    // A view of the patcher in its view list, with the owner when given.
    // Null: showing a patcher makes no view.
    object *(*view_new)(object *patcher, object *owner);
    // A view made on request ("makeview", "getboxview"): owned by `owner`
    // when given, a box's view when `boxview` is set. Null: no view is made.
    object *(*view_make)(object *patcher, object *owner, qlong boxview);
    // True when the box is a box view of a patcher; true when it shows the
    // contents of the patcher it views. Null: no box views a patcher.
    bool (*box_containsbpatcher)(object *box);
    bool (*boxview_display_containingview)(object *box);

    // ---- windows (windows/) ----
    // The frontmost window, and each document window in order until fn
    // answers nonzero. Null: there are no windows.
    object *(*window_front)();
    qlong (*window_iterate)(qlong (*fn)(object *owner, void *arg, object *window), void *arg);

    // ---- the load-bang queue (objects/) ----
    // Null: no patcher waits for its load bang.
    void (*loadbang_queueobject)(object *patcher);
    void (*loadbang_deleteobject)(object *patcher);
    // Held while a box is made, so that patchers loaded inside it get
    // their load bangs once it is complete. Null: load bangs wait for
    // whoever loads the document.
    qlong (*loadbang_suspend)();
    void (*loadbang_resume)();

    // ---- styles and object defaults (styles/) ----
    // Makes the style class, its tables and the global style, once, before
    // the patcher class. Null: there are no styles.
    void (*style_initclass)();
    // Makes the colour panel hub and its proxy class, once, during the
    // interface start-up. Null: there is no colour panel.
    void (*colorpanel_initclass)();
    // Makes the colour pop-up and its click areas. Null: no pop-up opens.
    void (*colorpopup_initclass)();
    // Whether an attribute reads through the styles, whether the object
    // inherits it now, and making it inherited (1) or its own (0). Null:
    // no attribute follows a style.
    qlong (*attr_isstyleattr)(object *x, symbol *attr);
    qlong (*attr_getinherited)(object *x, symbol *attr);
    qerr (*attr_setinherited)(object *x, symbol *attr, qlong inherited, qlong notify);
    // Registers the style attributes on the patcher class. Null: none.
    void (*class_style_init)(struct qorclass *c);
    // A new patcher's initial style state. Null: nothing to set.
    void (*initstyle)(object *patcher);
    // The object-defaults instance. Null: there is none to attach to.
    object *(*defaults_instance)();
    // A style attribute of the patcher changed. Null: nothing to update.
    void (*style_attrchanged)(object *patcher, symbol *attribute);
    // Merges a saved style into the patcher's named styles: kept when the
    // patcher has none of that name, else *changed says whether the two
    // differ. Null: patchers keep no named styles.
    qerr (*style_merge)(object *patcher, struct _dictionary *style, qlong *changed);
    // Appends the document's "styles" array when the patcher defines any.
    // Null: none is written.
    void (*styles_appendtodictionary)(object *patcher, struct _dictionary *d);
    // Writes the style colours the patcher holds itself ("default_bgcolor"
    // and the rest). Null: none is written.
    void (*jpatcher_stylecolors_appendtodictionary)(object *patcher, struct _dictionary *d);
    // Reads them back through the patcher's setters. Null: the reader
    // takes only "bgcolor" and "editing_bgcolor" itself.
    void (*jpatcher_stylecolors_fromdictionary)(object *patcher, struct _dictionary *d);
    // Sets the object's attribute to the change's new value when it still
    // holds the old one. Null: objects keep their values.
    void (*defaults_setdefaultvalue)(object *x, const struct _defaultchange *change);

    // ---- parameters and snapshots (parameters/) ----
    // The snapshot list of a new top-level patcher, from its document or
    // null. Null, or answering null: the patcher has none.
    object *(*snapshotlist_new)(object *patcher, struct _dictionary *document);
    // The patcher's parameter hub, made when asked to. Null, or answering
    // null: the patcher has none, so documents keep no parameters.
    object *(*parameter_hub)(object *patcher, qlong make);
    // Deletes every snapshot of a list. Null: nothing to delete.
    void (*snapshotlist_deleteall)(object *list);
    // Restores the current snapshot at the end of the load bangs; 1 when
    // it did (the patcher then skips its own "aftersnapshotrestore"). Null:
    // nothing is restored.
    qlong (*snapshotlist_initial_restore)(object *list);
    // Snapshots take the patcher's new name as origin after a save under
    // it. Null: they keep theirs.
    void (*snapshotlist_rewriteorigin)(object *list, symbol *origin);

    // ---- file browser (browser/) ----
    // Refreshes a snippet patcher's information over the given boxes (all
    // of them when count is 0 or boxes null) as the view shows them (the
    // first view when null); 0, or an error. Null: the information stays
    // as it was read.
    qerr (*snippetinfo_update)(object *patcher, object *view, struct _dictionary *info, qlong count,
                               atom *boxes);
    // Tells the file browser that a snippet patcher was written, with its
    // refreshed information (not kept). Null: nobody is told.
    void (*snippet_written)(object *patcher, struct _dictionary *info);

    // ---- projects (projects/) ----
    // Shows the window that lists the files of the patcher's collective
    // that differ from those on disk. Null: there is no such window.
    void (*resolveconflicts_show)(object *patcher);
    // A new project for a device's top-level patcher, from its document's
    // "project" dictionary, else named after the device; the patcher owns
    // it and frees it. Null, or answering null: the patcher has none.
    object *(*project_new)(object *patcher, struct _dictionary *project, symbol *name);

    // ---- boxes (boxes/) ----
    // The box path of a box: the ids of the boxes holding it from the
    // top-level patcher down, "::" between them, ".N" for an indexed
    // instance; the empty symbol when it cannot be made. Null: the box's
    // own id alone.
    symbol *(*box_path)(object *box);

    // ---- patch lines (boxes/) ----
    // The line tells the objects at its ends that it was disconnected (0),
    // connected (1) or may have changed order (2: told only when it did).
    // Null: the patcher tells the ends itself, every time.
    void (*line_report)(object *line, qlong kind);

    // An old-format object box line ("newex" or "newobj": x, y, width,
    // font code, text) as entries of the box dictionary the object box is
    // made from. Null: the patcher's own least reading (rectangle, text).
    void (*newobj_stdargs)(struct _dictionary *d, symbol *s, qlong argc, atom *argv);

    // ---- views (patcherview/) ----
    // Starts the toolkit's GUI layer for views (look and feel, event
    // contexts, tooltips) as the patcher interface starts. Null: no views
    // draw, so nothing to start.
    void (*view_toolkit_init)();

    // ---- windows (windows/) ----
    // Registers the window class views make their windows from by name.
    // Null: views show in no window.
    void (*window_initclass)();

    // ---- the audio engine's wrappers (midiaudio/) ----
    // Registers the classes the audio engine makes by name ("jaudiowrapper",
    // "jaw_typelist", "jsoundfile"), before the engine is loaded. Null: the
    // engine finds none of them.
    void (*wrapper_initclasses)();

    // ---- object defaults (styles/) ----
    // Applies the open update transaction of the store to the object.
    // Null: objects keep their values.
    void (*defaults_transaction_apply)(object *store, object *x);
    // Forgets the default lists kept for a patcher being freed. Null:
    // none are kept.
    void (*defaults_patcher_freed)(object *patcher);
    // Gives a box the look of the saved style it was written with, where
    // the style known now under that name differs. Null: boxes take the
    // style as it is known.
    void (*style_applydifferences)(object *patcher, object *box, symbol *name,
                                   struct _dictionary *saved);
};

PatchersHooks &patchers_hooks();

} // namespace qor
