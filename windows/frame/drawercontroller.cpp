/*
** windows/frame/drawercontroller.cpp
** The drawer controller's class: creation, freeing, what it hears of the
** objects it is attached to, and its attributes.
*/
#include "windows/frame/drawercontroller.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>

// Registers the class behind each window's drawer and manages what a controller holds on to. A
// controller attaches to its owner view when made and to whichever view is set as active, so that
// their "free" notices reach the notify method, which drops the pointer. Width and tabs are
// computed when asked for: the width from the owner view or the global preference, the tabs from
// the patcher's associated object or the translated titles. Registration must come before any
// controller is made, and drawercontroller_new sees to that itself.
qorclass *s_drawercontroller_class = nullptr;
symbol *s_drawercontroller_titles[DRAWER_TAB_COUNT] = {};

namespace {

using qor::as_method;

symbol *sym(const char *name) { return gensym(name); }

// Takes the field by reference so that it is null afterwards and a second call does nothing.
void close_view(object *&view) {
    if (view)
        object_method(view, sym("close"));
    view = nullptr;
}

// The old view is detached before the new one is attached. When attaching fails the field goes
// back to null, since a view that cannot send its "free" here must not be remembered. Setting the
// view already held changes nothing, which keeps a single attachment.
void set_activeview(t_drawercontroller *x, object *view) {
    if (view == x->d_activeview)
        return;
    if (x->d_activeview)
        object_detach_byptr(x, x->d_activeview);
    x->d_activeview = view;
    if (view && object_attach_byptr_register(x, view, sym("nobox")) != QERR_NONE)
        x->d_activeview = nullptr;
}

// No argument, or one that is not an object, clears the active view and still counts as success.
qerr activeview_set(t_drawercontroller *x, object *, qlong argc, atom *argv) {
    object *view = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                       ? static_cast<object *>(atom_getobj(argv))
                       : nullptr;
    set_activeview(x, view);
    return QERR_NONE;
}

// Zero means that the view has no width of its own, or that there is no owner.
qlong owner_width(t_drawercontroller *x) {
    return x->d_owner ? object_attr_getlong(x->d_owner, sym("drawerwidth")) : 0;
}

// An owner width of 250 is answered as 250; an owner width of 0 gives the global preference,
// initially 400. The d_drawerwidth field plays no part.
qerr drawerwidth_get(t_drawercontroller *x, object *, qlong *argc, atom **argv) {
    const qlong own = owner_width(x);
    return qor::attr_answer_long(argc, argv, own ? own : s_drawercontroller_width);
}

// A view with a width of its own keeps it: the global width is for the
// views that have none.
qerr drawerwidth_set(t_drawercontroller *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    if (owner_width(x) == 0)
        s_drawercontroller_width = atom_getlong(argv);
    return QERR_NONE;
}

object *patcher_assoc(t_drawercontroller *x) {
    object *patcher = x->d_owner ? static_cast<object *>(object_attr_getobj(x->d_owner, sym("patcher")))
                                 : nullptr;
    object *assoc = nullptr;
    // The method is looked up first because not every patcher has to answer it; the object comes
    // back through the out pointer, which stays null otherwise.
    if (patcher && my_object_getmethod(patcher, sym("getassoc")))
        object_method(patcher, sym("getassoc"), &assoc);
    return assoc;
}

qerr answer_atoms(qlong *argc, atom **argv, qlong n, const atom *values) {
    // Room is secured before anything is written, so on failure neither the atoms nor the count is
    // touched here.
    if (qor::attr_room(argc, argv, n) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; i++)
        (*argv)[i] = values[i];
    *argc = n;
    return QERR_NONE;
}

// An associated object may name the tabs.
qerr tabs_get(t_drawercontroller *x, object *, qlong *argc, atom **argv) {
    object *assoc = patcher_assoc(x);
    qlong n = 0;
    atom *tabs = nullptr;
    // The count and pointer start empty, so the atoms come back in memory that this method must
    // free. They are copied into the caller's array first, and freed whether or not the copy
    // succeeded.
    if (assoc && object_attr_get(assoc, sym("drawertabs")) &&
        object_attr_getvalueof(assoc, sym("drawertabs"), &n, &tabs) == QERR_NONE && tabs) {
        const qerr err = answer_atoms(argc, argv, n, tabs);
        sysmem_freeptr(tabs);
        return err;
    }
    if (tabs)
        sysmem_freeptr(tabs);
    atom titles[DRAWER_TAB_COUNT];
    for (int i = 0; i < DRAWER_TAB_COUNT; i++)
        atom_setsym(titles + i, s_drawercontroller_titles[i]);
    return answer_atoms(argc, argv, DRAWER_TAB_COUNT, titles);
}

qerr refuse(t_drawercontroller *, object *, qlong, atom *) { return QERR_GENERIC; }

void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method getter,
              method setter, qlong flags = 0) {
    object *attr = attr_offset_new(sym(name), sym(type), flags, getter, setter, qlong(offset));
    // An attribute the class did not accept still belongs to this code and is freed here.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

void fill_titles() {
    static const char *const titles[DRAWER_TAB_COUNT] = {
        "Inspector", "Reference", "Qor", "Lessons", "Snapshots", "Mappings", "Search"};
    for (int i = 0; i < DRAWER_TAB_COUNT; i++)
        s_drawercontroller_titles[i] = gensym_tr(titles[i]);
}

void *drawercontroller_make(object *view) {
    auto *x = static_cast<t_drawercontroller *>(object_alloc(s_drawercontroller_class));
    if (!x)
        return nullptr;
    x->d_activeviewname = sym("");
    // The owner is recorded only once attached; a controller whose view is null or cannot be
    // attached is still returned, without an owner.
    if (view && object_attach_byptr_register(x, view, sym("nobox")) == QERR_NONE)
        x->d_owner = view;
    return x;
}

} // namespace

