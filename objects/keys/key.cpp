/*
** objects/keys/key.cpp
** The key listeners "key" (presses) and "keyup" (releases). Four outlets
** shared by all listeners of a kind are made, with no owner, by the
** kind's first object; each object attaches its own four outlets to
** them, so one output of the key delivery reaches every listener.
*/
#include "objects/objects_entries.h"

#include "runtime/application/interface/key_listeners.h"
#include "core/classes/class_record.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

struct KeyListener {
    object ob;
    outlet *outlets[qor::kKeyOutletCount];
    bool release;
};

qorclass *s_key_class = nullptr;
qorclass *s_keyup_class = nullptr;

bool make_shared(outlet **shared) {
    for (int i = 0; i < qor::kKeyOutletCount; ++i)
        if (!shared[i] && !(shared[i] = c_outlet_new(nullptr, gensym("int"))))
            return false;
    return true;
}

void *listener_new(qorclass *c, bool release) {
    auto *x = static_cast<KeyListener *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->release = release;
    for (outlet *&o : x->outlets)
        o = outlet_append(x, nullptr, gensym("int"));
    outlet **shared = qor::key_shared_outlets(release);
    if (!make_shared(shared))
        return x; // a listener that hears nothing, never a crash
    for (int i = 0; i < qor::kKeyOutletCount; ++i)
        if (x->outlets[i])
            outlet_add(shared[i], x->outlets[i]);
    return x;
}

void *key_new() { return listener_new(s_key_class, false); }
void *keyup_new() { return listener_new(s_keyup_class, true); }

// The shared outlets outlive every listener: only the connections go.
void listener_free(KeyListener *x) {
    outlet **shared = qor::key_shared_outlets(x->release);
    for (int i = 0; i < qor::kKeyOutletCount; ++i)
        if (shared[i] && x->outlets[i])
            outlet_rm(shared[i], x->outlets[i]);
}

// The classes have no inlet, so only outlets are described.
void listener_assist(KeyListener *x, void *, qlong io, qlong index, char *s) {
    static const char *const what[qor::kKeyOutletCount] = {
        "ASCII Code", "Platform-Specific Keyboard Code", "Modifier Keys",
        "Platform-Independent Keyboard Code"};
    if (!s || io != 2 || index < 0 || index >= qor::kKeyOutletCount)
        return;
    std::snprintf(s, 512, "%s of Key %s", what[index], x->release ? "Released" : "Pressed");
}

qorclass *make_class(const char *name, void *(*make)()) {
    qorclass *c = class_new(name, qor::as_method(make), qor::as_method(listener_free),
                            sizeof(KeyListener), nullptr, 0);
    if (!c)
        return nullptr;
    class_setnoinlet(c);
    class_addmethod(c, qor::as_method(listener_assist), "assist", ATOM_CANT, 0);
    // Marks the class as one that listens to the keyboard; documented so
    // the reference lists it.
    class_addmethod(c, qor::as_method(method_true), "(keyboard)", ATOM_CANT, 0);
    if (method_object *m = class_getmethod_object(c, gensym("(keyboard)")))
        object_addattr_parse(m, gensym("documentable"), gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    return c;
}

} // namespace

// Start-up proper registers both classes before the other built-in
// classes do: the second call finds them made.
void key_initclass() {
    if (!s_key_class)
        s_key_class = make_class("key", key_new);
}

void keyup_initclass() {
    if (!s_keyup_class)
        s_keyup_class = make_class("keyup", keyup_new);
}
