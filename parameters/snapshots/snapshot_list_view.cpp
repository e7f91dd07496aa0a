/*
** parameters/snapshots/snapshot_list_view.cpp
** The snapshot list view box ("snapshotlistview"): its attributes, the
** component it hands each new view, and the list messages it passes on
** to its window.
*/
#include "parameters/snapshots/snapshot_list_view_component.h"
#include "parameters/snapshots/snapshot_window.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

// Keeps a box and its JUCE list component in step, and relays list commands to the window that
// owns the box. The component is made in view_newpatcherview and deleted with the view or the box,
// so the other code has to cope without one. Setters for the reference object, selection and
// edited row store the value in the box first and then update the component if it exists. The box
// attaches itself to its reference object and lets go of it when that object reports "free".
// Commands leave through pass, as messages to x->owner.
constexpr qlong kBoxFlags = JBOX_HILITE | JBOX_GROWBOTH | JBOX_NODRAWBOX;
constexpr qlong kClassBoxFlags = 0x142000;

// Null until make_class has finished; view_new allocates from it, so snapshotlistview_initclass
// has to run first.
qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

qor::SnapshotListViewComponent *component_of(t_snapshotlistview *x) { return x ? x->component : nullptr; }

void *view_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<t_snapshotlistview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // -1 means no row, since 0 is the first one. These defaults must come before
    // attr_dictionary_process, which may replace them with values from the dictionary.
    x->selectedsnapshot = -1;
    x->rowtoedit = -1;
    x->draggedrow = -1;
    x->insertionindex = -1;
    x->lastselectedrow = -1;
    // The default rectangle is set only when the dictionary brings none, so a stored position is
    // kept.
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 100, 100};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// The order matters: the box detaches while refobject is still known, and the component, which
// holds a pointer to the box, goes before the box's own parts are freed.
void view_free(t_snapshotlistview *x) {
    if (x->refobject)
        object_detach_byptr(x, x->refobject);
    delete x->component;
    x->component = nullptr;
    jbox_free(&x->b);
}

