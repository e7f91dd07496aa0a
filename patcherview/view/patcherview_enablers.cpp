/*
** patcherview/view/patcherview_enablers.cpp
** Whether the view's commands may run now. The menu bar asks every item
** in one event, so the selection summary they read is filled at most once
** per event context; the edit enablers look first at an edited text, then
** at a focused box that interacts as if locked, then at the selection.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/selection_info.h"
#include "patcherview/components/box_component.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "boxes/base/box_record.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/application/interface/interface_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/attr.h"
#include "qor/clipboard.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>

namespace {

symbol *sym(const char *name) { return gensym(name); }
patcherview *record(object *view) { return reinterpret_cast<patcherview *>(view); }
// Views the raw storage in v_selinfo as the summary without filling it. Call
// patcherview_updateselectioninfo first, or the counts may belong to an earlier event.
const _pvselinfo &info_of(patcherview *x) {
    return *reinterpret_cast<const _pvselinfo *>(x->v_selinfo);
}

void settext(symbol *command, const char *text) {
    if (auto set = qor::view_hooks().command_settext)
        set(command, text);
}

void set_checked(symbol *command, qlong state) {
    if (auto set = qor::interface_hooks().jmenu_command_setstate)
        set(command, state);
}

// A true answer also proves that v_component is set, which callers rely on when they go on to use
// it. x itself must not be null.
bool editing_text(patcherview *x) {
    return x->v_component && x->v_component->getCurrentEditBox();
}

// The box of the focused box component, when it interacts as if locked.
object *focused_box(patcherview *x) {
    BoxComponent *c = x->v_component ? x->v_component->getFocusedChildBoxComponent() : nullptr;
    object *box = c ? c->getBox() : nullptr;
    if (!box)
        return nullptr;
    // In a locked view any focused box counts. In an unlocked one the box's object must answer
    // nonzero to "unlockedinteraction_continuousfocus"; otherwise the selection decides.
    if (x->v_locked)
        return box;
    return object_method(jbox_get_object(box), sym("unlockedinteraction_continuousfocus")) ? box
                                                                                             : nullptr;
}


} // namespace

extern "C" {

// Counts real fills, not requests: it stays the same when a summary is reused within one event.
qlong patcherview_selectioninfo_fills(object *view) {
    return view ? record(view)->v_selinfofills : 0;
}

// Three items asking during the event with serial 41 cause one fill, and the first question in
// event 42 causes the next. A selection changed in the middle of an event is therefore not seen by
// later questions in that same event.
void patcherview_updateselectioninfo(object *view) {
    patcherview *x = record(view);
    if (!x)
        return;
    eventcontext *context = eventcontext_get();
    const qlong serial = context ? context->serial : 0;
    // Outside any event (serial 0) nothing tells two questions apart, so
    // the summary is filled every time.
    if (serial && serial == x->v_selinfostamp)
        return;
    auto *info = reinterpret_cast<_pvselinfo *>(x->v_selinfo);
    // Without a component the summary is reset, so counts from an earlier selection do not linger.
    if (x->v_component)
        x->v_component->menu_selectioninfo(info);
    else
        *info = _pvselinfo{};
    x->v_selinfostamp = serial;
    x->v_selinfofills++;
}

// Needs a patcher whose "noedit" is off and a window of class "jwind". A view without a window
// answers 0.
qlong patcherview_canedit(object *view) {
    patcherview *x = record(view);
    if (!x || !x->v_patcher || jpatcher_get_noedit(x->v_patcher))
        return 0;
    return x->v_window && object_classname(x->v_window) == sym("jwind") ? 1 : 0;
}

qlong patcherview_texteditor_focused(object *view) {
    patcherview *x = record(view);
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    // A text editor inside a TextfieldComponent is left out, so only foreign editors count here.
    // The focus test does not use the view and works even when it is null.
    if (focused && dynamic_cast<juce::TextEditor *>(focused) &&
        !focused->findParentComponentOfClass<TextfieldComponent>())
        return 1;
    return x && x->v_component && x->v_component->isCurrentlyBlockedByAnotherModalComponent() ? 1
                                                                                                : 0;
}

// The return value is final only when *handled is 1. When it is 0, the caller goes on to look at
// the selection.
qlong patcherview_focusedbox_menu_enable(object *view, symbol *item, qlong *handled) {
    patcherview *x = record(view);
    qlong dummy = 0;
    // A caller that does not want the flag may pass null; the local stands in so that the writes
    // below need no test.
    if (!handled)
        handled = &dummy;
    *handled = 0;
    if (!x)
        return 0;
    if (object *box = focused_box(x)) {
        *handled = 1;
        if (!item)
            return 0;
        object *o = jbox_get_object(box);
        // The object's own "menuitem_enable" has the first say. Without it, the item is enabled if
        // the object has a method of the item's name, such as "bcopy".
        if (my_object_getmethod(o, sym("menuitem_enable")))
            return reinterpret_cast<qlong>(object_method(o, sym("menuitem_enable"), item));
        return my_object_getmethod(o, item) ? 1 : 0;
    }
    // A locked view with no focused box is also a final answer, 0, which keeps the caller from
    // enabling an edit on the selection.
    if (x->v_locked)
        *handled = 1;
    return 0;
}

qlong patcherview_referenceitem_enable(object *view, symbol *name, symbol *label) {
    patcherview *x = record(view);
    const char *text = label ? label->name : "";
    if (!x || !x->v_component) {
        settext(name, text);
        return 0;
    }
    patcherview_updateselectioninfo(view);
    if (info_of(x).boxcount == 1) {
        std::vector<object *> boxes = x->v_component->getSelectedBoxes();
        // The count comes from the summary, which may have been filled earlier in the event, while
        // this list is current. It can be empty even though the count says 1, and both names then
        // stay empty.
        object *box = boxes.empty() ? nullptr : boxes.front();
        char help[512] = "", second[512] = "";
        symbol *ns = object_attr_getsym(x->v_patcher, sym("classnamespace"));
        if (box)
            jbox_get_helpname_for_namespace(box, ns ? ns : sym("box"), help, second, 512);
        if (jpatcher_is_box_namespace(x->v_patcher) || name == sym("reference")) {
            // The second name wins when there is one. With help "button", no second name and the
            // label "Reference", the item reads "Open button Reference". With both names empty it
            // reads "Reference for Selected Object".
            const char *chosen = *second ? second : help;
            char item[1200];
            if (*chosen)
                std::snprintf(item, sizeof item, "%s %s %s", str_tr("Open"), chosen, text);
            else
                std::snprintf(item, sizeof item, str_tr("%s for Selected Object"), text);
            settext(name, item);
            return 1;
        }
        settext(name, text);
        return 0;
    }
    if (!editing_text(x))
        return 1;
    settext(name, text);
    return 0;
}

// The early exits leave the check mark and *activeout as they were. *activeout is written only
// when the tab is showing, so the caller must set it to 0 beforehand.
qlong patcherview_sidebartab_enable(object *view, symbol *name, symbol *tabname,
                                    qlong needselection, qlong *activeout, qlong setstate,
                                    qlong neededit) {
    patcherview *x = record(view);
    if (!x)
        return 0;
    patcherview *root = qor::patcherview_rootview(x);
    if (!root->v_frame || !x->v_window || !object_attr_getlong(x->v_window, sym("hasgrow")))
        return 0;
    auto open = qor::view_hooks().frame_drawer_is_open;
    const bool drawer_open = open && open(root->v_frame);
    symbol *active = sym("");
    if (drawer_open && root->v_drawercontroller)
        if (symbol *s = object_attr_getsym(root->v_drawercontroller, sym("activeviewname")))
            active = s;
    qlong state = 1;
    // The box count itself serves as the answer: 0 disables the item and any other count enables
    // it.
    if (needselection) {
        patcherview_updateselectioninfo(view);
        state = info_of(x).boxcount;
    }
    if (neededit && !patcherview_canedit(view))
        return 0;
    // A tab that is showing stays enabled even with nothing selected, so its command remains
    // available while the tab is up.
    if (drawer_open && tabname == active) {
        if (setstate)
            set_checked(name, state);
        if (activeout)
            *activeout = 1;
        return 1;
    }
    if (setstate)
        set_checked(name, 0);
    return state;
}

} // extern "C"

namespace qor {

// The order matters: a foreign text editor refuses, then an edited box text answers, then a
// focused box, and only then the selected boxes. The last answer is a count, not just 0 or 1.
qlong patcherview_copy_enable(object *view, symbol *name) {
    patcherview *x = record(view);
    if (patcherview_texteditor_focused(view))
        return 0;
    if (editing_text(x))
        return x->v_component->getCurrentEditBox()->canCutOrCopyTextEditing() ? 1 : 0;
    // Boxes know these commands as "bcopy" and "bcut". Any other name gives a null item, which a
    // focused box answers with 0.
    symbol *item = name == sym("copy") ? sym("bcopy") : name == sym("cut") ? sym("bcut") : nullptr;
    qlong handled = 0;
    const qlong answer = patcherview_focusedbox_menu_enable(view, item, &handled);
    if (handled)
        return answer;
    return x->v_component ? x->v_component->boxselectcount() : 0;
}

// Refused while g_msg_debug_intraceloop is set. Copy, which removes nothing, has no such test.
qlong patcherview_cut_enable(object *view, symbol *name) {
    if (g_msg_debug_intraceloop)
        return 0;
    return patcherview_copy_enable(view, name);
}

qlong patcherview_paste_enable(object *view, symbol *) {
    patcherview *x = record(view);
    if (patcherview_texteditor_focused(view))
        return 0;
    const qlong types = jclipboard_datatypes();
    // An edited text needs bit 1 without bit 4, while the patcher further down needs bit 2 or bit
    // 4. So types 1 pastes only into text, 5 only into the patcher, and 3 into either.
    if (editing_text(x))
        return (types & 1) && !(types & 4) ? 1 : 0;
    qlong handled = 0;
    const qlong answer = patcherview_focusedbox_menu_enable(view, sym("bpaste"), &handled);
    if (handled)
        return answer;
    return (types & 2) || (types & 4) ? 1 : 0;
}

qlong patcherview_clear_enable(object *view, symbol *) {
    patcherview *x = record(view);
    if (g_msg_debug_intraceloop)
        return 0;
    if (editing_text(x))
        return 1;
    qlong handled = 0;
    const qlong answer = patcherview_focusedbox_menu_enable(view, sym("bclear"), &handled);
    if (handled)
        return answer;
    // Selected lines count as well as boxes, so a lone patch line can be cleared although it
    // cannot be copied.
    return x->v_component &&
                   (x->v_component->boxselectcount() || x->v_component->lineselectcount())
               ? 1
               : 0;
}

// An edited text always enables this, whereas copy would ask whether its text can be copied.
// Otherwise copy's rules apply.
qlong patcherview_dup_enable(object *view, symbol *name) {
    if (editing_text(record(view)))
        return 1;
    return patcherview_copy_enable(view, name);
}

qlong patcherview_transform_enable(object *view, symbol *name) {
    patcherview *x = record(view);
    if (!x->v_component)
        return 0;
    patcherview_updateselectioninfo(view);
    const InterfaceHooks &h = interface_hooks();
    // At least one box must be selected and the summary must report a single class. The item's
    // menu is then invalidated; in the other case its old entries are cleared, so they do not
    // outlast the selection.
    if (info_of(x).boxcount >= 1 && info_of(x).oneclass) {
        if (h.jmenu_command_invalidate)
            h.jmenu_command_invalidate(name, nullptr, view);
        return 1;
    }
    if (auto clear = view_hooks().command_clearenums)
        clear(name);
    return 0;
}

qlong patcherview_mappingstab_enable(object *view, symbol *name) {
    patcherview *x = record(view);
    object *holder = x->v_patcher ? jpatcher_get_hubholder(x->v_patcher) : nullptr;
    void *hub = nullptr;
    // The tab is offered only if the patcher has a hub holder with a non-null "_parameter_hub"
    // stored on it.
    if (!holder || object_obex_lookup(holder, sym("_parameter_hub"), &hub) != QERR_NONE || !hub)
        return 0;
    return patcherview_sidebartab_enable(view, name, sym(str_tr("Mappings")), 0, nullptr, 1, 0);
}

// The tab name is translated before the comparison, because the controller's "activeviewname" is
// set to translated text as well.
qlong patcherview_snapshotstab_enable(object *view, symbol *name) {
    return patcherview_sidebartab_enable(view, name, sym(str_tr("Snapshots")), 0, nullptr, 1, 0);
}

qlong patcherview_searchtab_enable(object *view, symbol *name) {
    return patcherview_sidebartab_enable(view, name, sym(str_tr("Search")), 0, nullptr, 1, 0);
}

qlong patcherview_referencetab_enable(object *view, symbol *name) {
    return patcherview_sidebartab_enable(view, name, sym(str_tr("Reference")), 0, nullptr, 1, 0);
}

} // namespace qor

extern "C" {

// Reads none of its arguments, so it answers 1 even for a null view.
qlong patcherview_donothing_enabler(object *, symbol *, void *, void *, void *) { return 1; }

qlong patcherview_always_enable(object *, symbol *) { return 1; }

} // extern "C"
