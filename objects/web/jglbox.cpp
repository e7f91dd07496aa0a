/*
** objects/web/jglbox.cpp
** The "jglbox" class: one `GLBoxComponent` at a time, made for the view
** the owner names, handed to that view and forgotten when it goes. No class
** of this program makes one; owners come from loaded modules.
*/
#include "objects/web/jglbox.h"
#include "objects/web/glbox_component.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace {

qorclass *g_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }

void *jglbox_new(object *owner) {
    if (!owner)
        return nullptr;
    auto *x = static_cast<JglBox *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->component = nullptr;
    // Owners are usually boxes, registered already; one that is not is
    // registered here rather than left unheard.
    object_attach_byptr_register(x, owner, sym("nobox"));
    return x;
}

void jglbox_free(JglBox *x) {
    if (x->owner)
        object_detach_byptr(x, x->owner);
}

void jglbox_newpatcherview(JglBox *x, object *view) {
    juce::Component *canvas = nullptr;
    object_method(view, sym("getcomponent"), &canvas);
    auto *box = static_cast<juce::Component *>(object_method(view, sym("boxcomponent"), x->owner));
    if (x->component)
        error("ERROR GLBoxComponent should be NULL");
    auto *c = new (std::nothrow) GLBoxComponent(&x->ob, view, canvas, box);
    if (!c)
        return;
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x->owner, c);
    c->setVisible(false);
}

// The view deletes the component with itself.
void jglbox_freepatcherview(JglBox *x, object *) { x->component = nullptr; }

void jglbox_nativewindow(JglBox *x, unsigned long *out) {
    if (x->component && out)
        *out = x->component->nativeWindow();
}

void jglbox_setvisible(JglBox *x, qlong visible) {
    if (x->component)
        x->component->setVisible(visible != 0);
}

void jglbox_setrect(JglBox *x, const qrect *r) {
    if (x->component && r)
        x->component->setBounds(int(r->x), int(r->y), int(r->width), int(r->height));
}

void jglbox_nothing(JglBox *) {}

void make_class() {
    qorclass *c = class_new("jglbox", qor::as_method(jglbox_new), qor::as_method(jglbox_free),
                            qlong(sizeof(JglBox)), nullptr, ATOM_OBJ, 0);
    if (!c)
        return;
    class_obexoffset_set(c, qlong(offsetof(JglBox, obex)));
    class_addmethod(c, qor::as_method(jglbox_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jglbox_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jglbox_nativewindow), "nativewindow", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jglbox_setvisible), "setvisible", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jglbox_setrect), "setrect", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jglbox_nothing), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jglbox_nothing), "patcherview_notify_locked", ATOM_CANT, 0);
    if (class_register(sym("nobox"), c) == QERR_NONE)
        g_class = c;
}

} // namespace

void jglbox_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
