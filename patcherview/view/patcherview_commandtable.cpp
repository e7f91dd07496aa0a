/*
** patcherview/view/patcherview_commandtable.cpp
** The commands the view class registers: the edit commands its canvas
** carries out, the two sidebar tabs, and the parameter-mapping commands
** with the learning focus box. The parameter layer answers through the
** view hooks; without it nothing is mappable.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/application/interface/interface_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

namespace {

// Gives a view its command behaviour by binding message names to run functions and enablers, in
// tables registered at class setup. A run function passes its work to the view's canvas, the
// patcher's editing controller or an optional hook, and does nothing when that target is absent.
// The mapping commands share v_ismappingenabled: the "mappingenabled" method writes it, while the
// toggles, their enablers and the learning-focus methods read it. Several functions serve two
// commands and branch on the name they receive, comparing symbol pointers obtained from gensym.
symbol *sym(const char *name) { return gensym(name); }
patcherview *record(void *view) { return static_cast<patcherview *>(view); }
// Null while the view has no canvas, so callers test the result before use.
PatcherComponent *canvas(void *view) { return record(view)->v_component; }

// ---- the edit commands: the canvas decides who gets each ----

qlong cut(void *v, symbol *, void *, void *, void *) {
    if (auto *c = canvas(v))
        c->menu_cut();
    return 0;
}

// Serves both "copy" and "copycompressed"; the flag handed to the canvas is true only for the
// second.
qlong copy(void *v, symbol *name, void *, void *, void *) {
    if (auto *c = canvas(v))
        c->menu_copy(name == sym("copycompressed"));
    return 0;
}

// (argument count, arguments): "contextualpaste" pastes at the pointer.
qlong paste(void *v, symbol *, void *argc, void *argv, void *) {
    auto *first = static_cast<atom *>(argv);
    // The argument count arrives in a pointer-sized slot and is cast back to an integer. Count and
    // pointer are tested before the atom is read, so a call without arguments is an ordinary
    // paste, as is one whose first atom is a number or another symbol.
    const bool contextual = reinterpret_cast<qlong>(argc) > 0 && first &&
                            atom_gettype(first) == ATOM_SYM &&
                            atom_getsym(first) == sym("contextualpaste");
    if (auto *c = canvas(v))
        c->menu_paste(contextual);
    return 0;
}

qlong clear(void *v, symbol *, void *, void *, void *) {
    if (auto *c = canvas(v))
        c->menu_clear();
    return 0;
}

qlong duplicate(void *v, symbol *, void *, void *, void *) {
    if (auto *c = canvas(v))
        c->menu_dup();
    return 0;
}

// Run function for "transform_object", whose row needs one beside its real enabler.
qlong nothing(void *, symbol *, void *, void *, void *) { return 0; }

// Undo and redo are the document's: its editing controller takes them,
// whatever in the view made the step (an inspector's edit among them).
object *controller_of(void *v) {
    // Null without a patcher; undo and redo then do nothing and their enabler answers 0.
    object *p = record(v)->v_patcher;
    return p ? jpatcher_get_controller(p) : nullptr;
}

// Text still being typed into a box of the document is entered first, as
// a step of its own, in whichever view of the document it is typed: the
// undo then takes that step back (and the redo finds its stack as the
// typing left it), rather than freeing a box whose edit is still open.
void end_edits_of_document(void *v) {
    object *p = record(v)->v_patcher;
    // Walks every view of the patcher, not just the one that got the command; views without a
    // canvas are skipped.
    for (object *view = p ? jpatcher_get_firstview(p) : nullptr; view;
         view = patcherview_get_nextview(view))
        if (auto *c = canvas(view))
            c->endEditBox();
}

qlong undo_redo(void *v, symbol *name, void *, void *, void *) {
    if (object *c = controller_of(v)) {
        end_edits_of_document(v);
        // The command's own name is the message sent, so the row names "undo" and "redo" must
        // match the controller's methods.
        object_method(c, name);
    }
    return 0;
}

qlong undo_redo_enable(object *view, symbol *name) {
    object *c = controller_of(view);
    if (!c)
        return 0;
    // Any name other than "undo" is answered as redo, so a third command sharing this enabler
    // would need its own branch.
    return name == sym("undo") ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c);
}

// ---- the sidebar tabs ----

void open_tab(void *v, void (*function)(object *, void *), const char *tab) {
    // The tab is identified by the symbol of its translated title, not the English one. The
    // commands that come here have flag bit 0 set in their rows, so v is the window's root view,
    // which owns the sidebar being toggled.
    patcherview_togglesidebar(static_cast<object *>(v), function, nullptr, sym(str_tr(tab)), 0);
}

qlong showmappings(void *v, symbol *, void *, void *, void *) {
    open_tab(v, qor::view_hooks().drawercontroller_mappings, "Mappings");
    return 0;
}

qlong showsnapshots(void *v, symbol *, void *, void *, void *) {
    open_tab(v, qor::view_hooks().drawercontroller_snapshots, "Snapshots");
    return 0;
}

// The same list as the Snapshots tab, in a window of its own that follows
// whichever document window is in front.
qlong showsnapshotwindow(void *v, symbol *, void *, void *, void *) {
    // The hook is optional: without it the command answers 0 and its enabler keeps the item
    // disabled. Answering 1 reports that the window was opened, unlike the tab commands, which
    // answer 0 either way.
    auto open = qor::view_hooks().snapshot_window_open;
    if (!open)
        return 0;
    open(static_cast<object *>(v));
    return 1;
}

qlong showsnapshotwindow_enable(object *, symbol *) { return qor::view_hooks().snapshot_window_open ? 1 : 0; }

// ---- the object palette ----

qlong objectpalette(void *v, symbol *s, void *, void *, void *) {
    auto toggle = qor::view_hooks().objectpalette_toggle;
    if (!toggle)
        return 0;
    // The command's name is passed on to the hook together with the view.
    toggle(static_cast<object *>(v), s);
    return 1;
}

qlong objectpalette_enable(object *, symbol *) { return qor::view_hooks().objectpalette_toggle ? 1 : 0; }

qlong showsidebarsearch(void *v, symbol *, void *, void *, void *) {
    open_tab(v, qor::view_hooks().drawercontroller_search, "Search");
    return 0;
}

// The documentation pane of the front tab, or its selection's page.
qlong showreference(void *v, symbol *, void *, void *, void *) {
    open_tab(v, qor::view_hooks().drawercontroller_reference, "Reference");
    return 0;
}

// ---- the Parameters window ----

// The hub of the view's device, made when the device has none yet: its
// window lists the parameters, none at first.
object *device_hub(void *v) {
    patcherview *x = record(v);
    object *holder = x && x->v_patcher ? jpatcher_get_hubholder(x->v_patcher) : nullptr;
    auto make = qor::patchers_hooks().parameter_hub;
    return holder && make ? make(holder, 1) : nullptr;
}

qlong showparameters(void *v, symbol *, void *, void *, void *) {
    if (object *hub = device_hub(v))
        object_method(hub, sym("show_window"));
    return 0;
}

// Tests the same conditions device_hub needs but does not call the hub maker, so that refreshing a
// menu never creates a hub as a side effect.
qlong showparameters_enable(object *view, symbol *) {
    patcherview *x = record(view);
    return x && x->v_patcher && jpatcher_get_hubholder(x->v_patcher) && qor::patchers_hooks().parameter_hub;
}

// ---- parameter mapping ----

bool mappable(patcherview *x, object *box) {
    // A true answer also proves that the box and x->v_patcher are not null. Later code relies on
    // this when it passes x->v_patcher to hooks without testing it again.
    auto is = qor::view_hooks().parameter_objectismappable;
    return box && x->v_patcher && is && is(x->v_patcher, box, 1);
}

// Answers a box only when exactly one is selected; with none, or with two or more, the answer is
// null and the mapping commands are disabled. The count is checked first, so the list of boxes is
// built only when it can be used.
object *selected_box(patcherview *x) {
    if (!x->v_component || x->v_component->boxselectcount() != 1)
        return nullptr;
    std::vector<object *> boxes = x->v_component->getSelectedBoxes();
    return boxes.empty() ? nullptr : boxes.front();
}

// Goes straight to the canvas without the mapping-mode check that setlearningfocusbox makes. A
// null box, or one with no component in this canvas, clears the focus.
void set_learning_box(patcherview *x, object *box) {
    if (!x->v_component)
        return;
    BoxComponent *c = box ? x->v_component->boxComponentFromBox(box) : nullptr;
    x->v_component->setLearningFocusBox(c, c != nullptr);
}

// Sets the box object's parameter_enable attribute if needed, then moves the mapping mode and
// learning focus to match. kind is used only when switching on.
void enable_for_mapping(patcherview *x, object *box, symbol *kind, long on) {
    object *o = box ? jbox_get_object(box) : nullptr;
    if (!mappable(x, box) || !o)
        return;
    // Both sides are reduced to true or false, so an edit is made only on a real change: attribute
    // 0 with on 1 edits, attribute 1 with on 1 does not. The mode and focus steps below run in
    // either case.
    if ((object_attr_getlong(o, sym("parameter_enable")) != 0) != (on != 0)) {
        // Must be paired with eventcontext_end below; an early return between the two would leave
        // the context open.
        eventcontext_begin(16, 4096, x->v_patcher, nullptr);
        atom a;
        atom_setlong(&a, on);
        atom boxes;
        atom_setobj(&boxes, box);
        if (object *controller = jpatcher_get_controller(x->v_patcher))
            jpatchercontroller_setattr(controller, 1, &boxes, sym("parameter_enable"), 0, 1, &a);
        eventcontext_end();
    }
    auto enable = qor::view_hooks().parameter_mappingenabled;
    if (on) {
        if (enable)
            enable(x->v_patcher, kind, 1);
        // Switching on focuses the box even if the mode hook is absent. Switching off clears the
        // focus only while a mapping mode is active, and leaves the mode itself running.
        set_learning_box(x, box);
    } else if (x->v_ismappingenabled) {
        set_learning_box(x, nullptr);
    }
}

qlong enablemapping(void *v, symbol *name, void *, void *, void *) {
    patcherview *x = record(v);
    if (object *box = selected_box(x))
        enable_for_mapping(x, box, sym(name == sym("enablekeymapping") ? "key" : "midi"), 1);
    return 0;
}

// Passes a null box straight to mappable, which answers false for it.
qlong mapping_enable(void *v, symbol *) {
    return mappable(record(v), selected_box(record(v))) ? 1 : 0;
}

qlong togglemapping(void *v, symbol *name, void *, void *, void *) {
    patcherview *x = record(v);
    const bool midi = name == sym("midimap");
    // The bits match the values mappingenabled stores: 1 for midi, 2 for key.
    const long bit = midi ? 1 : 2;
    // Asks for the opposite of this kind's current state. With v_ismappingenabled at 1, "midimap"
    // sends 0 and "keymap" sends 1, since 1 & 2 is 0. The field is not changed here;
    // mappingenabled stores the new mode.
    if (auto enable = qor::view_hooks().parameter_mappingenabled; enable && x->v_patcher)
        enable(x->v_patcher, sym(midi ? "midi" : "key"), (x->v_ismappingenabled & bit) ? 0 : 1);
    return 0;
}

// Always enabled; its work is setting the item's check mark from the stored mode.
qlong mappingmode_enable(void *v, symbol *name) {
    patcherview *x = record(v);
    const long bit = name == sym("midimap") ? 1 : 2;
    if (auto set = qor::interface_hooks().jmenu_command_setstate)
        set(name, (x->v_ismappingenabled & bit) ? 1 : 0);
    return 1;
}

// Asks the parameter layer for the current kind rather than reading v_ismappingenabled. Null means
// no mapping mode, which disables the context box commands.
symbol *mapping_kind(patcherview *x) {
    auto ismapping = qor::view_hooks().parameter_ismapping;
    symbol *kind = ismapping && x->v_patcher ? ismapping(x->v_patcher) : nullptr;
    return kind && kind != sym("") ? kind : nullptr;
}

// The context box commands act only in a mapping mode on a mappable box.
object *context_box(patcherview *x) {
    if (!x->v_component || !mapping_kind(x) || !mappable(x, x->v_mapping_ctx_box))
        return nullptr;
    return x->v_mapping_ctx_box;
}

// Callers pass a box from context_box, so the patcher is known to exist. A missing hook reads as
// state 0, which leaves the item disabled.
long enable_state(patcherview *x, object *box) {
    auto state = qor::view_hooks().parameter_getparameterenablestate;
    return state ? state(x->v_patcher, box) : 0;
}

qlong enableformapping(void *v, symbol *, void *, void *, void *) {
    patcherview *x = record(v);
    // State 3 switches the box off and any other state switches it on, in step with the label the
    // enabler sets.
    if (object *box = context_box(x))
        enable_for_mapping(x, box, mapping_kind(x), enable_state(x, box) != 3);
    return 0;
}

qlong enableformapping_enable(void *v, symbol *name) {
    patcherview *x = record(v);
    object *box = context_box(x);
    if (!box)
        return 0;
    const long s = enable_state(x, box);
    // The label is set before the answer. State 2 gives an enabled "Enable for Mapping", state 3
    // an enabled "Disable for Mapping", and other states a disabled "Enable for Mapping". Without
    // a context box the label is left as it was.
    if (auto set = qor::view_hooks().command_settext)
        set(name, str_tr(s == 3 ? "Disable for Mapping" : "Enable for Mapping"));
    return s == 2 || s == 3 ? 1 : 0;
}

// May be null when the hook is absent; the two delete functions pass the result on untested.
symbol *paramname(patcherview *x, object *box) {
    auto name = qor::view_hooks().parameter_getparamname;
    return name ? name(x->v_patcher, box) : nullptr;
}

qlong deletemapping(void *v, symbol *, void *, void *, void *) {
    patcherview *x = record(v);
    object *box = context_box(x);
    auto remove = qor::view_hooks().parameter_deletemap_forsource;
    if (box && remove)
        remove(x->v_patcher, mapping_kind(x), paramname(x, box));
    return 0;
}

qlong deletemapping_enable(void *v, symbol *) {
    patcherview *x = record(v);
    object *box = context_box(x);
    auto ismapped = qor::view_hooks().parameter_ismapped;
    return box && ismapped && ismapped(x->v_patcher, mapping_kind(x), paramname(x, box)) ? 1 : 0;
}

void *mappingenabled(patcherview *x, qlong on, symbol *kind, struct _jrgb *colour) {
    // Cleared before the canvas is notified, so code run by that call sees no mapping mode, and a
    // view without a canvas stays at 0.
    x->v_ismappingenabled = 0;
    if (!x->v_component)
        return nullptr;
    x->v_component->patcherviewnotify_mappingenabled(on != 0, kind, colour);
    // Only one mode can be stored: 1 for midi, 2 for key, and 0 when off or for another kind.
    x->v_ismappingenabled = on && kind == sym("midi") ? 1 : on && kind == sym("key") ? 2 : 0;
    // Both items are set each time, so switching to key mode also removes the midi check mark.
    if (auto set = qor::interface_hooks().jmenu_command_setstate) {
        set(sym("midimap"), on && kind == sym("midi"));
        set(sym("keymap"), on && kind == sym("key"));
    }
    patcherview_commandupdate_schedule(x);
    return nullptr;
}

void *getlearningfocusbox(patcherview *x) {
    if (!x->v_ismappingenabled || !x->v_component)
        return nullptr;
    BoxComponent *c = x->v_component->getLearningFocusBox();
    return c ? c->getBox() : nullptr;
}

// Ignored outside a mapping mode. A null or unknown box clears the focus.
void *setlearningfocusbox(patcherview *x, object *box) {
    if (!x->v_ismappingenabled || !x->v_component)
        return nullptr;
    BoxComponent *c = box ? x->v_component->boxComponentFromBox(box) : nullptr;
    x->v_component->setLearningFocusBox(c, c != nullptr);
    return nullptr;
}

void *repaintlearningfocusbox(patcherview *x) {
    // Sets the current focus box again, with false as the second argument where a newly chosen box
    // gets true. It works in any mode, unlike the getter and setter above.
    if (x->v_component)
        x->v_component->setLearningFocusBox(x->v_component->getLearningFocusBox(), false);
    return nullptr;
}

void *reference(patcherview *x) {
    if (x->v_component)
        x->v_component->menu_reference();
    return nullptr;
}

void *reference_enable(patcherview *x, symbol *name) {
    // The enabler's integer answer travels in the pointer return value.
    return reinterpret_cast<void *>(
        patcherview_referenceitem_enable(&x->v_ob, name, sym(str_tr("Reference"))));
}

template <typename F> method m(F *f) { return qor::as_method(f); }

} // namespace

namespace qor {

// These are plain class methods with typed arguments, called by message; they have no enabler and
// do not pass through the command dispatcher.
void patcherview_mapping_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    cant(mappingenabled, "mappingenabled");
    cant(getlearningfocusbox, "getlearningfocusbox");
    cant(setlearningfocusbox, "setlearningfocusbox");
    cant(repaintlearningfocusbox, "repaintlearningfocusbox");
    cant(reference, "reference");
    cant(reference_enable, "reference_enable");
}

void patcherview_enablers_initclass(qorclass *c) {
    // Names tested inside the shared functions must stay in step with these rows: renaming
    // "midimap" here alone would make its toggle act on key mapping. The last column is 1 for the
    // sidebar tabs, which run on the window's root view; the other commands run on the view
    // itself.
    const CommandRow rows[] = {
        {"transform_object", m(nothing), m(patcherview_transform_enable), 0},
        {"cut", m(cut), m(patcherview_cut_enable), 0},
        {"copy", m(copy), m(patcherview_copy_enable), 0},
        {"copycompressed", m(copy), m(patcherview_copy_enable), 0},
        {"paste", m(paste), m(patcherview_paste_enable), 0},
        {"clr", m(clear), m(patcherview_clear_enable), 0},
        {"undo", m(undo_redo), m(undo_redo_enable), 0},
        {"redo", m(undo_redo), m(undo_redo_enable), 0},
        {"dup", m(duplicate), m(patcherview_dup_enable), 0},
        {"showmappings", m(showmappings), m(patcherview_mappingstab_enable), 1},
        {"enablemidimapping", m(enablemapping), m(mapping_enable), 0},
        {"enablekeymapping", m(enablemapping), m(mapping_enable), 0},
        {"midimap", m(togglemapping), m(mappingmode_enable), 0},
        {"keymap", m(togglemapping), m(mappingmode_enable), 0},
        {"enableformapping", m(enableformapping), m(enableformapping_enable), 0},
        {"deletemapping", m(deletemapping), m(deletemapping_enable), 0},
        {"showsidebarsearch", m(showsidebarsearch), m(patcherview_searchtab_enable), 1},
        {"showreference", m(showreference), m(patcherview_referencetab_enable), 1},
        {"showsnapshots", m(showsnapshots), m(patcherview_snapshotstab_enable), 1},
        {"showsnapshotwindow", m(showsnapshotwindow), m(showsnapshotwindow_enable), 0},
        {"objectpalette", m(objectpalette), m(objectpalette_enable), 0},
        {"showparameters", m(showparameters), m(showparameters_enable), 0},
    };
    patcherview_addcommands(c, rows);
}

} // namespace qor
