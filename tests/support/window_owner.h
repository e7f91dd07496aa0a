#pragma once

// A small document for window tests: the owner a window object is made
// for. It keeps the document state the window asks for ("title",
// "visible", "listwindow", "dirty", "filepath", the scroll bars, the
// patcher it stands for), refuses to close while `forbid` is set, and
// closes by freeing its window and then itself, as a real document does.
#include "windows/wind/jwind.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace qor::test {

struct WindowOwner {
    object ob;
    symbol *title;
    symbol *filepath;
    object *patcher;
    char visible;
    char listwindow;
    char dirty;
    char hashorizscroll;
    char hasvertscroll;
    qlong forbid;
    qlong closes; // how often it was told to close
};

namespace window_owner_detail {

inline void *make(symbol *, qlong, atom *);

inline void *forbidclose(WindowOwner *x) { return reinterpret_cast<void *>(x->forbid); }

inline void close(WindowOwner *x) {
    ++x->closes;
    if (object *window = jwind_findassoc(&x->ob))
        object_free(window);
    object_free(&x->ob);
}

inline void add(qorclass *c, const char *name, const char *type, size_t offset) {
    object *attr = attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr,
                                   static_cast<qlong>(offset));
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

inline qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("qortestwindowowner", reinterpret_cast<method>(reinterpret_cast<void (*)()>(make)), nullptr,
                                sizeof(WindowOwner), nullptr, ATOM_GIMME, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(forbidclose)), "forbidclose", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(close)), "close", 0);
        add(k, "title", "symbol", offsetof(WindowOwner, title));
        add(k, "filepath", "symbol", offsetof(WindowOwner, filepath));
        add(k, "patcher", "object", offsetof(WindowOwner, patcher));
        add(k, "visible", "char", offsetof(WindowOwner, visible));
        add(k, "listwindow", "char", offsetof(WindowOwner, listwindow));
        add(k, "dirty", "char", offsetof(WindowOwner, dirty));
        add(k, "hashorizscroll", "char", offsetof(WindowOwner, hashorizscroll));
        add(k, "hasvertscroll", "char", offsetof(WindowOwner, hasvertscroll));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline void *make(symbol *, qlong, atom *) {
    auto *x = static_cast<WindowOwner *>(object_alloc(owner_class()));
    if (!x)
        return nullptr;
    x->title = gensym("");
    x->filepath = gensym("");
    x->visible = 1;
    x->listwindow = 1;
    return x;
}

} // namespace window_owner_detail

// A new owner with that title, standing for the patcher (or none).
inline WindowOwner *window_owner(const char *title = "", object *patcher = nullptr) {
    auto *x = static_cast<WindowOwner *>(window_owner_detail::make(nullptr, 0, nullptr));
    if (x) {
        x->title = gensym(title);
        x->patcher = patcher;
    }
    return x;
}

// A window made for a new owner, on top of the others.
inline t_jwind *owned_window(const char *title = "", object *patcher = nullptr) {
    jwind_initclass();
    WindowOwner *owner = window_owner(title, patcher);
    return owner ? jwind_new(&owner->ob) : nullptr;
}

inline WindowOwner *owner_of(t_jwind *window) {
    return window ? reinterpret_cast<WindowOwner *>(window->w_assoc) : nullptr;
}

} // namespace qor::test

namespace qor::test {

// Frees every window, the top first, with the test owners they were made
// for; other owners (views) stay the test's to free.
inline void free_windows() {
    for (qlong n = jwind_getcount(); n > 0; n = jwind_getcount()) {
        auto *w = reinterpret_cast<t_jwind *>(jwind_getat(n - 1));
        object *owner = w->w_assoc;
        const bool ours = owner && object_classname(owner) == gensym("qortestwindowowner");
        object_free(w);
        if (ours)
            object_free(owner);
    }
}

} // namespace qor::test
