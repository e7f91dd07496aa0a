/*
** tests/parameters/objects/owner_fixture.h
** Parameter-enabled box classes of the tests, one per case, made in real
** patchers: each object keeps its value as atoms, logs the calls of the
** class's functions, and has a minimum, a maximum and a size of its own.
** Parameter mode is a record made through the record API and the
** object's "parameter_enable" set.
*/
#pragma once

#include "parameters/record/param_object.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qor::test::owner {

inline symbol *S(const char *s) { return gensym(s); }

struct Owner {
    object ob;
    void *obex;
    char enable;
    double minimum, maximum, size;
    std::vector<atom> *value;
};

// What the classes' functions were called with, in order.
inline std::vector<std::string> &calls() {
    static std::vector<std::string> log;
    return log;
}

inline std::string text(qlong argc, const atom *argv) {
    std::string out;
    for (qlong i = 0; i < argc; i++) {
        char word[64];
        if (argv[i].a_type == ATOM_LONG)
            std::snprintf(word, sizeof word, "%lld", static_cast<long long>(argv[i].a_w.w_long));
        else if (argv[i].a_type == ATOM_FLOAT)
            std::snprintf(word, sizeof word, "%g", argv[i].a_w.w_float);
        else if (argv[i].a_type == ATOM_SYM)
            std::snprintf(word, sizeof word, "%s", argv[i].a_w.w_sym->name);
        else
            std::snprintf(word, sizeof word, "?");
        out += (i ? " " : "") + std::string(word);
    }
    return out;
}

inline void log(const std::string &s) { calls().push_back(s); }

inline qerr owner_getvalueof(Owner *x, qlong *argc, atom **argv) {
    char alloc = 0;
    const qlong n = static_cast<qlong>(x->value->size());
    if (atom_alloc_array(n ? n : 1, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; i++)
        (*argv)[i] = (*x->value)[size_t(i)];
    *argc = n;
    return QERR_NONE;
}

inline qerr owner_setvalueof(Owner *x, qlong argc, atom *argv) {
    x->value->assign(argv, argv + argc);
    return QERR_NONE;
}

inline qorclass *&making() {
    static qorclass *c = nullptr;
    return c;
}

inline void *owner_new(symbol *, qlong, atom *) {
    auto *x = static_cast<Owner *>(object_alloc(making()));
    if (!x)
        return nullptr;
    x->value = new std::vector<atom>(1);
    atom_setfloat(x->value->data(), 0);
    x->minimum = 0;
    x->maximum = 1;
    x->size = 2;
    return x;
}

inline void owner_free(Owner *x) { delete x->value; }

template <typename F> method M_(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A new parameter-enabled box class: registered before `setup` runs, so
// that it is parameter-enabled when setup declares what it declares.
inline qorclass *owner_class(const std::string &name, const std::function<void(qorclass *)> &setup) {
    qorclass *k = class_new(name.c_str(), M_(owner_new), M_(owner_free), sizeof(Owner), nullptr,
                            ATOM_GIMME, 0);
    class_obexoffset_set(k, offsetof(Owner, obex));
    class_addmethod(k, M_(owner_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(k, M_(owner_setvalueof), "setvalueof", ATOM_CANT, 0);
    class_addattr(k, attr_offset_new(S("valueof"), S("atom"), 0, M_(object_valueof_get),
                                     M_(object_valueof_set), 0));
    class_addattr(k, attr_offset_new(S("minimum"), S("float64"), 0, nullptr, nullptr,
                                     offsetof(Owner, minimum)));
    class_addattr(k, attr_offset_new(S("maximum"), S("float64"), 0, nullptr, nullptr,
                                     offsetof(Owner, maximum)));
    class_addattr(k, attr_offset_new(S("size"), S("float64"), 0, nullptr, nullptr,
                                     offsetof(Owner, size)));
    class_register(S("box"), k);
    // The class's parameter set-up may already give it the attribute.
    if (!class_attr_get(k, S("parameter_enable")))
        class_addattr(k, attr_offset_new(S("parameter_enable"), S("char"), 0, nullptr, nullptr,
                                         offsetof(Owner, enable)));
    setup(k);
    return k;
}

inline std::string attr_text(void *x, const char *name) {
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, S(name), &argc, &argv);
    std::string t = text(argc, argv);
    if (argv)
        sysmem_freeptr(argv);
    return t;
}

class OwnerTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        calls().clear();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        // Records first: a record leaves its owner's extension as it goes.
        for (param_object *r : records)
            object_free(r);
        PatcherTest::TearDown();
    }

    // A class of a name no other case uses.
    qorclass *new_class(const std::function<void(qorclass *)> &setup) {
        static int serial = 0;
        return owner_class("param_owner_test_" + std::to_string(++serial), setup);
    }

    // An object of the class in a box of the patcher.
    Owner *make(qorclass *k) {
        making() = k;
        object *box = make_object_box(p, class_nameget(k)->name);
        making() = nullptr;
        EXPECT_NE(box, nullptr);
        return box ? reinterpret_cast<Owner *>(jbox_get_object(box)) : nullptr;
    }

    // Parameter mode on: a registered record of that type and range.
    param_object *mode_on(Owner *x, const char *type, const char *range) {
        param_object *r = param_object_from_owner(&x->ob);
        if (!r) {
            r = param_object_new(&x->ob);
            EXPECT_NE(r, nullptr);
            object_obex_store(x, S("_parameter"), r);
            records.push_back(r);
        }
        r->loaded = 1;
        r->speedlim = 0;
        EXPECT_EQ(object_attr_setparse(r, S("parameter_type"), type), QERR_NONE);
        if (range) {
            EXPECT_EQ(object_attr_setparse(r, S("parameter_range"), range), QERR_NONE);
        }
        object_attr_setlong(x, S("parameter_enable"), 1);
        return r;
    }

    object *p = nullptr;
    std::vector<param_object *> records;
};

} // namespace qor::test::owner
