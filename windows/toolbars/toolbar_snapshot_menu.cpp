/*
** windows/toolbars/toolbar_snapshot_menu.cpp
** The snapshot menu box ("toolbarsnapshotmenu"): a box whose component,
** placed by each view that shows it, lists the snapshots of a snapshot
** object and offers "New...". Choosing restores a snapshot or adds one
** under a proposed name. Main thread only.
*/
#include "windows/toolbars/toolbar_snapshot_menu.h"

#include "windows/toolbars/toolbar_menus.h"

#include "core/classes/class_record.h"
#include "files/translation/translation_string.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

// Lists the snapshots of an attached object in a menu and turns the chosen value back into a
// message to that object. The list is built anew when a component is made, when the object is set
// and when it reports a changed list. A choice passes from the component to the box's itemselected
// method, where the value is either a snapshot index or the marker for a new snapshot. The box
// keeps one component at a time, made and deleted as views come and go, and works without one in
// between.
symbol *sym(const char *s) { return gensym(s); }

constexpr qlong kBoxFlags = 67;
// Indices 0 to 9999 are listed and accepted. Filling the menu and acting on a choice share this
// limit, so that an item on show can also be restored.
constexpr qlong kMostSnapshots = 10000;

qorclass *s_box = nullptr;

class ToolbarSnapshotMenuComponent;

struct t_toolbarsnapshotmenu {
    // Stays first, because the object is used both as a jbox and as this struct.
    jbox b;
    ToolbarSnapshotMenuComponent *component; /* owned */
    // The view the box is visible in and attached to; null while there is none.
    object *view;
    // A char, to match the type the "visible" attribute is registered with at this offset.
    char visible;
    object *snapshotobject;
};

// It draws nothing of its own: the box's look is the view's.
class ToolbarSnapshotMenuComponent : public juce::Component, public BasicMenu {
public:
    ToolbarSnapshotMenuComponent(t_toolbarsnapshotmenu *x, object *view) : BasicMenu(this, nullptr, view), x_(x) {
        setTriangleMode(2);
        setTextX(1);
    }
    void mouseDown(const juce::MouseEvent &e) override { mouseDownMenu(e); }
    // The menu keeps its values as doubles; this one goes back to an integer, the form
    // box_itemselected expects.
    void itemSelected() override {
        object_method(&x_->b.b_ob, sym("itemselected"), reinterpret_cast<void *>(qlong(getSelectedValue())));
    }

private:
    t_toolbarsnapshotmenu *x_;
};

// Replies come back pointer-sized, and the cast reads the integer out of them.
qlong ask_long(object *o, const char *message, void *arg = nullptr) {
    return reinterpret_cast<qlong>(object_method(o, sym(message), arg));
}

void fill(t_toolbarsnapshotmenu *x) {
    object *s = x->snapshotobject;
    if (!s)
        return;
    // Sent before the component is looked at, so the object refreshes its list even while no menu
    // is there to fill.
    object_method(s, sym("updatefilesnapshots"));
    ToolbarSnapshotMenuComponent *c = x->component;
    if (!c)
        return;
    const qlong count = ask_long(s, "getnumsnapshots");
    const qlong current = ask_long(s, "getcurrentsnapshot");
    c->clearMenu();
    for (qlong i = 0; i < count && i < kMostSnapshots; i++) {
        auto *name = static_cast<symbol *>(object_method(s, sym("getsnapshotname"), reinterpret_cast<void *>(i)));
        // The item's value is the snapshot's index, so a snapshot without a name still gets a
        // blank item and the others keep their numbers.
        c->addMenuItem(juce::String::fromUTF8(name ? name->name : ""), double(i));
    }
    c->setSelectedItemByValue(double(current));
    c->addMenuItem(String_tr("New..."), double(toolbar_snapshot_new_value));
}

void *box_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<t_toolbarsnapshotmenu *>(object_alloc(s_box));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // These fields are set before the dictionary is processed, because that can run the attribute
    // setters: set_snapshotobject would otherwise detach from whatever the memory held.
    x->component = nullptr;
    x->view = nullptr;
    x->visible = 1;
    x->snapshotobject = nullptr;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void box_free(t_toolbarsnapshotmenu *x) {
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->snapshotobject)
        object_detach_byptr(x, x->snapshotobject);
    // The component goes before the jbox part is freed, since it points back to this object.
    delete x->component;
    x->component = nullptr;
    jbox_free(&x->b);
}

// A repeated report of the view already held changes nothing, so it isn't attached twice.
void *box_patcherview_vis(t_toolbarsnapshotmenu *x, object *view) {
    if (view && view != x->view) {
        object_attach_byptr_register(x, view, sym("nobox"));
        x->view = view;
    }
    return nullptr;
}

// Other views are ignored; only the one held is let go.
void *box_patcherview_invis(t_toolbarsnapshotmenu *x, object *view) {
    if (view && view == x->view) {
        object_detach_byptr(x, view);
        x->view = nullptr;
    }
    return nullptr;
}