extern "C" {

void drawercontroller_initclass(void) {
    if (s_drawercontroller_class)
        return;
    fill_titles();
    qorclass *c = class_new("drawercontroller", as_method(drawercontroller_make),
                            as_method(drawercontroller_free), sizeof(t_drawercontroller), nullptr,
                            ATOM_CANT, 0);
    // The global class pointer is still null here, so a later call tries the registration again.
    if (!c)
        return;
    class_addmethod(c, as_method(drawercontroller_notify), "notify", ATOM_CANT, 0);
    add_attr(c, "activeview", "object", offsetof(t_drawercontroller, d_activeview), nullptr,
             as_method(activeview_set));
    add_attr(c, "activeviewname", "symbol", offsetof(t_drawercontroller, d_activeviewname),
             nullptr, nullptr);
    add_attr(c, "drawerwidth", "long", offsetof(t_drawercontroller, d_drawerwidth),
             as_method(drawerwidth_get), as_method(drawerwidth_set));
    add_attr(c, "tabs", "symbol", 0, as_method(tabs_get), as_method(refuse), ATTR_FLAG_NOSET);
    class_register(sym("nobox"), c);
    s_drawercontroller_class = c;
    drawercontroller_initpreferences();
}

object *drawercontroller_new(object *view) {
    drawercontroller_initclass();
    if (!s_drawercontroller_class)
        return nullptr;
    drawercontroller_initpreferences(); // the application object may be newer than the class
    return static_cast<object *>(object_new(sym("nobox"), sym("drawercontroller"), view));
}

// Both attachments are dropped before any view is closed, because the active view may be one of
// the views closed below. The info window's view is merely forgotten, as it is not closed here.
void drawercontroller_free(t_drawercontroller *x) {
    set_activeview(x, nullptr);
    if (x->d_owner)
        object_detach_byptr(x, x->d_owner);
    x->d_owner = nullptr;
    close_view(x->d_qorwindow);
    close_view(x->d_reference);
    close_view(x->d_mappings);
    close_view(x->d_search);
    x->d_inspector = nullptr;
}

void *drawercontroller_notify(t_drawercontroller *x, symbol *, symbol *message, void *sender,
                              void *) {
    // The null check matters: a null sender would otherwise equal an empty active view or owner
    // field and lead to a detach of nothing.
    if (message != sym("free") || !sender)
        return nullptr;
    if (sender == x->d_activeview) {
        object_detach_byptr(x, x->d_activeview);
        x->d_activeview = nullptr;
    } else if (sender == x->d_owner) {
        object_detach_byptr(x, x->d_owner);
        x->d_owner = nullptr;
    }
    return nullptr;
}

} // extern "C"
