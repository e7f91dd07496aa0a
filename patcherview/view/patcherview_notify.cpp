/*
** patcherview/view/patcherview_notify.cpp
** The document's notices to a view: "patchernotify", "boxnotify" and
** "linenotify" turned into calls of the canvas, with the view's own work
** around them (titles, the find, the command state, the view's clients),
** and the view's "notify" from the objects it listens to.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/boxviews/jboxview.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace {

// Dispatches the document's three typed notices for one view. Each entry point counts the notice,
// takes the name from the first atom and, for lines and boxes, the object from the second, then
// looks the name up in a table where the first match ends the search. For boxes the canvas is
// called first and the view's own follow-up second. The patcher's "free" ends the view itself. The
// separate "notify" serves objects the view listens to: it drops pointers to freed senders and
// schedules command refreshes.
symbol *sym(const char *s) { return gensym(s); }

// ---- "patchernotify" ----

void repaint_content(patcherview *x) {
    if (x->v_component)
        x->v_component->patchernotify_bgcolor();
}

// The notice's name doubles as the attribute's name. The value goes in through the view's
// attribute rather than straight into the field, so a setter installed there runs as well.
void take_patcher_char(patcherview *x, symbol *name) {
    if (x->v_patcher)
        object_attr_setchar(x, name, object_attr_getchar(x->v_patcher, name));
}

void on_title(patcherview *x, symbol *) { patcherview_updatetitle(x); }
void on_nothing(patcherview *, symbol *) {}
void on_rect(patcherview *x, symbol *) {
    if (x->v_component)
        x->v_component->patchernotify_rect();
}
void on_bgcolor(patcherview *x, symbol *) { repaint_content(x); }
void on_vis(patcherview *x, symbol *) { patcherview_dovisible(x, 1); }
void on_invis(patcherview *x, symbol *) { patcherview_invis(x); }
void on_bglocked(patcherview *x, symbol *) {
    if (x->v_component)
        x->v_component->patchernotify_bglocked();
}
void on_imbed(patcherview *x, symbol *) {
    if (x->v_window)
        object_method(x->v_window, sym("imbed"));
    // Done with or without a window, since only the "imbed" message needs one.
    patcherview_updatetitle(x);
}
void on_patcher_char(patcherview *x, symbol *name) { take_patcher_char(x, name); }
void on_obtrusiveerror(patcherview *x, symbol *) {
    // Hooks may be unset, so both the hook and the frame are checked before the call.
    if (auto update = qor::view_hooks().frame_update_obtrusive_errors; update && x->v_frame)
        update(x->v_frame);
}
// The view's setter compares, so the same id rebuilds nothing.
void on_toolbarid(patcherview *x, symbol *) {
    if (x->v_patcher)
        object_attr_setsym(x, sym("toolbarid"), object_attr_getsym(x->v_patcher, sym("toolbarid")));
}
void on_tabschanged(patcherview *x, symbol *) {
    if (auto update = qor::view_hooks().frame_update_tabs; update && x->v_frame)
        update(x->v_frame);
}

// The patcher is going: the canvas lets go first, then the view leaves
// the patcher's list at once, so that the other views never meet it
// there, and ends.
void end_view(patcherview *x) {
    if (x->v_component)
        x->v_component->patchernotify_free();
    if (object *patcher = x->v_patcher) {
        // The view stops listening before it is unlinked, and v_patcher is cleared last because
        // both calls still need the patcher. Whatever object_free runs below then finds no patcher
        // to leave a second time.
        object_detach_byptr(patcher, x);
        jpatcher_unlinkview(patcher, &x->v_ob);
        x->v_patcher = nullptr;
    }
    // x is gone once this returns, so callers have to return without reading it.
    object_free(x);
}

struct PatcherEntry {
    const char *name;
    // The symbol is the notice's name. It lets on_patcher_char serve three rows, "toolbarvisible",
    // "enablehscroll" and "enablevscroll", with one function.
    void (*effect)(patcherview *, symbol *);
};

// Compared in this order; the first match decides. "free" is handled
// before the table since nothing of the view may be touched after it.
const PatcherEntry k_patcher[] = {
    {"redraw", on_bgcolor},           {"title", on_title},
    {"filepath", on_nothing},         {"rect", on_rect},
    {"bgcolor", on_bgcolor},          {"locked_bgcolor", on_bgcolor},
    {"vis", on_vis},                  {"invis", on_invis},
    {"bglocked", on_bglocked},        {"imbed", on_imbed},
    {"snaptogrid", on_bgcolor},       {"toolbarvisible", on_patcher_char},
    {"enablehscroll", on_patcher_char}, {"enablevscroll", on_patcher_char},
    {"obtrusiveerror", on_obtrusiveerror}, {"toolbarid", on_toolbarid},
    {"tabschanged", on_tabschanged},
};

void patcher_notice(patcherview *x, symbol *name) {
    if (name == sym("free")) {
        end_view(x);
        return;
    }
    // gensym gives one pointer per distinct text, so comparing pointers compares names. A name
    // found in no row falls through and has no effect.
    for (const PatcherEntry &e : k_patcher)
        if (name == sym(e.name)) {
            e.effect(x, name);
            return;
        }
}

// ---- "linenotify" ----

using LineHandler = void (PatcherComponent::*)(object *);

struct LineEntry {
    const char *name;
    LineHandler handler;
};

const LineEntry k_line[] = {
    {"linechanged", &PatcherComponent::linenotify_linechanged},
    {"color", &PatcherComponent::linenotify_color},
    {"hidden", &PatcherComponent::linenotify_hidden},
    {"newobject", &PatcherComponent::linenotify_newobject},
    {"free", &PatcherComponent::linenotify_free},
    {"addwiretap", &PatcherComponent::linenotify_addwiretap},
    {"removewiretap", &PatcherComponent::linenotify_removewiretap},
    {"pulsate", &PatcherComponent::linenotify_pulsate},
    {"watchpoint_gotmessage", &PatcherComponent::linenotify_watchpoint_gotmessage},
};

// The line may be null here: linenotify checks the atom count and the name but not the object,
// while boxnotify also refuses a null box.
void line_notice(patcherview *x, symbol *name, object *line) {
    // These two names bypass the canvas. They are passed on to whoever is attached to the view,
    // with the line as the data.
    if (name == sym("lineconnected") || name == sym("linedisconnected")) {
        object_notify(x, name, line);
        return;
    }
    for (const LineEntry &e : k_line)
        if (name == sym(e.name)) {
            if (x->v_component)
                (x->v_component->*e.handler)(line);
            return;
        }
}

// ---- "boxnotify" ----

// Contained views of boxes come with box views; a box that answers the
// question is taken at its word.
bool can_display_view(object *box) { return zgetfn(box, sym("displaycontainingview")); }
// The method is looked up first, so the question is never sent to a box that lacks it. A nonzero
// answer means that the box shows a view.
bool displays_view(object *box) {
    return can_display_view(box) && object_method(box, sym("displaycontainingview"));
}

void schedule_find(patcherview *x) {
    // Setting a queue element that is already waiting does not queue it twice, so a burst of box
    // notices leads to one search.
    if (x->v_findqelem)
        sysqelem_set(x->v_findqelem);
}

// The sender is the box, not the view: clients of the box hear of the move and get the view as
// data. Both the patching and the presentation rectangle lead here.
void moved(patcherview *x, object *box) { object_notify(box, sym("moved_or_resized"), x); }

// Runs after the canvas has been told of the box, so the bounds and visibility of a contained view
// are set only once the canvas has had the chance to make its component.
void after_newobject(patcherview *x, object *box) {
    object_notify(x, sym("boxnotify_newobject"), box);
    if (displays_view(box) && x->v_component)
        x->v_component->initBoundsAndVisibility();
    schedule_find(x);
    patcherview_commandupdate_schedule(x);
}

void after_free(patcherview *x, object *box) {
    object_notify(x, sym("boxnotify_freeobject"), box);
    schedule_find(x);
}

void freecontainedview(patcherview *x, object *box) {
    if (!displays_view(box))
        return;
    // The box gives up its view first, and only then does this view forget the component it held
    // for that box.
    object_method(box, sym("freepatcherview"), x);
    object_method(x, sym("forgetcontainedcomponent"), box);
}

void rebuildcontainedview(patcherview *x, object *box) {
    if (displays_view(box))
        object_method(box, sym("internalnewpatcherview"), x);
}

// The component is made again; the box selection survives it.
void viewvisibilitychanged(patcherview *x, object *box) {
    // Only the presence of the method is tested, not its answer, so a box that now answers zero is
    // remade as well.
    if (!can_display_view(box) || !x->v_component)
        return;
    jboxview_viewvisibilitychanged(box);
    qlong count = 0;
    atom *kept = nullptr;
    // With a count of 0 and a null pointer the call allocates the atoms, which belong to this
    // function until it frees them below. The copy has to be taken before the canvas drops the
    // box.
    object_attr_getvalueof(x, sym("selectedboxes"), &count, &kept);
    x->v_component->boxnotify_free(box);
    x->v_component->boxnotify_newobject(box);
    // Emptied first, so that the remade box takes its old place in order.
    object_attr_setvalueof(x, sym("selectedboxes"), 0, nullptr);
    object_attr_setvalueof(x, sym("selectedboxes"), count, kept);
    if (kept)
        sysmem_freeptr(kept);
    x->v_component->initBoundsAndVisibility();
}

using BoxHandler = void (PatcherComponent::*)(object *);

// Both parts are optional. The "varname_set" and "varname_unset" rows have neither, so those names
// are recognised and do nothing; the contained view rows have only the follow-up.
struct BoxEntry {
    const char *name;
    BoxHandler handler;                    // null: no canvas call
    void (*after)(patcherview *, object *); // the view's own work, or null
};

void after_zorder(patcherview *x, object *box) { object_notify(x, sym("boxnotify_zorder"), box); }

// Pastes the suffix onto the method name: BOX(rect) becomes &PatcherComponent::boxnotify_rect. The
// suffix need not equal the row's text, as "patching_rect" shows.
#define BOX(name) &PatcherComponent::boxnotify_##name
const BoxEntry k_box[] = {
    {"patching_rect", BOX(rect), moved},
    {"hidden", BOX(hidden), nullptr},
    {"varname_set", nullptr, nullptr},
    {"varname_unset", nullptr, nullptr},
    {"canhilite", BOX(canhilite), nullptr},
    {"background", BOX(background), nullptr},
    {"ignoreclick", BOX(ignoreclick), nullptr},
    {"newobject", BOX(newobject), after_newobject},
    {"free", BOX(free), after_free},
    {"freecontainedview", nullptr, freecontainedview},
    {"rebuildcontainedview", nullptr, rebuildcontainedview},
    {"viewvisibilitychanged", nullptr, viewvisibilitychanged},
    {"redraw", BOX(redraw), nullptr},
    {"redrawcontents", BOX(redrawcontents), nullptr},
    {"color", BOX(color), nullptr},
    {"textmargins", BOX(textmargins), nullptr},
    {"grabfocus", BOX(grabfocus), nullptr},
    {"zorder", BOX(zorder), after_zorder},
    {"outline", BOX(outline), nullptr},
    {"inletoutlet", BOX(inletoutlet), nullptr},
    {"presentation_rect", BOX(presentation_rect), moved},
    {"presentation", BOX(presentation), nullptr},
    {"opaque", BOX(opaque), nullptr},
    {"useimagebuffer", BOX(useimagebuffer), nullptr},
    {"annotation", BOX(annotation), nullptr},
    {"textchanged", BOX(textchanged), nullptr},
    {"textcolor", BOX(textcolor), nullptr},
    {"readonly", BOX(readonly), nullptr},
    {"wordwrap", BOX(wordwrap), nullptr},
    {"useellipsis", BOX(useellipsis), nullptr},
    {"autoscroll", BOX(autoscroll), nullptr},
    {"wantsreturn", BOX(wantsreturn), nullptr},
    {"wantstab", BOX(wantstab), nullptr},
    {"showcaption", BOX(showcaption), nullptr},
    {"hidecaption", BOX(hidecaption), nullptr},
    {"editonclick", BOX(editonclick), nullptr},
};
#undef BOX

void box_notice(patcherview *x, symbol *name, object *box) {
    for (const BoxEntry &e : k_box)
        if (name == sym(e.name)) {
            if (e.handler && x->v_component)
                (x->v_component->*e.handler)(box);
            // Runs even when the view has no canvas, so a follow-up that uses v_component tests it
            // itself.
            if (e.after)
                e.after(x, box);
            return;
        }
}

// ---- the three typed notices ----

symbol *notice_name(qlong argc, atom *argv) {
    // Null for an empty list, a null array or a first atom that is not a symbol. The callers then
    // take no action beyond counting the notice.
    return argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

object *notice_object(qlong argc, atom *argv) {
    return argc > 1 ? static_cast<object *>(atom_getobj(argv + 1)) : nullptr;
}

void *patchernotify(patcherview *x, symbol *, qlong argc, atom *argv) {
    // Counted before any check, so v_notices includes malformed and unknown notices.
    x->v_notices++;
    if (symbol *name = notice_name(argc, argv))
        patcher_notice(x, name);
    return nullptr;
}

void *linenotify(patcherview *x, symbol *, qlong argc, atom *argv) {
    x->v_notices++;
    symbol *name = notice_name(argc, argv);
    if (argc >= 2 && name)
        line_notice(x, name, notice_object(argc, argv));
    return nullptr;
}

void *boxnotify(patcherview *x, symbol *, qlong argc, atom *argv) {
    x->v_notices++;
    symbol *name = notice_name(argc, argv);
    object *box = notice_object(argc, argv);
    if (argc >= 2 && name && box)
        box_notice(x, name, box);
    return nullptr;
}

// ---- "notify" from the objects the view listens to ----

void frame_timers(patcherview *x) {
    auto update = qor::view_hooks().frame_update_toolbar_timers;
    if (!update)
        return;
    // A view without a frame of its own borrows the one of the root view, which its window names
    // in "assoc".
    juce::Component *frame = x->v_frame;
    if (!frame && x->v_window) {
        auto *root = static_cast<patcherview *>(object_attr_getobj(x->v_window, sym("assoc")));
        // The class name is checked before v_frame is read, because "assoc" could hold an object
        // of another class and the cast above checks nothing.
        if (root && root != x && object_classname(root) == sym("patcherview"))
            frame = root->v_frame;
    }
    if (frame)
        update(frame);
}

// The console's badge: rows shown or not follow every change; an error
// once seen stays for the life of the view.
void console_updated(patcherview *x, qlong d) {
    const char hasrows = d != 0;
    if (x->v_consolehasrows == hasrows)
        return;
    x->v_consolehasrows = hasrows;
    if (d && !x->v_consoleerror)
        x->v_consoleerror = d == -1;
    patcherview_commandupdate_schedule(x);
}

void *view_notify(patcherview *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        if (!sender)
            return nullptr;
        // The owned flag is cleared along with the pointer, so that the view does not later try to
        // free a window that is already going.
        if (sender == x->v_window) {
            x->v_window = nullptr;
            x->v_windowowned = 0;
        }
        if (sender == x->v_explorertarget)
            x->v_explorertarget = nullptr;
        // Done for each sender being freed, whether or not one of the fields above pointed to it.
        object_detach_byptr(x, sender);
    } else if (msg == sym("begintransaction") || msg == sym("endtransaction")) {
        frame_timers(x);
        // Both ends of a transaction refresh the toolbar timers, but the commands are refreshed
        // only when it is over.
        if (msg == sym("endtransaction"))
            patcherview_commandupdate_schedule(x);
    } else if (msg == sym("attr_modified") && data) {
        // For this message the data is the attribute object, which is asked for its name. Only the
        // two selection attributes matter here.
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name == sym("selectedboxes") || name == sym("selectedlines"))
            patcherview_commandupdate_schedule(x);
    } else if (msg == sym("qorwindow_updated")) {
        // The data of this message is a number carried in the pointer, not an address, so it must
        // not be dereferenced.
        console_updated(x, reinterpret_cast<qlong>(data));
    }
    return nullptr;
}

} // namespace

namespace qor {

void patcherview_notify_initclass(qorclass *c) {
    // The three notices arrive as atom lists. "notify" below takes raw pointers, so it is
    // registered as a message that a patch cannot send.
    class_addmethod(c, as_method(boxnotify), "boxnotify", ATOM_GIMME, 0);
    class_addmethod(c, as_method(linenotify), "linenotify", ATOM_GIMME, 0);
    class_addmethod(c, as_method(patchernotify), "patchernotify", ATOM_GIMME, 0);
    class_addmethod(c, as_method(view_notify), "notify", ATOM_CANT, 0);
}

} // namespace qor
