/*
** patcherview/overlays/magnifier.cpp
** The magnifier object: made on the first toggle and kept until quit. It
** attaches to the view it magnifies and to the lens's floating view, and
** its "notify" keeps their lock, presentation and selections in step,
** one way at a time: a copy's own notice is not copied back.
*/
#include "patcherview/overlays/magnifier.h"

#include "patcherview/overlays/patcher_magnifier_component.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Runs one shared magnifier object that ties a magnified view to its floating copy. The toggle
// makes the class, then the instance, and hands over to the component. Setting either view
// attribute attaches the object to that view, whose notices then reach magnifier_notify; this
// copies a synced attribute to the other view or has the component free the floating one. Freeing
// the instance deletes the component and detaches from both views.
qorclass *g_class = nullptr;
t_magnifier *g_magnifier = nullptr;
// Set while one view's change is copied to the other.
bool g_copying = false;

symbol *s(const char *name) { return gensym(name); }

const char *const kSynced[] = {"presentation", "locked", "selectedboxes", "selectedlines"};

// Both attribute setters and magnifier_free change a slot through here, so attachments match what
// the slots hold. Setting the same view again returns early and does not attach twice.
void set_view(t_magnifier *x, object **slot, object *view) {
    if (*slot == view)
        return;
    if (*slot)
        object_detach_byptr(x, *slot);
    *slot = view;
    if (view)
        object_attach_byptr(x, view);
}

qerr set_patcherview(t_magnifier *x, object *, qlong argc, atom *argv) {
    // An empty atom list counts as null, so it clears the slot and detaches.
    set_view(x, &x->m_patcherview, argc ? static_cast<object *>(atom_getobj(argv)) : nullptr);
    return QERR_NONE;
}

qerr set_floatingpatcherview(t_magnifier *x, object *, qlong argc, atom *argv) {
    set_view(x, &x->m_floatingpatcherview,
             argc ? static_cast<object *>(atom_getobj(argv)) : nullptr);
    return QERR_NONE;
}

void let_go(t_magnifier *x, bool floating_freed = false) {
    // The component is null once magnifier_free has deleted it, and a notice arriving after that
    // does nothing here.
    if (x->m_component)
        x->m_component->freeFloatingView(floating_freed);
}

void copy_attribute(t_magnifier *x, object *from, symbol *name) {
    // The sender picks the direction: a change in m_patcherview goes to the floating view, any
    // other goes back.
    object *to = from == x->m_patcherview ? x->m_floatingpatcherview : x->m_patcherview;
    if (!x->m_patcherview || !x->m_floatingpatcherview)
        return;
    qor::magnifier_copy_attribute(from, to, name);
}

void magnifier_notify(t_magnifier *x, symbol *, symbol *msg, object *sender, object *data) {
    if (sender != x->m_patcherview && sender != x->m_floatingpatcherview)
        return;
    if (msg == s("free")) {
        // The flag tells the component that the floating view is itself being freed, as opposed to
        // the magnified one.
        let_go(x, sender == x->m_floatingpatcherview);
        return;
    }
    if (msg != s("attr_modified") || !data)
        return;
    auto *name = static_cast<symbol *>(object_method(data, s("getname")));
    if (!name)
        return;
    // Any change of "visible" on the magnified view lets go, whatever the new value; the floating
    // view's own is ignored.
    if (sender == x->m_patcherview && name == s("visible")) {
        let_go(x);
        return;
    }
    for (const char *synced : kSynced)
        if (name == s(synced)) {
            copy_attribute(x, sender, name);
            return;
        }
}

void *magnifier_new() {
    auto *x = static_cast<t_magnifier *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->m_patcherview = x->m_floatingpatcherview = nullptr;
    x->m_component = new PatcherMagnifierComponent(&x->m_ob);
    return x;
}

void magnifier_free(t_magnifier *x) {
    delete x->m_component;
    x->m_component = nullptr;
    // Detaching here keeps a view that lives on from notifying a freed object.
    set_view(x, &x->m_patcherview, nullptr);
    set_view(x, &x->m_floatingpatcherview, nullptr);
}

void free_at_quit(void *) { qor::magnifier_free_instance(); }

void make_class() {
    qorclass *c = class_new("magnifier", qor::as_method(magnifier_new),
                            qor::as_method(magnifier_free), sizeof(t_magnifier), nullptr, 0);
    class_addmethod(c, qor::as_method(magnifier_notify), "notify", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(s("patcherview"), s("object"), 0, nullptr,
                                     qor::as_method(set_patcherview),
                                     offsetof(t_magnifier, m_patcherview)));
    class_addattr(c, attr_offset_new(s("floatingpatcherview"), s("object"), 0, nullptr,
                                     qor::as_method(set_floatingpatcherview),
                                     offsetof(t_magnifier, m_floatingpatcherview)));
    class_register(s("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" void magnifier_toggle(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
    // A failed object_new leaves the pointer null, so the next toggle tries again; the quit task
    // is installed once per instance made.
    if (!g_magnifier) {
        g_magnifier = static_cast<t_magnifier *>(object_new(s("nobox"), s("magnifier")));
        if (!g_magnifier)
            return;
        quittask_install(free_at_quit, nullptr);
    }
    g_magnifier->m_component->toggle();
}

namespace qor {

t_magnifier *magnifier_get() { return g_magnifier; }

void magnifier_copy_attribute(object *from, object *to, symbol *name) {
    // Setting the value can make the target send its own "attr_modified", which leads back here
    // through magnifier_notify with the views swapped. The flag ends that second call, so a copy
    // does not bounce between them.
    if (g_copying || !from || !to)
        return;
    qlong ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(from, name, &ac, &av);
    g_copying = true;
    object_attr_setvalueof(to, name, ac, av);
    g_copying = false;
    // The value list belongs to this function and is freed only after the target has been set from
    // it.
    sysmem_freeptr(av);
}

void magnifier_free_instance() {
    if (!g_magnifier)
        return;
    quittask_remove(free_at_quit);
    // The global is cleared before the object is freed, so magnifier_get answers null during
    // teardown and a repeated call returns early.
    object_free(std::exchange(g_magnifier, nullptr));
}

} // namespace qor
