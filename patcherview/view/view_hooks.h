/*
** patcherview/view/view_hooks.h
** What the patcher views ask of the folders above them: the window frame
** around a view's canvas and its drawer, the menu layer's end, the
** console's attachment of views, the file browser's slide-out, the
** platform's scroller preference, the parameter-mapping overlay and
** the tab menu. A null slot is a service not built
** yet; the view then does as noted.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

namespace juce {
class Component;
} // namespace juce

class DragListTree;
class DragListGrid;

namespace qor {

struct ViewHooks {
    // The frame component around a view's canvas in a window of its own
    // (tabs, toolbars, find bar, drawer). Null: the canvas is the
    // window's content.
    juce::Component *(*frame_new)(object *view);
    // Where the frame stands for a canvas at (x, y, width, height): the
    // rectangle is changed in place. Null: the frame is the canvas, so
    // the conversion is the identity.
    void (*frame_bounds_for_canvas)(juce::Component *frame, long rect[4]);
    // Updates the frame's tabs after the view is made. Null: no tabs.
    void (*frame_update_tabs)(juce::Component *frame);
    // The drawer controller of a view's window. Null: no drawer.
    object *(*drawercontroller_new)(object *view);
    // The menu layer's end at shut-down. Null: no menus to end.
    void (*jm_shutdown)();
    // The console watches a shown view and lets it go when hidden. Null:
    // no console to tell.
    void (*qorwindow_attach)(object *view);
    void (*qorwindow_detach)(object *view);
    // The stand-alone inspector window, opened for a view's selection;
    // answers its view. Null: no inspector window to open.
    object *(*inspector_window_open)(object *view);
    // The snapshot window of its own, brought to front on a view's
    // snapshots. Null: no snapshot window to open.
    void (*snapshot_window_open)(object *view);
    // The object palette below the command's toolbar button of the view's
    // window, or hidden when it shows (browser). Null: no palette.
    void (*objectpalette_toggle)(object *view, symbol *command);
    // The file browser's slide-out shown beside a view: freed when the
    // view goes inactive, shrunk while a drag runs. Null: no slide-out.
    void (*browser_slideout_free)(object *view);
    void (*browser_slideout_shrink)(object *view);
    // The platform's scroller preference: 1 scroll bars always shown, 0
    // shown while scrolling and faded out after. Null: always shown.
    long (*scroller_preference)();
    // The parameter-mapping overlay over a canvas's viewport, owned by the
    // viewport. Null, or a null answer: no overlay.
    juce::Component *(*mapping_overlay_new)(juce::Component *canvas);
    // Shows or hides the overlay after the view's "ismappingenabled".
    // Null: the overlay stays as it is.
    void (*mapping_overlay_update_visibility)(juce::Component *overlay, object *view);
    // The frame's toolbar timers follow the patcher's transactions. Null:
    // no toolbar to time.
    void (*frame_update_toolbar_timers)(juce::Component *frame);
    // The frame shows or hides its obtrusive-error badge after the
    // patcher's errors. Null: no badge.
    void (*frame_update_obtrusive_errors)(juce::Component *frame);
    // Switches the mapping overlay's display on or off for a kind of
    // mapping, drawn in the colour given. Null: the overlay draws no
    // mapping.
    void (*mapping_overlay_enable)(juce::Component *overlay, bool enabled, symbol *kind,
                                   struct _jrgb *colour);
    // Hides the pointer until it next moves, so that it does not cover
    // text being typed. Null: the pointer stays.
    void (*pointer_hide_until_moved)();
    // The frame's drawer: shows a component in it, closes it, and its
    // width while open (0 while closed). Null: no drawer.
    void (*frame_open_drawer)(juce::Component *frame, juce::Component *content);
    void (*frame_close_drawer)(juce::Component *frame);
    long (*frame_drawer_width)(juce::Component *frame);
    // The view of the frame's current tab. Null, or a null answer: the
    // view itself.
    object *(*frame_current_tab_view)(juce::Component *frame);
    // The menu of a window tab: fills the menu (what it is belongs to the
    // menu layer) and hands back the list its items point into, then
    // carries out the item chosen. Null: an empty menu.
    void (*tabmenu_popup)(object *view, symbol *name, void *menu, void **list);
    void (*tabmenu_result)(object *view, symbol *name, void *menu, long item);
    // Whether the frame's drawer is open (it can be open at width 0 while
    // the patcher gives up its room). Null: never open.
    bool (*frame_drawer_is_open)(juce::Component *frame);
    // The drawer controller opens its first tab: the reference tab for a
    // help file, else its default tab. Null: nothing opens.
    void (*drawercontroller_open_default)(object *controller, bool reference);
    // The parameter name of a box of the patcher, which mappings are kept
    // under. Null, or a null answer: the box has none.
    symbol *(*parameter_getparamname)(object *patcher, object *box);
    // Whether a parameter name has a mapping of a kind ("midi", "key").
    // Null: nothing is mapped.
    qlong (*parameter_ismapped)(object *patcher, symbol *kind, symbol *name);
    // The command model's pieces the view's commands read (the menu
    // layer): whether a command group lists a command; an item's text;
    // one enumerated item with its value and enabled flag. Null: no
    // group lists anything, texts stay, no items are made.
    long (*command_group_contains)(symbol *group, symbol *command);
    void (*command_settext)(symbol *command, const char *text);
    // The menu model asks a receiver's "updatecommand" with its command
    // record, other callers with a name: the record's name when the word
    // is a live command record, else null. Null hook: every word is a name.
    symbol *(*command_record_name)(const void *word);
    void (*command_clearenums)(symbol *command);
    void (*menu_addenum_item)(object *menu, object *command, const char *text, long value,
                              long enabled);
    // The frame's toolbars ask their commands again, and lay out their
    // items after a change of what they show. Null: no toolbars.
    void (*frame_invalidate_toolbar)(juce::Component *frame);
    void (*frame_update_toolbar_positions)(juce::Component *frame);
    // The drawer controller's "Mappings", "Search", "Inspector" and "Qor"
    // (console) tabs. Null: no tab.
    void (*drawercontroller_mappings)(object *controller, void *unused);
    void (*drawercontroller_search)(object *controller, void *unused);
    void (*drawercontroller_inspector)(object *controller, void *unused);
    void (*drawercontroller_qorwindow)(object *controller, void *unused);
    // The "Snapshots" tab. Null: no tab.
    void (*drawercontroller_snapshots)(object *controller, void *unused);
    // The "Reference" tab: the documentation pane. Null: no tab.
    void (*drawercontroller_reference)(object *controller, void *unused);
    // The parameter layer's mapping services. Null: nothing is mappable
    // and no mapping mode starts.
    long (*parameter_objectismappable)(object *patcher, object *box, long flag);
    long (*parameter_objectisparameter)(object *patcher, object *box);
    void (*parameter_mappingenabled)(object *patcher, symbol *kind, long on);
    symbol *(*parameter_ismapping)(object *patcher);
    long (*parameter_getparameterenablestate)(object *patcher, object *box);
    void (*parameter_deletemap_forsource)(object *patcher, symbol *kind, symbol *name);
    // The markup view of completion descriptions (the documentation
    // layer): its "object <name>" links go to the target's "action" with
    // the link's text; a description is laid into it as markup. Null: the
    // description is shown as plain text.
    juce::Component *(*markup_view_new)(object *link_target);
    void (*markup_view_set_text)(juce::Component *view, const char *text);
    // The lesson browser in the sidebar of the view's window: shown, or
    // closed when it shows already (docs). Null: no lesson browser.
    void (*lessonbrowser_toggle)(object *view);
    // Whether that sidebar shows now, for the command's check mark. Null:
    // never shown.
    bool (*lessonbrowser_shown)(object *view);

    // ---- the view's geometry and the window parts around its canvas ----
    // The frame's tab component while the patcher has tabs. Null, or a
    // null answer: no tabs; the canvas is measured.
    juce::Component *(*frame_tab_component)(juce::Component *frame);
    // The frame takes its bars out of a rectangle saved with the patcher.
    // Null: the rectangle is saved as measured.
    void (*frame_adjust_rect_for_save)(juce::Component *frame, qrect *rect);
    // A click screen over the frame for its owner, and its removal; the
    // four numbers, nonzero, leave the left, top, right and bottom
    // toolbars uncovered. Null: no click screen.
    void (*frame_add_click_screen)(juce::Component *frame, object *owner, long x, long y, long w,
                                   long h);
    void (*frame_remove_click_screen)(juce::Component *frame);
    // The command model: a command by name, a menu of the interface file
    // by name, and a menu popped up at a screen point for a window. Null:
    // no commands, no menus.
    object *(*jcommand_lookup)(symbol *name);
    object *(*jmenu_lookup)(symbol *name);
    void (*jmenu_popup)(object *menu, object *window, long x, long y, symbol *checked);
    // The frame's toolbars: the mode (0 none, 1 all, 2 dynamic), a rebuild
    // after the toolbar set changed, the toolbar at a position (0 bottom,
    // 1 top, 2 left, 3 right), whether it is pinned and locking its
    // dynamic showing, and the item of a command with its toolbar's
    // position. Null: no toolbars.
    void (*frame_set_toolbar_mode)(juce::Component *frame, int mode, bool animate);
    void (*frame_toolbar_changed)(juce::Component *frame);
    juce::Component *(*frame_toolbar)(juce::Component *frame, int position);
    bool (*toolbar_is_pinned)(juce::Component *toolbar);
    void (*toolbar_lock_dynamic)(juce::Component *toolbar, bool lock);
    juce::Component *(*frame_toolbar_item)(juce::Component *frame, symbol *command, long *position);

    // The tree list (objects/) and thumbnail grid (browser/) of a drag
    // list, asking the owner for its items. Null: a list and a grid that
    // show no items.
    DragListTree *(*draglist_tree_new)(object *view, object *draglist, object *owner);
    DragListGrid *(*draglist_grid_new)(object *draglist, object *owner, object *view);

    // ---- the find bar, tabs, command captions, database and packages ----
    // The frame's find bar: whether it shows, showing or hiding it (with
    // or without "Select All"), the object its actions go to, its text (a
    // new copy from sysmem_newptr, null without a bar), its flags, its two
    // result texts (which: 1 or 2) and its buttons. Null: no find bar.
    bool (*frame_find_visible)(juce::Component *frame);
    void (*frame_set_find_visible)(juce::Component *frame, bool visible, bool selectall);
    void (*frame_set_find_master)(juce::Component *frame, object *master);
    char *(*frame_find_text)(juce::Component *frame);
    void (*frame_set_find_text)(juce::Component *frame, const char *text);
    unsigned long (*frame_find_flags)(juce::Component *frame);
    void (*frame_set_find_flags)(juce::Component *frame, unsigned long flags);
    void (*frame_set_find_result)(juce::Component *frame, int which, const char *text);
    void (*frame_set_find_enablement)(juce::Component *frame, bool on);
    // Makes a view's tab the current one; false when the frame has no
    // tabs or none shows the view. Null: no tabs.
    bool (*frame_show_tab)(juce::Component *frame, object *view);
    // A command's caption (the empty symbol when none) and setting it.
    // Null: commands have no captions.
    symbol *(*command_caption)(object *command);
    void (*command_setcaption)(object *command, symbol *caption);
    // The object database's progress in percent while it indexes, else
    // -1. Null: no database, -1.
    long (*database_progress)();
    // Whether installed packages have updates waiting. Null: none.
    bool (*packages_have_updates)();
    // The object behind the frame's toolbar item of a command. Null, or
    // a null answer: the item has none.
    object *(*frame_toolbar_item_object)(juce::Component *frame, symbol *command);
    // Saves the selected boxes as a snippet under a name the user types
    // beside the command's toolbar item (browser). Null: no snippets, and
    // the command stays off.
    void (*savesnippet)(object *view, symbol *command, qlong count, atom *boxes);
};

ViewHooks &view_hooks();

} // namespace qor