void *box_newpatcherview(t_toolbarsnapshotmenu *x, object *view) {
    // Any earlier component is deleted first, so the last view to ask is the one that shows the
    // menu.
    delete x->component;
    x->component = new ToolbarSnapshotMenuComponent(x, view);
    x->component->setAlwaysOnTop(true);
    x->component->setVisible(x->visible != 0);
    // The view is given the component to place, but the box goes on owning it and deletes it in
    // box_freepatcherview or box_free.
    object_method(view, sym("setcontainedcomponent"), x, x->component);
    // Comes last, as it returns early without a component to fill.
    fill(x);
    return nullptr;
}

void *box_freepatcherview(t_toolbarsnapshotmenu *x, object *) {
    delete x->component;
    x->component = nullptr;
    return nullptr;
}

void *box_itemselected(t_toolbarsnapshotmenu *x, qlong value) {
    object *s = x->snapshotobject;
    if (!s)
        return nullptr;
    if (value == toolbar_snapshot_new_value) {
        const qlong current = ask_long(s, "getcurrentsnapshot");
        auto *name = static_cast<symbol *>(object_method(s, sym("proposename"), reinterpret_cast<void *>(current)));
        atom a[2];
        // The count is also the first index after the last snapshot: with three snapshots at 0 to
        // 2 the message carries 3.
        atom_setlong(a, ask_long(s, "getnumsnapshots"));
        atom_setsym(a + 1, name ? name : sym(""));
        // The snapshot list takes an edit as undoable only in a context for
        // its own owner.
        eventcontext_begin(2, 772, s, nullptr);
        object_method_typed(s, sym("addsnapshot"), 2, a, nullptr);
        // Closes the context opened above; there is no return between the two, so they stay
        // paired.
        eventcontext_end();
    } else if (value >= 0 && value < kMostSnapshots) {
        atom a;
        atom_setlong(&a, value);
        object_method_typed(s, sym("restore"), 1, &a, nullptr);
    }
    return nullptr;
}

void *box_notify(t_toolbarsnapshotmenu *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("snapshotlistchanged") && sender == x->snapshotobject && x->component && x->view) {
        // The current snapshot is read before fill sends its update message, and selected again
        // once the menu is complete.
        const qlong current = ask_long(x->snapshotobject, "getcurrentsnapshot");
        fill(x);
        x->component->setSelectedItemByValue(double(current));
    } else if (msg == sym("free") && sender == x->view && x->view) {
        // Letting go of the dying view here keeps box_free from detaching from it later.
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
    // The jbox part gets every notification, including the ones handled above.
    return jbox_notify(&x->b, s, msg, sender, data);
}

qerr set_snapshotobject(t_toolbarsnapshotmenu *x, void *, qlong argc, atom *argv) {
    // No argument, or one that isn't an object, counts as null and leaves the box without a
    // snapshot object.
    object *next = argc > 0 && atom_gettype(argv) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    if (x->snapshotobject)
        object_detach_byptr(x, x->snapshotobject);
    x->snapshotobject = next;
    if (next)
        object_attach_byptr(x, next);
    fill(x);
    return QERR_NONE;
}

qerr set_visible(t_toolbarsnapshotmenu *x, void *, qlong argc, atom *argv) {
    // The value is kept even when no component exists, and box_newpatcherview applies it to the
    // next one. An empty argument list hides the menu.
    x->visible = argc > 0 && atom_getlong(argv) ? 1 : 0;
    if (x->view && x->component)
        x->component->setVisible(x->visible != 0);
    return QERR_NONE;
}

} // namespace

BasicMenu *toolbar_snapshot_menu_of(object *box) {
    // The class name is checked before the cast, which is valid only for this struct. The result
    // belongs to the box, and is null while it has no component.
    if (!box || !s_box || object_classname(box) != sym("toolbarsnapshotmenu"))
        return nullptr;
    return reinterpret_cast<t_toolbarsnapshotmenu *>(box)->component;
}

namespace qor {

void toolbar_snapshot_menu_initclass() {
    if (s_box)
        return;
    qorclass *c = class_new("toolbarsnapshotmenu", as_method(box_new), as_method(box_free),
                            sizeof(t_toolbarsnapshotmenu), nullptr, ATOM_GIMME, 0);
    // s_box is still null here, so a later call can try again.
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kBoxFlags);
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"patcherview_vis", as_method(box_patcherview_vis)},
        {"patcherview_invis", as_method(box_patcherview_invis)},
        {"newpatcherview", as_method(box_newpatcherview)},
        {"freepatcherview", as_method(box_freepatcherview)},
        {"itemselected", as_method(box_itemselected)},
        {"notify", as_method(box_notify)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("visible"), sym("char"), 0, nullptr, as_method(set_visible),
                                     offsetof(t_toolbarsnapshotmenu, visible)));
    class_addattr(c, attr_offset_new(sym("snapshotobject"), sym("object"), 0, nullptr,
                                     as_method(set_snapshotobject), offsetof(t_toolbarsnapshotmenu, snapshotobject)));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    // Set last, so the guard at the top counts the class as done only after it is registered.
    s_box = c;
}

} // namespace qor