void *view_notify(t_snapshotlistview *x, symbol *s, symbol *msg, void *sender, void *data) {
    // The pointer is cleared without detaching, as the sender is being freed. Without this, later
    // refreshes and moves would use a dead object. Other notifications go on to jbox_notify.
    if (sender && sender == x->refobject && msg == sym("free")) {
        x->refobject = nullptr;
        qor::snapshotlistview_refresh(x);
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void view_newpatcherview(t_snapshotlistview *x, object *view) {
    // A box has one component at a time, so a new view replaces that of an earlier one.
    delete x->component;
    x->component = new (std::nothrow) qor::SnapshotListViewComponent(x);
    if (!x->component)
        return;
    x->component->setVisible(true);
    // The view is given the component before the refresh fills the list.
    object_method(view, sym("setcontainedcomponent"), x, x->component);
    qor::snapshotlistview_refresh(x);
}

void view_freepatcherview(t_snapshotlistview *x, object *) {
    delete x->component;
    x->component = nullptr;
}

// Registered for both visibility messages, so that they are accepted without any effect.
void view_nothing(t_snapshotlistview *, object *) {}

void pass(t_snapshotlistview *x, const char *message) { qor::snapshotlistview_tellwindow(x, message); }

void view_doubleclicked(t_snapshotlistview *x) { pass(x, "doubleclicked"); }
void view_deleteselected(t_snapshotlistview *x) { pass(x, "deleteselectedsnapshot"); }
// The name sent on can differ from the one received: "snapshotselected" leaves as
// "snapshotwindowsnapshot".
void view_snapshotselected(t_snapshotlistview *x) { pass(x, "snapshotwindowsnapshot"); }
void view_addsnapshot(t_snapshotlistview *x) { pass(x, "snapshotwindowaddsnapshot"); }
void view_renameselected(t_snapshotlistview *x) { pass(x, "snapshotwindoweditsnapshot"); }
void view_toggleembed(t_snapshotlistview *x) { pass(x, "snapshotwindowtoggleembedsnapshot"); }

// The box and its JUCE component are redrawn by separate calls, and the component may be absent.
void focus(t_snapshotlistview *x, char on) {
    x->focused = on;
    jbox_redraw(&x->b);
    if (x->component)
        x->component->repaint();
}
void view_focusgained(t_snapshotlistview *x) { focus(x, 1); }
void view_focuslost(t_snapshotlistview *x) { focus(x, 0); }

// Anything but an object atom, including no argument at all, counts as null and so releases the
// present reference object.
qerr set_refobject(t_snapshotlistview *x, object *, qlong argc, atom *argv) {
    qor::snapshotlistview_setrefobject(x, argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                                              ? static_cast<object *>(atom_getobj(argv))
                                              : nullptr);
    return QERR_NONE;
}

qerr set_rowtoedit(t_snapshotlistview *x, object *, qlong argc, atom *argv) {
    qor::snapshotlistview_setrowtoedit(x, argc > 0 && argv ? atom_getlong(argv) : -1);
    return QERR_NONE;
}

// A missing argument becomes -1, which clears the selection.
qerr set_selected(t_snapshotlistview *x, object *, qlong argc, atom *argv) {
    qor::snapshotlistview_select(x, argc > 0 && argv ? atom_getlong(argv) : -1);
    return QERR_NONE;
}

qerr get_selected(t_snapshotlistview *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return QERR_GENERIC;
    // While a component exists its list box is asked, because the selection can change there
    // without the field following: mouseUp in the component selects a row and leaves
    // selectedsnapshot alone. The field answers only when there is no component.
    atom_setlong(*argv, x->component ? x->component->getListBox().getSelectedSnapshot() : x->selectedsnapshot);
    return QERR_NONE;
}

void make_class() {
    qorclass *c = class_new("snapshotlistview", qor::as_method(view_new), qor::as_method(view_free),
                            sizeof(t_snapshotlistview), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // view_new takes its arguments as one dictionary and gives up without it, so the class must be
    // marked this way.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(view_notify)},
        {"newpatcherview", qor::as_method(view_newpatcherview)},
        {"freepatcherview", qor::as_method(view_freepatcherview)},
        {"patcherview_vis", qor::as_method(view_nothing)},
        {"patcherview_invis", qor::as_method(view_nothing)},
        {"doubleclicked", qor::as_method(view_doubleclicked)},
        {"deleteselectedsnapshot", qor::as_method(view_deleteselected)},
        {"snapshotselected", qor::as_method(view_snapshotselected)},
        {"addsnapshot", qor::as_method(view_addsnapshot)},
        {"renameselectedsnapshot", qor::as_method(view_renameselected)},
        {"toggleembedsnapshot", qor::as_method(view_toggleembed)},
        {"focusgained", qor::as_method(view_focusgained)},
        {"focuslost", qor::as_method(view_focuslost)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // Attributes whose change needs more than a stored value pass their own setter. refobject, for
    // one, has to move the attachment along with the pointer.
    auto add = [c](const char *name, const char *type, size_t offset, method get = nullptr,
                   method set = nullptr) {
        class_addattr(c, attr_offset_new(sym(name), sym(type), 0, get, set, static_cast<qlong>(offset)));
    };
    add("fontname", "symbol", offsetof(t_snapshotlistview, fontname));
    add("scrollpos", "float64", offsetof(t_snapshotlistview, scrollpos));
    add("refobject", "object", offsetof(t_snapshotlistview, refobject), nullptr, qor::as_method(set_refobject));
    add("owner", "object", offsetof(t_snapshotlistview, owner));
    add("focused", "char", offsetof(t_snapshotlistview, focused));
    add("selectedsnapshot", "long", offsetof(t_snapshotlistview, selectedsnapshot), qor::as_method(get_selected),
        qor::as_method(set_selected));
    add("rowtoedit", "long", offsetof(t_snapshotlistview, rowtoedit), nullptr, qor::as_method(set_rowtoedit));
    add("draggedrow", "long", offsetof(t_snapshotlistview, draggedrow));
    add("insertionindex", "long", offsetof(t_snapshotlistview, insertionindex));
    add("lastselectedrow", "long", offsetof(t_snapshotlistview, lastselectedrow));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

namespace qor {

// Repeated or simultaneous calls still build and register the class once.
void snapshotlistview_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

// Without a component this does nothing, and nothing is lost: view_newpatcherview refreshes each
// component it creates.
void snapshotlistview_refresh(t_snapshotlistview *x) {
    if (x && x->component)
        x->component->updateList();
}

void snapshotlistview_setrefobject(t_snapshotlistview *x, object *owner) {
    if (!x)
        return;
    // Setting the same object again must not attach twice, so only the refresh runs. For a new
    // one, the old object is detached before its pointer is overwritten.
    if (x->refobject != owner) {
        if (x->refobject)
            object_detach_byptr(x, x->refobject);
        x->refobject = owner;
        if (owner)
            object_attach_byptr(x, owner);
    }
    snapshotlistview_refresh(x);
}

void snapshotlistview_setrowtoedit(t_snapshotlistview *x, qlong row) {
    if (!x)
        return;
    x->rowtoedit = row;
    snapshotlistview_refresh(x);
}

void snapshotlistview_select(t_snapshotlistview *x, qlong row) {
    if (!x)
        return;
    x->selectedsnapshot = row;
    if (SnapshotListViewComponent *c = component_of(x)) {
        SnapshotListBox &list = c->getListBox();
        // A negative row deselects. Otherwise flatRow turns the snapshot index into the list box's
        // own row number, which need not be the same.
        if (row < 0)
            list.deselectAllRows();
        else
            list.selectRow(list.flatRow(int(row)));
        c->repaint();
    }
}

void snapshotlistview_tellwindow(t_snapshotlistview *x, const char *message) {
    if (!x)
        return;
    if (x->owner)
        object_method(x->owner, gensym(message));
    // Repainting after the message lets the list show what the window changed in response.
    if (x->component)
        x->component->repaint();
}

} // namespace qor
