/*
** tests/parameters/objects/object_parameter_fixture.h
** Parameter-enabled classes in real patchers: a user-interface dial that
** keeps one float, an object-box counterpart, and a dial class whose
** prototype gives default parameter settings. A record goes with its
** owner until a hub takes it over.
*/
#pragma once

#include "patcher/patcher_fixture.h"
#include "support/class_helpers.h"
#include "support/object_box.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "parameters/objects/attr_param.h"
#include "parameters/objects/object_parameter.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qor::test::objparam {

// Registers three box-namespace classes whose objects carry one double, and gives tests the
// helpers to make them in a patcher and read their attributes as text. The two dial classes are
// boxes themselves, built from a dictionary; the third class lives inside an object box and is
// reached through it. SetUp registers all three before it makes the patcher, so their names are
// known when a box is asked for by name. Parameter settings travel into a new box as nested
// dictionaries that with_saved puts together.
inline symbol *S(const char *s) { return gensym(s); }

// The jbox has to stay the first member, because tests cast a box pointer straight to Dial to
// reach the value.
struct Dial {
    jbox b;
    double value;
};

inline qerr dial_getvalueof(Dial *x, qlong *argc, atom **argv) {
    char alloc = 0;
    // The alloc flag stays local, so a caller that passes an empty argc and argv pair has to free
    // the atoms itself, as words does.
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}

// A call with no atoms leaves the value as it was and still reports success.
inline qerr dial_setvalueof(Dial *x, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        x->value = atom_getfloat(argv);
    return QERR_NONE;
}

inline qorclass *make_dial_class(const char *name, void *(*maker)(symbol *, qlong, atom *),
                                 bool own_annotation = false) {
    qorclass *k = class_new(name, M(maker), M(jbox_free), sizeof(Dial), nullptr, ATOM_GIMME, 0);
    k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(k, 0);
    class_addmethod(k, M(dial_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(k, M(dial_setvalueof), "setvalueof", ATOM_CANT, 0);
    // The extra attribute goes on before class_register. Of the two dial classes, the prototype
    // one passes true here.
    if (own_annotation)
        class_addattr(k, attribute_new(S("annotation_name"), S("symbol"), 0, nullptr, nullptr));
    class_register(S("box"), k);
    return k;
}

// The class needs its maker and the maker asks for the class, so the maker is declared ahead of
// both. The static in the getter makes the class on the first call and hands back the same pointer
// afterwards, so the name is registered once.
inline void *dial_new(symbol *, qlong argc, atom *argv);
inline qorclass *dial_class() {
    static qorclass *c = make_dial_class("objparam_dial", dial_new);
    return c;
}
inline void *dial_new(symbol *, qlong argc, atom *argv) {
    return box_from_dictionary(dial_class(), 0, argc, argv, nullptr);
}

inline void *proto_dial_new(symbol *, qlong argc, atom *argv);
inline qorclass *proto_dial_class() {
    static qorclass *c = make_dial_class("objparam_protodial", proto_dial_new, true);
    return c;
}
inline void *proto_dial_new(symbol *, qlong argc, atom *argv) {
    return box_from_dictionary(proto_dial_class(), 0, argc, argv, nullptr);
}

// An object held by an object box.
struct Num {
    object ob;
    // The class is told this member's offset through class_obexoffset_set, so the slot can move
    // within the struct but must not be dropped.
    void *obex;
    double value;
};
inline qerr num_getvalueof(Num *x, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}
inline qerr num_setvalueof(Num *x, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        x->value = atom_getfloat(argv);
    return QERR_NONE;
}
inline void *num_new(symbol *, qlong, atom *);
inline qorclass *num_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("objparam_num", M(num_new), nullptr, sizeof(Num), nullptr,
                                ATOM_GIMME, 0);
        class_obexoffset_set(k, offsetof(Num, obex));
        class_addmethod(k, M(num_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, M(num_setvalueof), "setvalueof", ATOM_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}
inline void *num_new(symbol *, qlong, atom *) { return object_alloc(num_class()); }

// Floats are printed with %g, so 0.25 gives "0.25" and 42.0 gives "42", the same word as the long
// 42. Comparisons on this text therefore do not tell a long from a whole float. Atoms of other
// types give "?".
inline std::vector<std::string> atoms_text(qlong argc, const atom *argv) {
    std::vector<std::string> out;
    for (qlong i = 0; i < argc; i++) {
        char buf[256] = "";
        atom_getsym(argv + i);
        if (argv[i].a_type == ATOM_SYM)
            out.emplace_back(argv[i].a_w.w_sym->name);
        else if (argv[i].a_type == ATOM_LONG)
            out.push_back(std::to_string(argv[i].a_w.w_long));
        else if (argv[i].a_type == ATOM_FLOAT) {
            snprintf(buf, sizeof buf, "%g", argv[i].a_w.w_float);
            out.emplace_back(buf);
        } else
            out.emplace_back("?");
    }
    return out;
}

// The attribute's value as words.
inline std::vector<std::string> words(object *x, const char *attr) {
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, S(attr), &argc, &argv);
    auto out = atoms_text(argc, argv);
    // The words are string copies, so the atoms can be released before returning.
    sysmem_freeptr(argv);
    return out;
}

inline std::string word(object *x, const char *attr) {
    auto w = words(x, attr);
    return w.empty() ? std::string() : w[0];
}

class ObjectParameterTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        dial_class();
        proto_dial_class();
        num_class();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    // A dial made from a box dictionary: extra keys as given (taken over).
    object *dial(object *patcher, dictionary *d = nullptr, const char *cls = "objparam_dial") {
        // A null dictionary stands for a box with no settings. The class name is added here, so
        // callers leave out that key.
        if (!d)
            d = dictionary_new();
        dictionary_appendsym(d, S("qorclass"), S(cls));
        object *box = make_box(patcher, d);
        return box;
    }

    // The object of an object box of the test class.
    object *num(object *patcher, dictionary *extra = nullptr, object **box_out = nullptr) {
        object *box = make_object_box(patcher, "objparam_num", extra);
        if (box_out)
            *box_out = box;
        // A box that could not be made gives a null object, which the tests assert on.
        object *o = box ? jbox_get_object(box) : nullptr;
        return o;
    }

    void enable(object *o, qlong on) {
        object_attr_setlong(o, S("parameter_enable"), on);
    }

    object *p = nullptr;
};

// A dictionary with "saved_attribute_attributes" { "valueof": settings }.
inline dictionary *with_saved(dictionary *settings, bool enable = true) {
    // The result has the form { saved_attribute_attributes: { valueof: settings },
    // parameter_enable: 1 }. The settings pointer is dereferenced, so it must not be null; a box
    // with nothing saved needs a plain dictionary instead. Pass false for enable when the flag
    // belongs at another level, as with an object box.
    dictionary *d = dictionary_new();
    dictionary *saved = dictionary_new();
    dictionary_appenddictionary(saved, S("valueof"), &settings->d_ob);
    dictionary_appenddictionary(d, S("saved_attribute_attributes"), &saved->d_ob);
    if (enable)
        dictionary_appendlong(d, S("parameter_enable"), 1);
    return d;
}

// Saved settings naming only the type.
inline dictionary *settings_type(qlong type) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("parameter_type"), type);
    return d;
}

} // namespace qor::test::objparam
