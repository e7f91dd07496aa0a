// Helpers shared by the class and dispatch tests: class names that never
// collide, function casts, and a stand-in attribute object that answers the
// messages classes and dispatch send to attributes.
#pragma once

#include "core/classes/class_record.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"

#include <string>

namespace qor::test {

inline symbol *sym(const char *text) { return gensym(text); }

// A fresh class name for every call, so registrations of one test never
// meet those of another.
inline std::string fresh_name(const char *stem) { return unique_name("cls_", stem); }

// The smallest object: a full header and a word or two of body.
struct Plain {
    object ob;
    qlong value;
    void *other;
};

inline qorclass *plain_class(const std::string &name) {
    return class_new(name.c_str(), nullptr, nullptr, sizeof(Plain), nullptr, 0);
}

// An attribute as dispatch sees it: a name, the getter and setter it hands
// out for "getmethod", and whether users may read and set it.
struct FakeAttr {
    object ob;
    symbol *name;
    method getter;
    method setter;
    qlong usercanget;
    qlong usercanset;
    atom value; // what value_getter answers
};

// A getter answering the attribute's value atom, in an array it allocates
// when the caller gives none.
inline qerr value_getter(object *, FakeAttr *a, qlong *argc, atom **argv) {
    if (!*argc || !*argv)
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
    *argc = 1;
    **argv = a->value;
    return QERR_NONE;
}

inline symbol *fakeattr_getname(FakeAttr *a) { return a->name; }
inline void *fakeattr_getmethod(FakeAttr *a, symbol *which) {
    method m = which == gensym("get") ? a->getter : which == gensym("set") ? a->setter : nullptr;
    return reinterpret_cast<void *>(reinterpret_cast<void (*)()>(m));
}
inline void *fakeattr_usercanget(FakeAttr *a) { return reinterpret_cast<void *>(a->usercanget); }
inline void *fakeattr_usercanset(FakeAttr *a) { return reinterpret_cast<void *>(a->usercanset); }
FakeAttr *fakeattr_clone(FakeAttr *a);

inline qorclass *fakeattr_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("test_fakeattr", nullptr, nullptr, sizeof(FakeAttr), nullptr, 0);
        class_addmethod(k, M(fakeattr_getname), "getname", ATOM_CANT, 0);
        class_addmethod(k, M(fakeattr_getmethod), "getmethod", ATOM_CANT, 0);
        class_addmethod(k, M(fakeattr_usercanget), "usercanget", ATOM_CANT, 0);
        class_addmethod(k, M(fakeattr_usercanset), "usercanset", ATOM_CANT, 0);
        class_addmethod(k, M(fakeattr_clone), "object_clone", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline FakeAttr *fakeattr_new(const char *name, method getter = nullptr, method setter = nullptr,
                              qlong canget = 1, qlong canset = 1) {
    auto a = static_cast<FakeAttr *>(object_alloc(fakeattr_class()));
    a->name = name ? gensym(name) : nullptr;
    a->getter = getter;
    a->setter = setter;
    a->usercanget = canget;
    a->usercanset = canset;
    return a;
}

inline FakeAttr *fakeattr_clone(FakeAttr *a) {
    FakeAttr *c = fakeattr_new(a->name ? a->name->name : nullptr, a->getter, a->setter,
                               a->usercanget, a->usercanset);
    c->value = a->value;
    return c;
}

} // namespace qor::test
